#pragma once

#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

/// A quick denoiser, for grain and for blotches of colour.
class DRAVIK_API SettingsEffectDenoiseChromaLuma final : public SettingsOf<SettingsEffectDenoiseChromaLuma>
{
    DRAVIK_SETTINGS(SettingsEffectDenoiseChromaLuma,
        (double, ChromaStrength, 8.0, Between(0, 100), "Deviation of the colour noise to remove, in levels"),
        (double, LumaStrength, 4.0, Between(0, 100), "Deviation of the brightness noise to remove, in levels"),
        (double, ChromaStrengthTemporal, 0.0, kAnyValue, "Ignored: a still picture has no frame before it"),
        (double, LumaStrengthTemporal, 0.0, kAnyValue, "Ignored: a still picture has no frame before it"))
};

/// Removes noise by dropping the weak frequencies of overlapping blocks. It keeps fine texture best.
class DRAVIK_API SettingsEffectDenoiseDCT final : public SettingsOf<SettingsEffectDenoiseDCT>
{
    DRAVIK_SETTINGS(SettingsEffectDenoiseDCT,
        (int, BlockSizeBits, 3, Between(3, 4), "Size of a block: 3 is 8 pixels, 4 is 16"),
        (int, OverlapSize, -1, Between(-1, 15),
            "Pixels that successive blocks share, fewer than a block has; -1 is the most"),
        (double, Sigma, 6.0, Between(0, 100), "Deviation of the noise to remove, in levels"))
};

/// Removes noise at several scales, so coarse noise too. It leaves a grey frame as it is, which may be a selection.
class DRAVIK_API SettingsEffectDenoiseOvercompleteWavelet final
    : public SettingsOf<SettingsEffectDenoiseOvercompleteWavelet>
{
    DRAVIK_SETTINGS(SettingsEffectDenoiseOvercompleteWavelet,
        (double, ChromaStrength, 8.0, Between(0, 100), "Deviation of the colour noise to remove, in levels"),
        (double, LumaStrength, 4.0, Between(0, 100), "Deviation of the brightness noise to remove, in levels"),
        (int, Depth, 4, Between(1, 6), "Number of scales; each is twice as coarse as the one before"))
};

/// Adds noise. The same seed gives the same noise.
class DRAVIK_API SettingsEffectNoiseVideo final : public SettingsOf<SettingsEffectNoiseVideo>
{
public:
    enum class Method : std::int32_t
    {
        Grain = 0,
        Colored = 1,
        Uniform = 2,
        SaltAndPepper = 3,
    };

    SettingsEffectNoiseVideo() = default;
    SettingsEffectNoiseVideo(int strength, Method method) : m_Strength(strength), m_Method(method) {}

    DRAVIK_SETTINGS(SettingsEffectNoiseVideo,
        (int, Seed, 0, kAnyValue, "Chooses the pattern"),
        (int, Strength, 0, Between(0, 100), "Deviation in levels; for salt and pepper, pixels in 400"),
        (Method, Method, Method::Grain, Between(0, 3),
            "0 grey Gaussian, 1 coloured Gaussian, 2 grey uniform, 3 salt and pepper"))
};

} // namespace Dravik::Proc
