#pragma once

#include <Dravik/Conf/PixFmt.h>
#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

/// Blurs the whole picture, or a mask, evenly. A deviation of 0 leaves that direction alone.
class DRAVIK_API SettingsEffectBlur final : public SettingsOf<SettingsEffectBlur>
{
public:
    enum class Algorithm : std::int32_t
    {
        Box = 0,
        Gaussian = 1,
    };

    explicit SettingsEffectBlur(Algorithm algorithm = Algorithm::Gaussian) { SetAlgorithm(algorithm); }

    DRAVIK_SETTINGS(SettingsEffectBlur,
        (Algorithm, Algorithm, Algorithm::Gaussian, Between(0, 1), "0 box, 1 Gaussian"),
        (int, KernelLength, 0, Between(0, 10001), "Width of the kernel in pixels; 0 derives it from the deviation"),
        (double, DevX, 2.0, Between(0, 10000), "Horizontal standard deviation in pixels"),
        (double, DevY, 2.0, Between(0, 10000), "Vertical standard deviation in pixels"),
        (int, Iterations, 1, Between(0, 100), "How many times the blur is applied"),
        (int, PlanesMask, 15, Between(0, 15), "Channels to blur, summed: 1 red or grey, 2 green, 4 blue, 8 alpha"),
        (PixFmt, PixelFormat, PixFmt::None, kAnyValue, "Ignored: the picture keeps its format"))
};

} // namespace Dravik::Proc
