#pragma once

#include <Dravik/Proc/Settings.h>
#include <Dravik/Proc/Settings/Geometry.h>

namespace Dravik::Proc {

/// Pushes a round area of the picture from one point towards another, as a finger would push wet paint.
class DRAVIK_API SettingsEffectDirectionalAreaDeformation final
    : public SettingsOf<SettingsEffectDirectionalAreaDeformation>
{
public:
    explicit SettingsEffectDirectionalAreaDeformation(double strength = 0.0) { SetStrength(strength); }

    DRAVIK_SETTINGS(SettingsEffectDirectionalAreaDeformation,
        (double, Strength, 0.0, Between(0, 1), "Share of the way that the centre of the area goes"),
        (int, FromX, 0, kAnyValue, "Where the push starts, in pixels"),
        (int, FromY, 0, kAnyValue, "Where the push starts, in pixels"),
        (int, ToX, 0, kAnyValue, "Where the push ends, in pixels"),
        (int, ToY, 0, kAnyValue, "Where the push ends, in pixels"),
        (int, Size, 100, Between(0, 100000), "Diameter of the area in pixels"))
};

/// The distortion of a very wide lens.
class DRAVIK_API SettingsEffectFishEye final : public SettingsOf<SettingsEffectFishEye>
{
    DRAVIK_SETTINGS(SettingsEffectFishEye,
        (double, Deviation, 0.8, Between(-1, 1), "Above 0 the middle bulges, below 0 it recedes"))
};

/// Sucks the picture into its centre, or blows it outwards. The edges stay where they are.
class DRAVIK_API SettingsEffectImplode final : public SettingsOf<SettingsEffectImplode>
{
public:
    enum class Mode : std::int32_t
    {
        Implode = 0,
        Explode = 1,
    };

    SettingsEffectImplode() = default;
    SettingsEffectImplode(double strength, Mode mode) : m_Strength(strength), m_Mode(mode) {}

    DRAVIK_SETTINGS(SettingsEffectImplode,
        (double, Strength, 0.0, Between(0, 1), "0 changes nothing"),
        (Mode, Mode, Mode::Implode, Between(0, 1), "0 inwards, 1 outwards"))
};

/// Turns the picture into large square pixels.
class DRAVIK_API SettingsEffectPixelate final : public SettingsOf<SettingsEffectPixelate>
{
public:
    using ResizeMethods = SettingsResizer::ResizeMethods;

    DRAVIK_SETTINGS(SettingsEffectPixelate,
        (double, Strength, 3.0, Between(0, 100), "Size of a square, in percent of the shorter side"),
        (ResizeMethods, MethodDownscale, ResizeMethods::Bilinear, Between(0, 4),
            "The resizer's method that finds the colours of the squares"),
        (ResizeMethods, MethodUpscale, ResizeMethods::Nearest, Between(0, 4),
            "The resizer's method that enlarges them; all but 3, nearest, give soft squares"))
};

} // namespace Dravik::Proc
