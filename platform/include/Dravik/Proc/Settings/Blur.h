#pragma once

#include <Dravik/Conf/PixFmt.h>
#include <Dravik/Proc/Settings.h>
#include <Dravik/Proc/Settings/Generator.h>
#include <Dravik/Proc/Settings/Selection.h>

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

/// Smooths flat areas and leaves edges sharp.
class DRAVIK_API SettingsEffectBlurAdaptive final : public SettingsOf<SettingsEffectBlurAdaptive>
{
    DRAVIK_SETTINGS(SettingsEffectBlurAdaptive,
        (double, Radius, 2.0, Between(0, 1000), "How far from an edge the picture stays sharp, in pixels"),
        (double, Sigma, 4.0, Between(0, 1000), "Standard deviation of the blur in pixels"))
};

/// The blur of a lens out of focus: every point of light takes the shape of the aperture. `Bokeh` names that shape:
/// "disc" (or no name), "ring", "triangle", "square", "pentagon", "hexagon", "octagon", "star" or "heart". Any other
/// name is refused with TranscodingErrors::ResourceNotFound.
class DRAVIK_API SettingsEffectBlurBokeh final : public SettingsOf<SettingsEffectBlurBokeh>
{
    DRAVIK_SETTINGS(SettingsEffectBlurBokeh,
        (double, Size, 24.0, Between(0, 2000), "Diameter of the shape in pixels"),
        (double, BokehThreshold, 0.7, Between(0, 1), "Where the shape's rim begins: 0 at its centre, 1 at its edge"),
        (double, BokehGain, 1.3, Between(0, 10), "Brightness of the rim, as a multiple of that of the centre"),
        (double, ImageThreshold, 0.8, Between(0, 1), "Brightness from which a pixel counts as a light; 1 is white"),
        (double, ImageGain, 4.0, Between(1, 100), "How many times brighter than it looks a white light is taken to be"),
        (double, Strength, 1.0, Between(0, 1), "Share of the blurred picture in the result"),
        (double, Threshold, 0.0, Between(0, 1), "Pixels darker than this stay sharp; 1 is white"))
    DRAVIK_FIELD(SettingsEffectVideoGenerator, Bokeh, SettingsEffectVideoGenerator::Prefix::Shape, "", "")
};

/// The streaks of a camera that moves in a straight line.
class DRAVIK_API SettingsEffectBlurMotion final : public SettingsOf<SettingsEffectBlurMotion>
{
    DRAVIK_SETTINGS(SettingsEffectBlurMotion,
        (int, Radius, 12, Between(0, 2000), "Half the length of a streak in pixels"),
        (double, Sigma, 2.0, Between(0, 1000), "Standard deviation, in pixels, with which the ends of a streak fade"),
        (double, Angle, 0.0, Between(-360, 360), "Direction in degrees, clockwise from the horizontal"))
};

/// The streaks of a camera that zooms or spins.
class DRAVIK_API SettingsEffectBlurRadial final : public SettingsOf<SettingsEffectBlurRadial>
{
    DRAVIK_SETTINGS(SettingsEffectBlurRadial,
        (double, X, 0.5, Between(-10, 10), "The centre, as a fraction of the width"),
        (double, Y, 0.5, Between(-10, 10), "The centre, as a fraction of the height"),
        (double, Strength, 0.1, Between(0, 1),
            "Zoom: the length of a streak, as a fraction of its distance from the centre"),
        (double, Angle, 0.0, Between(-360, 360), "Spin: the length of a streak in degrees"))
};

/// Smooths each channel as far as it varies little, and keeps its edges.
class DRAVIK_API SettingsEffectGuidedFilter final : public SettingsOf<SettingsEffectGuidedFilter>
{
public:
    SettingsEffectGuidedFilter() = default;
    SettingsEffectGuidedFilter(int radius, int depth, double epsilon)
        : m_Radius(radius), m_Depth(depth), m_Epsilon(epsilon)
    {}

    DRAVIK_SETTINGS(SettingsEffectGuidedFilter,
        (int, Radius, 10, Between(0, 100), "Radius of the window in pixels"),
        (int, Depth, -1, kAnyValue, "Ignored: the picture keeps its 8 bits"),
        (double, Epsilon, 1e-5, Between(0, 1), "The variance below which an area counts as flat; black to white is 1"))
};

/// Smooths faint detail and sharpens strong detail, in brightness and in colour separately.
class DRAVIK_API SettingsEffectSmartBlur final : public SettingsOf<SettingsEffectSmartBlur>
{
    DRAVIK_SETTINGS(SettingsEffectSmartBlur,
        (int, LumaRadius, 4, Between(0, 1000), "Size of the details in brightness, in pixels"),
        (int, LumaBlur, 0, Between(0, 100), "Smoothing of faint details in brightness, in percent"),
        (int, LumaSharpen, 0, Between(0, 100), "Sharpening of strong details in brightness, in percent"),
        (int, LumaThreshold, 16, Between(0, 255),
            "The difference in brightness that parts faint from strong, in levels"),
        (int, ChromaRadius, 4, Between(0, 1000), "Size of the details in colour, in pixels"),
        (int, ChromaBlur, 0, Between(0, 100), "Smoothing of faint details in colour, in percent"),
        (int, ChromaSharpen, 0, Between(0, 100), "Sharpening of strong details in colour, in percent"),
        (int, ChromaThreshold, 16, Between(0, 255), "The difference in colour that parts faint from strong, in levels"))

    bool IsEmpty() const { return m_LumaBlur == 0 && m_LumaSharpen == 0 && m_ChromaBlur == 0 && m_ChromaSharpen == 0; }
};

/// A shallow depth of field, which makes a scene look like a model. The shape mask `Alpha` is white where the picture
/// is in focus (by default a level band). `Blur` (0 to 100, default 30) is the blur outside it: 100 is a deviation of
/// 3% of the shorter side. `Sharpen` (0 to 100, default 20) sharpens what is in focus, in percent.
class DRAVIK_API SettingsEffectTiltShift final : public SettingsOf<SettingsEffectTiltShift>
{
public:
    SettingsEffectTiltShift()
    {
        m_Alpha.SetShape(SettingsEffectShapeMask::Shape::Band);
        m_Alpha.SetHeight(0.4);
        m_Alpha.SetThreshold(1.2);
    }

    DRAVIK_SETTINGS(SettingsEffectTiltShift)
    DRAVIK_FIELD(SettingsEffectShapeMask, Alpha)
    DRAVIK_FIELD(int, Blur, 30)
    DRAVIK_FIELD(int, Sharpen, 20)
};

} // namespace Dravik::Proc
