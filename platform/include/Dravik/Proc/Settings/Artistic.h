#pragma once

#include <Dravik/Proc/Settings.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Generator.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Noise.h>

namespace Dravik::Proc {

/// Psychedelic colours that flow along the picture's shapes.
class DRAVIK_API SettingsEffectAcid final : public SettingsOf<SettingsEffectAcid>
{
    DRAVIK_SETTINGS(SettingsEffectAcid,
        (int, Radius, 3, Between(0, 1000), "Width of the glow along edges, in pixels"),
        (double, Sigma, 2.0, Between(0, 1000), "Deviation, in pixels, of the blur that makes the colours flow"))
};

/// A charcoal drawing on white paper.
class DRAVIK_API SettingsEffectCharcoal final : public SettingsOf<SettingsEffectCharcoal>
{
    DRAVIK_SETTINGS(SettingsEffectCharcoal,
        (int, Radius, 4, Between(1, 1000), "Width of the strokes in pixels"),
        (double, Sigma, 0.7, Between(0, 1000), "Deviation of the smudging in pixels"))
};

/// A print made of dots, which grow with the darkness of the picture.
class DRAVIK_API SettingsEffectHalfTone final : public SettingsOf<SettingsEffectHalfTone>
{
    DRAVIK_SETTINGS(SettingsEffectHalfTone,
        (Color, BackGroundColor, Color::White(), kAnyValue, "The paper"),
        (Color, DotColor, Color::Black(), kAnyValue, "The ink"),
        (double, ColourSize, 0.0, Between(0, 1),
            "Size of a core in the picture's own colour, as a fraction of its dot"),
        (double, DotSize, 8.0, Between(2, 1000), "Distance between dots in pixels"),
        (double, Threshold, 0.5, Between(0, 1), "Brightness at which ink covers half the paper; 1 is white"),
        (int, Angle, 45, Between(-360, 360), "Angle of the rows in degrees, clockwise"))
};

/// The glow of light that got into the camera.
class DRAVIK_API SettingsEffectLightLeaks final : public SettingsOf<SettingsEffectLightLeaks>
{
public:
    enum class Presets : std::int32_t
    {
        Amber = 0,
        Sunrise = 1,
        RedEdge = 2,
        Rainbow = 3,
        Violet = 4,
        BurntCorners = 5,
    };

    DRAVIK_SETTINGS(SettingsEffectLightLeaks,
        (Presets, Preset, Presets::Amber, Between(0, 5),
            "0 amber, 1 sunrise, 2 red edge, 3 rainbow, 4 violet, 5 burnt corners"))
};

/// Dabs of flat colour with crisp edges.
class DRAVIK_API SettingsEffectOilPaint final : public SettingsOf<SettingsEffectOilPaint>
{
    DRAVIK_SETTINGS(SettingsEffectOilPaint,
        (int, Radius, 5, Between(0, 100), "Size of a dab in pixels"))
};

/// A grid of small copies of the picture, each in loud flat colours of its own. The result has the picture's size. A
/// grey frame, which may be a selection, is only laid out.
class DRAVIK_API SettingsEffectPopArt final : public SettingsOf<SettingsEffectPopArt>
{
public:
    enum class DisproportionPolicy : std::int32_t
    {
        Crop = 0,
        Stretch = 1,
    };

    DRAVIK_SETTINGS(SettingsEffectPopArt,
        (double, Saturation, 0.9, Between(0, 1), "Saturation of the inks"),
        (double, Hue, 320.0, Between(-360, 360), "Hue of the first tile's darkest ink, in degrees from red"),
        (double, Offset, 85.0, Between(-360, 360), "Turn of the hues from one tile to the next, in degrees"),
        (double, Scale, 0.3, Between(0, 1), "Share of the colour wheel that the inks of a tile span"),
        (int, Levels, 4, Between(2, 256), "Number of inks in a tile"),
        (int, AmountVertical, 2, Between(1, 64), "Rows of tiles"),
        (int, AmountHorizontal, 2, Between(1, 64), "Columns of tiles"),
        (bool, InvertScale, false, kAnyValue, "Goes round the colour wheel the other way within a tile"),
        (DisproportionPolicy, DisproportionPolicy, DisproportionPolicy::Crop, Between(0, 1),
            "For a tile of other proportions than the picture: 0 crops the picture, 1 stretches it"))
};

/// The wear of old film.
class DRAVIK_API SettingsEffectRetroArtefacts final : public SettingsOf<SettingsEffectRetroArtefacts>
{
    DRAVIK_SETTINGS(SettingsEffectRetroArtefacts,
        (bool, Shake, false, kAnyValue, "A faint double image, from film that moved in the gate"),
        (bool, Vignetting, true, kAnyValue, "Dark corners"),
        (std::uint32_t, Grain, 30, Between(0, 100), "Amount of grain, in percent"),
        (std::uint32_t, Scratches, 12, Between(0, 100), "Number of scratches, each with a little dust"),
        (std::uint32_t, RollerTrack, 2, Between(0, 100), "Number of dotted tracks left by rollers"))
};

/// A pencil drawing. `CharcoalSettings` gives its lines. Its shading is hatched with strokes that are the noise of
/// `NoiseSettings`, drawn out by the radial blur of `MotionSettings`.
class DRAVIK_API SettingsEffectSketch final : public SettingsOf<SettingsEffectSketch>
{
public:
    SettingsEffectSketch()
    {
        // A centre far outside the picture gives nearly parallel strokes.
        m_motion.SetX(4);
        m_motion.SetY(-5);
        m_motion.SetStrength(0.006);
    }

    DRAVIK_SETTINGS(SettingsEffectSketch,
        (Color, Color, Color(40, 38, 48), kAnyValue, "The pencil"))

    const SettingsEffectNoiseVideo& GetNoiseSettings() const { return m_noise; }
    SettingsEffectNoiseVideo& GetNoiseSettings() { return m_noise; }
    const SettingsEffectBlurRadial& GetMotionSettings() const { return m_motion; }
    SettingsEffectBlurRadial& GetMotionSettings() { return m_motion; }
    const SettingsEffectCharcoal& GetCharcoalSettings() const { return m_charcoal; }
    SettingsEffectCharcoal& GetCharcoalSettings() { return m_charcoal; }

private:
    SettingsEffectNoiseVideo m_noise{60, SettingsEffectNoiseVideo::Method::Grain};
    SettingsEffectBlurRadial m_motion;
    SettingsEffectCharcoal m_charcoal;
};

/// Lays an image over the picture, after `Flip` and `Transpose`. `Texture` names it by a plain file name in a folder;
/// with no name, as by default, nothing changes.
class DRAVIK_API SettingsEffectTexture final : public SettingsOf<SettingsEffectTexture>
{
public:
    enum class ResizeMode : std::int32_t
    {
        Fill = 0,
        Stretch = 1,
        Fit = 2,
        Tile = 3,
    };

    DRAVIK_SETTINGS(SettingsEffectTexture,
        (double, Alpha, 0.5, Between(0, 1), "Opacity of the texture"),
        (ResizeMode, ResizeMode, ResizeMode::Fill, Between(0, 3),
            "0 covers the picture, 1 is stretched to it, 2 fits into it, 3 repeats at its own size"),
        (double, PosX, 0.5, Between(0, 1), "Alignment of a texture of another width: 0 left, 1 right"),
        (double, PosY, 0.5, Between(0, 1), "Alignment of a texture of another height: 0 top, 1 bottom"))
    DRAVIK_FIELD(SettingsEffectVideoGenerator, Texture, SettingsEffectVideoGenerator::Prefix::File, "", "")
    DRAVIK_FIELD(SettingsEffectFlip, Flip)
    DRAVIK_FIELD(SettingsEffectTranspose, Transpose)
};

} // namespace Dravik::Proc
