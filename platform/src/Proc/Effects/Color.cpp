/*
 * Recolours a frame pixel by pixel, with no pixel depending on its neighbours. Each filter turns
 * its settings into a small function and passes it to a helper that runs it over the frame:
 * MapLuma for results that depend on brightness alone, ApplyCurve for those worked out from a
 * level, Shade for those that need the whole colour, and PaintRows where alpha takes part too.
 * Levels run from 0 to 1, and `kLevel` brings byte settings to that scale. Gradient and
 * ReplaceChroma first build Curves over luma, which they then read for each pixel.
 */
#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"

#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Tone.h>

namespace Dravik::Proc {
namespace {

FramePtr Grayscale(const FramePtr& source, const SettingsEffectGrayscale& settings, Job& job)
{
    using Method = SettingsEffectGrayscale::Method;
    // For the colour (1, 0.2, 0), Average gives 0.4 and Lightness 0.5. Any method without a case
    // of its own falls back to luma.
    switch (settings.GetMethod()) {
    case Method::Average:
        return Shade(source, job, [](Rgb c) { return c.Mean(); });
    case Method::Lightness:
        return Shade(source, job, [](Rgb c) { return (c.Max() + c.Min()) / 2; });
    case Method::Red:
        return Shade(source, job, [](Rgb c) { return c.R; });
    case Method::Green:
        return Shade(source, job, [](Rgb c) { return c.G; });
    case Method::Blue:
        return Shade(source, job, [](Rgb c) { return c.B; });
    default:
        return MapLuma(source, job, [](float luma) { return luma; });
    }
}

FramePtr BlackWhite(const FramePtr& source, const SettingsEffectBlackWhite& settings, Job& job)
{
    return MapLuma(source, job, [&](float luma) {
        // A luma equal to the threshold counts as white, so a threshold of 0 turns the whole
        // picture white.
        return Rgb(luma < settings.GetThreshold() ? settings.GetBlack() : settings.GetWhite());
    });
}

FramePtr BiColorToning(const FramePtr& source, const SettingsEffectBiColorToning& settings, Job& job)
{
    return MapLuma(source, job, [&](float luma) {
        // Black takes the first colour and white the second; a luma of 0.25 is three parts first
        // and one part second.
        return Mix(Rgb(settings.GetColorFirst()), Rgb(settings.GetColorSecond()), luma);
    });
}

FramePtr Sepia(const FramePtr& source, const SettingsEffectSepia& settings, Job& job)
{
    constexpr Rgb kToner = Rgb(0.15F, 0.02F, -0.14F).Chroma();
    return MapLuma(source, job, [&](float luma) {
        // Fades the toner out between the threshold and white. With a threshold of 0.5, a luma of
        // 0.75 gets half of it. The square root fades it towards black: a luma of 0.125 also gets
        // half, and from 0.5 up this factor is 1.
        const float paper = Ramp(static_cast<float>(settings.GetThreshold()), 1, luma);
        return luma + kToner * std::sqrt(Clamp01(2 * luma)) * (1 - paper);
    });
}

FramePtr SplitToning(const FramePtr& source, const SettingsEffectSplitToning& settings, Job& job)
{
    // The colour's alpha serves as the strength of its tint.
    const auto tint = [](Color color) { return Rgb(color).Chroma() * OpacityOf(color); };
    return Shade(source, job, [dark = tint(settings.GetColorFirst()), light = tint(settings.GetColorSecond())](Rgb c) {
        // Black and white have no room for a tint.
        const float luma = c.Luma();
        // Up to a luma of 0.25 only the dark tint counts, from 0.75 only the light one. The last
        // factor peaks at 0.5 for mid grey.
        return c + Mix(dark, light, SmoothStep(0.25F, 0.75F, luma)) * (2 * luma * (1 - luma));
    });
}

FramePtr Gradient(const FramePtr& source, const SettingsEffectGradient& settings, Job& job)
{
    const SettingsEffectGradient::Stops& stops = settings.GetGradients();
    // The lookup below dereferences a stop, so there must be at least one.
    if (stops.empty())
        return source;
    const auto interpolated = [&](auto valueOf) {
        return Curves([&](float luma) {
            // Finds the first stop beyond this luma; the one before it is the other end. Outside
            // the outermost stops both ends are the same stop. With stops at 0 and 200, level 50
            // lies a quarter of the way.
            const auto next = stops.upper_bound(static_cast<std::uint8_t>(ToByte(luma)));
            const auto& from = *(next == stops.begin() ? next : std::prev(next));
            const auto& to = next == stops.end() ? from : *next;
            return Mix(valueOf(from.second), valueOf(to.second), Ramp(from.first * kLevel, to.first * kLevel, luma));
        });
    };
    // Colours are multiplied by their opacity before they are interpolated, so a transparent stop
    // lends no colour. Halfway from transparent red to opaque blue this gives (0, 0, 0.5) at
    // opacity 0.5. Shade below must therefore not multiply by the opacity again.
    const Curves paint = interpolated([](Color color) { return Rgb(color) * OpacityOf(color); });
    const Curves opacity = interpolated(OpacityOf);
    return Shade(source, job, [&](Rgb c) { return c * (1 - opacity(c.Luma()).R) + paint(c.Luma()); });
}

FramePtr ColoredGlass(const FramePtr& source, const SettingsEffectColoredGlass& settings, Job& job)
{
    // Alpha 0 gives clear glass, which passes everything. The colour (1, 0.5, 0) at alpha 51
    // passes (1, 0.9, 0.8) of the light.
    const Rgb passed = Mix(1, Rgb(settings.GetColor()), static_cast<float>(settings.GetAlpha()) * kLevel);
    return ApplyCurve(source, job, [&](float level) { return passed * level; });
}

FramePtr ColorMixBurn(const FramePtr& source, const SettingsEffectColorMixBurn& settings, Job& job)
{
    return ApplyCurve(source, job, [&](float level) {
        // Burns the level with itself: 0.8 becomes about 0.75, and anything up to 0.5 becomes 0.
        // `kTiny` keeps the division defined at level 0.
        return Mix(level, Clamp01(1 - (1 - level) / (level + kTiny)), static_cast<float>(settings.GetStrength()));
    });
}

FramePtr ChannelMixer(const FramePtr& source, const SettingsEffectColorChannelMixer& s, Job& job)
{
    // Each row makes one output channel from the red, green, blue and alpha of the input. There is
    // no constant term, but for opaque pixels the alpha column acts as one.
    const cv::Matx44f matrix = cv::Matx44d(s.GetRR(), s.GetRG(), s.GetRB(), s.GetRA(), //
                                           s.GetGR(), s.GetGG(), s.GetGB(), s.GetGA(), //
                                           s.GetBR(), s.GetBG(), s.GetBB(), s.GetBA(), //
                                           s.GetAR(), s.GetAG(), s.GetAB(), s.GetAA());
    return PaintRows(source, job, [&](std::span<std::uint32_t> row, int) {
        for (std::uint32_t& pixel : row) {
            const Rgb c = Rgb::Unpack(pixel);
            // Alpha is the top byte. Shifted down to where Unpack reads red, it gets the same
            // scale as the colours.
            const float alpha = Rgb::Unpack(pixel >> 24).R;
            const auto mixed = [&](int i) {
                return matrix(i, 0) * c.R + matrix(i, 1) * c.G + matrix(i, 2) * c.B + matrix(i, 3) * alpha;
            };
            pixel = Rgb(mixed(0), mixed(1), mixed(2)).Pack() | static_cast<std::uint32_t>(ToByte(mixed(3))) << 24;
        }
    });
}

FramePtr ColorReduce(const FramePtr& source, const SettingsEffectColorReduce& settings, Job& job)
{
    constexpr Rgb kPrimaries[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The setting is used as an index, so its values must be 0, 1 and 2 for red, green and blue.
    const Rgb primary = kPrimaries[static_cast<std::size_t>(settings.GetReducedColor())];
    return Shade(source, job, [primary, threshold = static_cast<float>(settings.GetThreshold())](Rgb c) {
        // How far the chosen channel exceeds the stronger of the other two, beyond the threshold.
        // Reducing red in (0.9, 0.5, 0.3) with threshold 0.1 gives 0.3, and red drops to 0.6. A
        // negative excess is clamped, so the channel is never raised.
        const float excess = (c * primary).Max() - (c * (1 - primary)).Max() - threshold;
        return c - primary * Clamp01(excess);
    });
}

/// Hue and saturation, alike for a colour in the light and in the shade. Close to black they are mostly noise, and
/// fade.
Rgb Chromaticity(Rgb color)
{
    // (0.8, 0.4, 0) gives (0.6, 0, -0.6), and the same colour at half the light (0.54, 0, -0.54).
    // Greys give zero.
    return (color - color.Mean()) * (1.35F / (color.Max() + 0.1F));
}

Rgb BaseColorOf(const IDataVideo& source, const SettingsEffectReplaceChroma& settings)
{
    if (settings.GetUseBaseColor())
        return Rgb(settings.GetBaseColor());
    const cv::Point point(settings.GetBasePointX(), settings.GetBasePointY());
    // Checked before the pixel is read. The right and bottom edges are exclusive, so x equal to
    // the width is rejected.
    if (!cv::Rect({}, SizeOf(source)).contains(point))
        ThrowEffectError(settings.GetClassId() + ": BasePointX and BasePointY lie outside the picture");
    return Rgb(source.GetPixel(point.x, point.y));
}

FramePtr ReplaceChroma(const FramePtr& source, const SettingsEffectReplaceChroma& settings, Job& job)
{
    const Rgb base = BaseColorOf(*source, settings);
    const Rgb paint(settings.GetReplaceColor());
    // Shifts every luma by the same amount, so that a pixel as bright as the base colour ends up
    // as bright as the paint.
    const float lift = settings.GetCorrectLuma() ? paint.Luma() - base.Luma() : 0;
    const Curves replacement([&](float luma) {
        if (!settings.GetKeepLuma())
            return paint;
        // The paint, darkened towards black or lightened towards white until it has that luma.
        const float wanted = Clamp01(luma + lift);
        // With a paint of luma 0.4, a wanted 0.2 halves the paint and a wanted 0.7 goes halfway to
        // white. Black paint never reaches the division, as no wanted luma is below 0.
        return wanted < paint.Luma() ? paint * (wanted / paint.Luma()) : Mix(paint, 1, Ramp(paint.Luma(), 1, wanted));
    });
    const Curves strength([&](float luma) {
        // Both limits are inclusive and apply to the pixel's luma before the lift.
        const bool affected = ToByte(luma) >= settings.GetMinValue() && ToByte(luma) <= settings.GetMaxValue();
        return affected ? settings.GetStrength() * kLevel : 0;
    });
    const auto nearby = static_cast<float>(settings.GetMinThreshold());
    const auto distant = static_cast<float>(settings.GetMaxThreshold());
    return Shade(source, job, [&, wanted = Chromaticity(base)](Rgb c) {
        // Full effect up to the near threshold, none from the far one. With 0.1 and 0.3, a
        // distance of 0.2 replaces half.
        const float match = 1 - Ramp(nearby, distant, (Chromaticity(c) - wanted).Length());
        return Mix(c, replacement(c.Luma()), match * strength(c.Luma()).R);
    });
}

} // namespace

void AddColorEffects(IEffectFactory& factory)
{
    // The filters have internal linkage, so the factory can reach only those added here.
    AddEffect(factory, BiColorToning);
    AddEffect(factory, BlackWhite);
    AddEffect(factory, ChannelMixer);
    AddEffect(factory, ColoredGlass);
    AddEffect(factory, ColorMixBurn);
    AddEffect(factory, ColorReduce);
    AddEffect(factory, Gradient);
    AddEffect(factory, Grayscale);
    AddEffect(factory, ReplaceChroma);
    AddEffect(factory, Sepia);
    AddEffect(factory, SplitToning);
}

} // namespace Dravik::Proc
