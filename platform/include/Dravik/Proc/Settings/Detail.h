#pragma once

#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

/// Clarity: the local contrast of the midtones, at a scale that follows the picture's size.
class DRAVIK_API SettingsEffectDetailsEnhance final : public SettingsOf<SettingsEffectDetailsEnhance>
{
    DRAVIK_SETTINGS(SettingsEffectDetailsEnhance,
        (int, Strength, 0, Between(-100, 100), "Softens or strengthens the local contrast, in percent"))

    bool IsEmpty() const { return *this == SettingsEffectDetailsEnhance(); }
};

/// Brings out texture without putting halos around edges.
class DRAVIK_API SettingsEffectDetailsEnhanceEx final : public SettingsOf<SettingsEffectDetailsEnhanceEx>
{
    DRAVIK_SETTINGS(SettingsEffectDetailsEnhanceEx,
        (double, Strength, 0.5, Between(-1, 1), "-1 removes the texture, 1 makes it four times as strong"))
};

/// Finds edges with Canny's detector. Thresholds are steps in brightness; black to white is 1.
class DRAVIK_API SettingsEffectEdgeDetect final : public SettingsOf<SettingsEffectEdgeDetect>
{
public:
    enum class Mode : std::int32_t
    {
        Wires = 0,
        Outlines = 1,
    };

    DRAVIK_SETTINGS(SettingsEffectEdgeDetect,
        (Mode, Mode, Mode::Wires, Between(0, 1), "0 draws white lines on black, 1 black lines on the picture"),
        (double, LowThreshold, 0.04, Between(0, 1), "An edge is followed while it is as strong as this"),
        (double, HighThreshold, 0.12, Between(0, 1), "An edge begins where it is as strong as this"))
};

/// The picture as a relief, in which what is light stands out.
class DRAVIK_API SettingsEffectEmboss final : public SettingsOf<SettingsEffectEmboss>
{
    DRAVIK_SETTINGS(SettingsEffectEmboss,
        (int, X, 1, Between(-100, 100), "How far the shadows fall to the right, in pixels"),
        (int, Y, 1, Between(-100, 100), "How far the shadows fall downwards, in pixels"),
        (bool, Colored, false, kAnyValue, "Keeps the picture's colours instead of grey"))
};

/// Sharpens by running a blur backwards.
class DRAVIK_API SettingsEffectInverseDiffusion final : public SettingsOf<SettingsEffectInverseDiffusion>
{
public:
    enum class Algorithm : std::int32_t
    {
        Diffusion = 0,
        Shock = 1,
    };

    explicit SettingsEffectInverseDiffusion(double amplitude = 0.0) { SetAmplitude(amplitude); }

    DRAVIK_SETTINGS(SettingsEffectInverseDiffusion,
        (Algorithm, Algorithm, Algorithm::Diffusion, Between(0, 1),
            "0 inverse diffusion, 1 a shock filter, which steepens edges without halos"),
        (double, Amplitude, 0.0, Between(0, 10), "Strength; 1 doubles the finest detail"),
        (double, Edge, 0.2, Between(0, 1), "How much the sharpening keeps to edges, and so away from noise"),
        (double, Alpha, 0.7, Between(0, 10), "Deviation, in pixels, of the smoothing before detail is measured"),
        (double, Sigma, 1.0, Between(0, 10), "Deviation, in pixels, of the area over which edges are measured"))

    bool IsEmpty() const { return m_Amplitude == 0; }
};

/// An unsharp mask for fine detail.
class DRAVIK_API SettingsEffectSharpen final : public SettingsOf<SettingsEffectSharpen>
{
    DRAVIK_SETTINGS(SettingsEffectSharpen,
        (double, Level, 1.0, Between(0, 10), "Strength; 1 doubles the detail"))
};

} // namespace Dravik::Proc
