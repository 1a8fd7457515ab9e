#pragma once

#include <Dravik/Proc/Settings.h>

#include <map>

namespace Dravik::Proc {

/// A duotone: the picture printed in a dark and a light colour.
class DRAVIK_API SettingsEffectBiColorToning final : public SettingsOf<SettingsEffectBiColorToning>
{
    DRAVIK_SETTINGS(SettingsEffectBiColorToning,
        (Color, ColorFirst, Color(40, 0, 85), kAnyValue, "What black becomes"),
        (Color, ColorSecond, Color(255, 205, 165), kAnyValue, "What white becomes"))
};

/// The basic adjustments of tone and colour.
class DRAVIK_API SettingsEffectColorBalance final : public SettingsOf<SettingsEffectColorBalance>
{
    DRAVIK_SETTINGS(SettingsEffectColorBalance,
        (int, Brightness, 0, Between(-100, 100), "Added to every channel; 100 is half the range"),
        (int, Contrast, 0, Between(-100, 100), "Contrast about middle grey; 100 triples it, -100 leaves a third"),
        (int, Saturation, 0, Between(-100, 100), "-100 is grey, 100 doubles the saturation"),
        (int, Hue, 0, Between(-180, 180), "Turn of the hues in degrees, from red towards yellow"),
        (int, Gamma, 0, Between(-100, 100), "Darkens or lightens the midtones; 100 is a gamma of 3, -100 of 1/3"),
        (int, GammaRed, 0, Between(-100, 100), "Added to Gamma for red"),
        (int, GammaGreen, 0, Between(-100, 100), "Added to Gamma for green"),
        (int, GammaBlue, 0, Between(-100, 100), "Added to Gamma for blue"),
        (int, GammaWeight, 100, Between(0, 100), "Share of the gamma curves in the result, in percent"))

    bool IsEmpty() const
    {
        SettingsEffectColorBalance neutral;
        neutral.SetGammaWeight(m_GammaWeight);
        return *this == neutral;
    }
};

/// Corrects colour and light from the picture's own statistics.
class DRAVIK_API SettingsEffectColorBalanceAuto final : public SettingsOf<SettingsEffectColorBalanceAuto>
{
    DRAVIK_SETTINGS(SettingsEffectColorBalanceAuto,
        (bool, WhiteBalance, false, kAnyValue, "Removes a colour cast"),
        (bool, LightBalance, false, kAnyValue, "Stretches the tones to the full range and evens out the midtones"),
        (int, Exposure, 0, Between(-100, 100), "Exposure on top of that; 50 is one stop"))

    bool IsEmpty() const { return *this == SettingsEffectColorBalanceAuto(); }
};

/// Makes each channel a weighted sum of all four. A picture without alpha counts as opaque, and stays so.
class DRAVIK_API SettingsEffectColorChannelMixer final : public SettingsOf<SettingsEffectColorChannelMixer>
{
    DRAVIK_SETTINGS(SettingsEffectColorChannelMixer,
        (double, RR, 1.0, Between(-2, 2), "Weight of red in the new red"),
        (double, RG, 0.0, Between(-2, 2), "Weight of green in the new red"),
        (double, RB, 0.0, Between(-2, 2), "Weight of blue in the new red"),
        (double, RA, 0.0, Between(-2, 2), "Weight of alpha in the new red"),
        (double, GR, 0.0, Between(-2, 2), "Weight of red in the new green"),
        (double, GG, 1.0, Between(-2, 2), "Weight of green in the new green"),
        (double, GB, 0.0, Between(-2, 2), "Weight of blue in the new green"),
        (double, GA, 0.0, Between(-2, 2), "Weight of alpha in the new green"),
        (double, BR, 0.0, Between(-2, 2), "Weight of red in the new blue"),
        (double, BG, 0.0, Between(-2, 2), "Weight of green in the new blue"),
        (double, BB, 1.0, Between(-2, 2), "Weight of blue in the new blue"),
        (double, BA, 0.0, Between(-2, 2), "Weight of alpha in the new blue"),
        (double, AR, 0.0, Between(-2, 2), "Weight of red in the new alpha"),
        (double, AG, 0.0, Between(-2, 2), "Weight of green in the new alpha"),
        (double, AB, 0.0, Between(-2, 2), "Weight of blue in the new alpha"),
        (double, AA, 1.0, Between(-2, 2), "Weight of alpha in the new alpha"))
};

/// The picture seen through a pane of coloured glass.
class DRAVIK_API SettingsEffectColoredGlass final : public SettingsOf<SettingsEffectColoredGlass>
{
    DRAVIK_SETTINGS(SettingsEffectColoredGlass,
        (Color, Color, Color(255, 170, 60), kAnyValue, "What white looks like through the glass"),
        (int, Alpha, 160, Between(0, 255), "Density of the glass; 0 is clear"))
};

/// A ready-made colour grade.
class DRAVIK_API SettingsEffectColorFilter final : public SettingsOf<SettingsEffectColorFilter>
{
public:
    enum class Preset : std::int32_t
    {
        Warm = 0,
        Cool = 1,
        Vivid = 2,
        Matte = 3,
        CrossProcess = 4,
        BleachBypass = 5,
        TealAndOrange = 6,
        Noir = 7,
    };

    DRAVIK_SETTINGS(SettingsEffectColorFilter,
        (Preset, Preset, Preset::Warm, Between(0, 7),
            "0 warm, 1 cool, 2 vivid, 3 matte, 4 cross process, 5 bleach bypass, 6 teal and orange, 7 noir"))
};

/// Colour-burns the picture with itself, for deep shadows and dense colours.
class DRAVIK_API SettingsEffectColorMixBurn final : public SettingsOf<SettingsEffectColorMixBurn>
{
    DRAVIK_SETTINGS(SettingsEffectColorMixBurn,
        (double, Strength, 0.5, Between(0, 1), "Share of the burnt picture in the result"))
};

/// Takes out one primary colour where it dominates: red eyes, a green spill, a blue fringe.
class DRAVIK_API SettingsEffectColorReduce final : public SettingsOf<SettingsEffectColorReduce>
{
public:
    enum class ReducedColor : std::int32_t
    {
        Red = 0,
        Green = 1,
        Blue = 2,
    };

    DRAVIK_SETTINGS(SettingsEffectColorReduce,
        (double, Threshold, 0.1, Between(0, 1), "How far the colour may exceed the other two; 1 is the full range"),
        (ReducedColor, ReducedColor, ReducedColor::Red, Between(0, 2), "0 red, 1 green, 2 blue"))
};

/// A gradient map: replaces each brightness, 0 to 255, by the colour that the stops (`Gradients`) give it. A stop's
/// alpha is its opacity. Without stops, as by default, it changes nothing.
class DRAVIK_API SettingsEffectGradient final : public SettingsOf<SettingsEffectGradient>
{
public:
    using Stops = std::map<std::uint8_t, Color>;

    /// Replaces a stop at the same position.
    SettingsEffectGradient& AddGradient(const Stops::value_type& stop)
    {
        m_Gradients.insert_or_assign(stop.first, stop.second);
        return *this;
    }

    DRAVIK_SETTINGS(SettingsEffectGradient)
    DRAVIK_FIELD(Stops, Gradients)
};

/// Recolours what is close to one colour. Distances compare hue and saturation, not brightness: 0 is the same colour, 1
/// about that from grey to a pure colour.
class DRAVIK_API SettingsEffectReplaceChroma final : public SettingsOf<SettingsEffectReplaceChroma>
{
public:
    SettingsEffectReplaceChroma() = default;
    SettingsEffectReplaceChroma(const Color& replaceColor, const Color& baseColor)
        : m_ReplaceColor(replaceColor), m_BaseColor(baseColor)
    {}

    DRAVIK_SETTINGS(SettingsEffectReplaceChroma,
        (Color, ReplaceColor, Color::White(), kAnyValue, "The new colour"),
        (Color, BaseColor, Color::Black(), kAnyValue, "The colour to replace"),
        (std::uint8_t, Strength, 255, kAnyValue, "Share of the new colour; 255 is all of it"),
        (std::uint8_t, MaxValue, 255, kAnyValue, "Lighter pixels than this stay as they are"),
        (std::uint8_t, MinValue, 0, kAnyValue, "Darker pixels than this stay as they are"),
        (double, MaxThreshold, 0.4, Between(0, 2), "Distance from which a colour stays as it is"),
        (double, MinThreshold, 0.2, Between(0, 2), "Distance up to which a colour is replaced in full"),
        (bool, UseBaseColor, true, kAnyValue, "Replaces BaseColor, rather than the colour at the base point"),
        (bool, KeepLuma, true, kAnyValue, "Keeps the pixels' light and shade, rather than painting them flat"),
        (bool, CorrectLuma, false, kAnyValue, "With KeepLuma: lightens them by as much as the new colour is lighter"),
        (int, BasePointX, 0, kAnyValue, "The base point in pixels; when it is used, it must lie in the picture"),
        (int, BasePointY, 0, kAnyValue, "The base point in pixels"))
};

/// The colours of an old photograph.
class DRAVIK_API SettingsEffectRetroColors final : public SettingsOf<SettingsEffectRetroColors>
{
public:
    enum class Types : std::int32_t
    {
        FadedPrint = 0,
        Instant = 1,
        Slide = 2,
        TwoStrip = 3,
        Cyanotype = 4,
        Tintype = 5,
    };

    DRAVIK_SETTINGS(SettingsEffectRetroColors,
        (Types, Type, Types::FadedPrint, Between(0, 5),
            "0 faded print, 1 instant film, 2 slide, 3 two-strip film, 4 cyanotype, 5 tintype"))
};

/// A brown-toned monochrome print.
class DRAVIK_API SettingsEffectSepia final : public SettingsOf<SettingsEffectSepia>
{
    DRAVIK_SETTINGS(SettingsEffectSepia,
        (double, Threshold, 0.8, Between(0, 1),
            "Brightness up to which the toning is full; above, it fades to white paper"))
};

/// Tints shadows and highlights differently, and keeps their brightness. A colour's alpha is its strength.
class DRAVIK_API SettingsEffectSplitToning final : public SettingsOf<SettingsEffectSplitToning>
{
    DRAVIK_SETTINGS(SettingsEffectSplitToning,
        (Color, ColorFirst, Color(0, 110, 170), kAnyValue, "Tint of the shadows"),
        (Color, ColorSecond, Color(255, 170, 60), kAnyValue, "Tint of the highlights"))
};

/// Changes the colour of the light.
class DRAVIK_API SettingsEffectTintTemperature final : public SettingsOf<SettingsEffectTintTemperature>
{
    DRAVIK_SETTINGS(SettingsEffectTintTemperature,
        (int, Tint, 0, Between(-100, 100), "From green to magenta, in percent"),
        (int, Temperature, 0, Between(-100, 100), "From cool to warm, in percent"))

    bool IsEmpty() const { return *this == SettingsEffectTintTemperature(); }
};

/// Saturation that acts on dull colours and spares those that are strong already.
class DRAVIK_API SettingsEffectVibrance final : public SettingsOf<SettingsEffectVibrance>
{
    DRAVIK_SETTINGS(SettingsEffectVibrance,
        (int, Strength, 0, Between(-100, 100), "Mutes or livens up the colours, in percent"))

    bool IsEmpty() const { return *this == SettingsEffectVibrance(); }
};

/// Removes a colour cast, given a sample of it.
class DRAVIK_API SettingsEffectWhiteBalance final : public SettingsOf<SettingsEffectWhiteBalance>
{
    DRAVIK_SETTINGS(SettingsEffectWhiteBalance,
        (Color, Color, Color::White(), kAnyValue, "A colour of the picture that should be neutral"))
};

} // namespace Dravik::Proc
