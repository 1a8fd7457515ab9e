#pragma once

#include <Dravik/Proc/Settings.h>
#include <Dravik/Proc/Settings/Selection.h>

namespace Dravik::Proc {

/// Makes a negative of a picture, or inverts a mask. Alpha is kept.
class DRAVIK_API SettingsEffectNegateVideo final : public SettingsOf<SettingsEffectNegateVideo>
{
public:
    enum class Mode : std::int32_t
    {
        Channels = 0,
        Luma = 1,
    };

    DRAVIK_SETTINGS(SettingsEffectNegateVideo,
        (Mode, Mode, Mode::Channels, Between(0, 1), "0 inverts every channel, 1 inverts brightness and keeps hues"))
};

/// One-click improvement: stretches the tones to the full range, moves the midtones towards middle grey and livens up
/// dull colours.
class DRAVIK_API SettingsEffectAutoEnhance final : public SettingsOf<SettingsEffectAutoEnhance>
{
    DRAVIK_SETTINGS(SettingsEffectAutoEnhance,
        (double, Intensity, 1.0, Between(0, 1), "Share of the enhanced picture in the result"))
};

/// Corrects the light.
class DRAVIK_API SettingsEffectBalanceLuma final : public SettingsOf<SettingsEffectBalanceLuma>
{
    DRAVIK_SETTINGS(SettingsEffectBalanceLuma,
        (int, Shadows, 0, Between(-100, 100), "Darkens or lifts the shadows, in percent"),
        (int, Highlights, 0, Between(-100, 100), "Tones down or brightens the highlights, in percent"),
        (int, Exposure, 0, Between(-100, 100), "Exposure; 50 is one stop"),
        (bool, AutoContrast, false, kAnyValue, "Stretches the tones to the full range first"))

    bool IsEmpty() const { return *this == SettingsEffectBalanceLuma(); }
};

/// Reduces the picture to two colours.
class DRAVIK_API SettingsEffectBlackWhite final : public SettingsOf<SettingsEffectBlackWhite>
{
    DRAVIK_SETTINGS(SettingsEffectBlackWhite,
        (double, Threshold, 0.5, Between(0, 1), "Brightness from which a pixel is light; 1 is white"),
        (Color, Black, Color::Black(), kAnyValue, "Colour of the dark pixels"),
        (Color, White, Color::White(), kAnyValue, "Colour of the light pixels"))
};

/// Cuts the range of brightness into equal steps, and paints each with the mean colour of its pixels.
class DRAVIK_API SettingsEffectGradientPosterize final : public SettingsOf<SettingsEffectGradientPosterize>
{
    DRAVIK_SETTINGS(SettingsEffectGradientPosterize,
        (std::uint8_t, ColorCount, 6, Between(1, 255), "Number of steps"))
};

/// Takes the colour out of a picture.
class DRAVIK_API SettingsEffectGrayscale final : public SettingsOf<SettingsEffectGrayscale>
{
public:
    enum class Method : std::int32_t
    {
        Luma = 0,
        Average = 1,
        Lightness = 2,
        Red = 3,
        Green = 4,
        Blue = 5,
    };

    explicit SettingsEffectGrayscale(Method method = Method::Luma) { SetMethod(method); }

    DRAVIK_SETTINGS(SettingsEffectGrayscale,
        (Method, Method, Method::Luma, Between(0, 5),
            "0 luma, 1 mean of the channels, 2 mean of the lightest and the darkest, 3 red, 4 green, 5 blue"))
};

/// Gives a chart of the picture's levels in place of the picture.
class DRAVIK_API SettingsEffectHistogram final : public SettingsOf<SettingsEffectHistogram>
{
public:
    static constexpr std::int64_t kRed = 1;
    static constexpr std::int64_t kGreen = 2;
    static constexpr std::int64_t kBlue = 4;
    static constexpr std::int64_t kLuma = 8;

    DRAVIK_SETTINGS(SettingsEffectHistogram,
        (std::uint32_t, Width, 256, Between(1, 4096), "Width of the chart in pixels"),
        (std::uint32_t, HeightLevel, 160, Between(1, 4096), "Height of the graph in pixels"),
        (std::uint32_t, HeightScale, 12, Between(0, 4096), "Height of the grey scale under the graph, in pixels"),
        (int, Sharpen, 80, Between(0, 100), "100 shows the exact counts; less smooths the graph"),
        (int, PixelFormat, -1, kAnyValue, "Pixel format of the chart; -1 is that of the picture"),
        (std::int64_t, Flags, kRed | kGreen | kBlue, Between(1, 15),
            "The graphs to draw, added up: 1 red, 2 green, 4 blue, 8 luma"))
};

/// Reduces the number of colours.
class DRAVIK_API SettingsEffectPosterize final : public SettingsOf<SettingsEffectPosterize>
{
    DRAVIK_SETTINGS(SettingsEffectPosterize,
        (int, ColorsNumber, 5, Between(2, 256), "Levels of each channel, or colours of the palette"),
        (bool, IsPal, false, kAnyValue, "Uses a palette made from the picture instead of evenly spaced levels"),
        (int, Seed, 0, kAnyValue, "Chooses among the palettes that suit the picture"))
};

/// Tones down shine: takes what is brighter than its area's usual colour back towards that. The area is what the second
/// input, a mask of the picture's size, selects within the rectangle.
class DRAVIK_API SettingsEffectReduceLocalLuma final : public SettingsOf<SettingsEffectReduceLocalLuma>
{
public:
    SettingsEffectReduceLocalLuma() = default;
    SettingsEffectReduceLocalLuma(int x, int y, int width, int height, double strength)
        : m_X(x), m_Y(y), m_Width(width), m_Height(height), m_Strength(strength)
    {}

    DRAVIK_SETTINGS(SettingsEffectReduceLocalLuma,
        (int, X, 0, kAnyValue, "Left edge of the rectangle in pixels"),
        (int, Y, 0, kAnyValue, "Top edge of the rectangle in pixels"),
        (int, Width, 0, Between(0, INT32_MAX), "Width in pixels; 0 reaches to the edge of the picture"),
        (int, Height, 0, Between(0, INT32_MAX), "Height in pixels; 0 reaches to the edge of the picture"),
        (double, Strength, 1.0, Between(0, 1), "Share of the shine that goes"))
};

/// Fades the picture into `Color` (by default black; its alpha is the strength) where the shape mask `Alpha` is black:
/// by default, outside a soft ellipse.
class DRAVIK_API SettingsEffectVignette final : public SettingsOf<SettingsEffectVignette>
{
public:
    SettingsEffectVignette()
    {
        m_Alpha.SetWidth(1.15);
        m_Alpha.SetHeight(1.15);
        m_Alpha.SetThreshold(1.0);
    }

    DRAVIK_SETTINGS(SettingsEffectVignette)
    DRAVIK_FIELD(SettingsEffectShapeMask, Alpha)
    DRAVIK_FIELD(Color, Color, Color::Black())
};

/// Fades the picture into a colour between two distances from a centre. Distance 1 is half the picture's size.
class DRAVIK_API SettingsEffectVignetteFilter final : public SettingsOf<SettingsEffectVignetteFilter>
{
public:
    enum class Form : std::int32_t
    {
        Round = 0,
        Rectangular = 1,
    };

    enum class Smooth : std::int32_t
    {
        Linear = 0,
        Soft = 1,
        Late = 2,
    };

    enum class Aspect : std::int32_t
    {
        Picture = 0,
        Square = 1,
    };

    DRAVIK_SETTINGS(SettingsEffectVignetteFilter,
        (Form, Form, Form::Round, Between(0, 1), "0 round, 1 rectangular"),
        (Smooth, Smooth, Smooth::Soft, Between(0, 2), "The fade: 0 is even, 1 eases in and out, 2 sets in late"),
        (Aspect, Aspect, Aspect::Picture, Between(0, 1),
            "0 has the picture's proportions, 1 is as wide as high and fits the shorter side"),
        (double, X0Coord, 0.5, Between(-10, 10), "The centre, as a fraction of the width"),
        (double, Y0Coord, 0.5, Between(-10, 10), "The centre, as a fraction of the height"),
        (double, RInternal, 0.5, Between(0, 100), "Distance up to which the picture is untouched"),
        (double, RExternal, 1.6, Between(0, 100), "Distance from which the colour is full"),
        (Color, Color, Color::Black(), kAnyValue, "The colour; its alpha is the strength"))
};

} // namespace Dravik::Proc
