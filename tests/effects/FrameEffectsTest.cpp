/*
 * Checks conversion between pixel formats, moving alpha in and out, laying one picture over
 * another and tinting through a palette. Most tests work out the expected frame pixel by pixel and
 * compare it with what Apply gives. RunEffect on a deep copy covers the way in which an effect may
 * overwrite its input. RefusalOf gives the text of a refusal, which is empty when the settings are
 * accepted.
 */
#include "effects/EffectChecks.h"

#include <Dravik/Proc/Settings/Frame.h>

namespace Dravik::Proc {
namespace {

using namespace Test;
using testing::HasSubstr;
using Mode = SettingsEffectImageBlender::BlendAlphaMode;

TEST(Converter, ConvertsEveryPairOfFormats)
{
    // Three different levels, so that swapped channels show.
    const Color pad(200, 100, 0);
    for (const PixFmtDescription& from : PixFmtDescription::All())
        for (const PixFmtDescription& to : PixFmtDescription::All())
            for (const std::uint32_t width : {1, 6, 37}) {
                SCOPED_TRACE(testing::Message() << int(from.Format) << " to " << int(to.Format) << " at " << width);
                const FramePtr source = NoiseView(from.Format, width, 3);
                SettingsColorspaceConverter settings(to.Format, true);
                settings.SetPadColor(pad.Red, pad.Green, pad.Blue);
                const FramePtr result = Apply(settings, source);
                const FramePtr expected = MakeFrame(to.Format, width, 3, [&](auto x, auto y) {
                    const Color color = source->GetPixel(x, y);
                    // A target without alpha gets the colour laid over the pad colour. Red (255,
                    // 0, 0) with alpha 51 weighs 0.2 and gives (211, 80, 0); an opaque pixel keeps
                    // its own colour.
                    return to.HasAlpha() ? color : Mixed(pad, color, color.Alpha / 255.0);
                });
                ASSERT_EQ(result->GetPixelFormat(), to.Format);
                // From alpha to gray a level may be off by one, because mixing and reducing to
                // gray can each round. Other pairs must match exactly.
                ASSERT_TRUE(SameColors(result, expected, from.HasAlpha() && to.Format == PixFmt::Gray ? 1 : 0));
            }
}

TEST(Converter, PrefersAFormatThatKeepsHavingOrLackingAlpha)
{
    using enum PixFmt;
    const auto chosen = [](PixFmt source, std::vector<PixFmt> formats, bool hasAlpha = true) {
        return Apply(SettingsColorspaceConverter(std::move(formats), hasAlpha), NoiseFrame(source, 2, 2))
            ->GetPixelFormat();
    };
    // Rgb comes first in the list but would lose the alpha, so the first format that has alpha
    // wins.
    EXPECT_EQ(chosen(Argb, {Rgb, Bgra, Rgba}), Bgra);
    // The other way round: gray has no alpha, so Bgra is passed over.
    EXPECT_EQ(chosen(Gray, {Bgra, Bgrx, Rgb}), Bgrx);
    // When no listed format matches in this respect, the first one is taken.
    EXPECT_EQ(chosen(Rgb, {Abgr, Bgra}), Abgr);
    // With the flag off, the source's alpha no longer counts and the format without alpha is
    // preferred.
    EXPECT_EQ(chosen(Argb, {Bgra, Rgb}, false), Rgb);

    const FramePtr frame = NoiseFrame(Bgra, 2, 2);
    // A frame that is already in one of the listed formats comes back as the same object, even if
    // another format stands before it.
    EXPECT_EQ(Apply(SettingsColorspaceConverter({Argb, Bgra}, true), frame), frame);
    EXPECT_EQ(Apply(SettingsColorspaceConverter(), frame), frame);
    EXPECT_THAT(RefusalOf(SettingsColorspaceConverter(PixFmt{5}, true), frame), HasSubstr("PixFmts"));
}

TEST(Alpha, GoesInAndComesOutWithoutTouchingColours)
{
    const FramePtr alpha = NoiseView(PixFmt::Gray, 21, 4, 7);
    for (const PixFmtDescription& format : PixFmtDescription::All()) {
        const FramePtr source = NoiseView(format.Format, 21, 4);
        const FramePtr result = Apply(SettingsEffectAlphaInserter(), source, alpha);
        if (!format.HasAlpha()) {
            // Without room for alpha the inserter hands back its input and the extractor gives
            // null.
            EXPECT_EQ(result, source);
            EXPECT_EQ(Apply(SettingsEffectAlphaExtractor(), source), nullptr);
            continue;
        }
        EXPECT_TRUE(SameFrame(Apply(SettingsEffectAlphaExtractor(), result), alpha));
        EXPECT_TRUE(SameFrame(Apply(SettingsEffectExtraAlphaExtractor(), result), alpha));
        // Putting the source's own alpha back must restore the source, which proves that inserting
        // did not alter colours, not even under an alpha of 0.
        EXPECT_TRUE(SameFrame(
            Apply(SettingsEffectAlphaInserter(), result, Apply(SettingsEffectAlphaExtractor(), source)), source));
    }
    EXPECT_EQ(Apply(SettingsEffectExtraAlphaExtractor(PixFmt::Rgb), alpha), alpha);
    // The alpha must have the size of the picture, here 21 against 22 columns, and must be gray,
    // which the next check covers.
    EXPECT_NE(RefusalOf(SettingsEffectAlphaInserter(), NoiseFrame(PixFmt::Bgra, 22, 4), alpha), "");
    EXPECT_NE(RefusalOf(SettingsEffectAlphaInserter(), NoiseFrame(PixFmt::Bgra, 21, 4), NoiseFrame(PixFmt::Rgb, 21, 4)),
              "");
}

TEST(ImageBlender, WeighsByAlphaOrSideMaskAndClips)
{
    const FramePtr sideMask = NoiseView(PixFmt::Gray, 20, 6, 3);
    for (const PixFmt under : {PixFmt::Rgb, PixFmt::Argb, PixFmt::Bgrx})
        for (const PixFmt over : {PixFmt::Bgr, PixFmt::Bgra})
            for (const int at : {-4, 3, INT32_MAX, INT32_MIN}) {
                const FramePtr source = NoiseView(under, 22, 8);
                const FramePtr layer = NoiseView(over, 20, 6, 2);
                // Attached to both kinds of layer, to show that it counts only where the layer has
                // no alpha of its own.
                layer->SetExtraPlane(0, sideMask);
                // Coordinates are 64 bits wide because x - at would overflow an int when at is
                // INT32_MIN. At -4 the layer is cut at the left and top; at 3 it reaches column 23
                // of 22 and row 9 of 8.
                const FramePtr expected = MakeFrame(under, 22, 8, [&](std::int64_t x, std::int64_t y) {
                    const Color old = source->GetPixel(x, y);
                    if (x < at || y < at || x - at >= 20 || y - at >= 6)
                        return old;
                    const Color color = layer->GetPixel(x - at, y - at);
                    const int own = layer->HasAlpha() ? color.Alpha : sideMask->GetPixel(x - at, y - at).Red;
                    // The weight is rounded to a whole byte before it is used: alpha 128 at
                    // opacity 200 gives 100.4, so 100 / 255.
                    return Mixed(old, color, std::round(own * 200 / 255.0) / 255);
                });
                const SettingsEffectImageBlender settings(at, at, 200, Mode::KeepFirst);
                EXPECT_TRUE(SameFrame(Apply(settings, source, layer), expected));
                EXPECT_TRUE(SameFrame(RunEffect(settings, source->Copy(CopyMode::Deep), layer), expected))
                    << "in place";
            }
}

TEST(ImageBlender, IsExactAtEitherEnd)
{
    const FramePtr source = NoiseFrame(PixFmt::Argb, 30, 5);
    const FramePtr layer = NoiseFrame(PixFmt::Rgb, 30, 5, 2);
    EXPECT_TRUE(SameFrame(Apply(SettingsEffectImageBlender(0, 0, 0, Mode::Compose), source, layer), source));
    // Only colours are compared, as the source has alpha and the layer has none.
    EXPECT_TRUE(SameColors(Apply(SettingsEffectImageBlender(0, 0, 255, Mode::Compose), source, layer), layer));
    EXPECT_THAT(RefusalOf(SettingsEffectImageBlender(0, 0, 255, Mode{2}), source, layer), HasSubstr("BlendAlphaMode"));
}

TEST(ImageBlender, ComposesAlphaWithoutLeakingHiddenColour)
{
    const auto over = [](Color under) {
        const FramePtr layer = DataVideoFF::Create(PixFmt::Bgra, {1, 1}, {255, 0, 0, 128});
        return Apply(SettingsEffectImageBlender(), DataVideoFF::Create(PixFmt::Argb, {1, 1}, under), layer)
            ->GetPixel(0, 0);
    };
    // Under alpha 0 the blue is invisible and must not tint the result, so the layer comes out as
    // it is.
    EXPECT_EQ(over({0, 0, 255, 0}), Color(255, 0, 0, 128));
    // Alpha is 128 + 128 * 127 / 255 = 191.75. Red is 255 * 128 / 191.75 = 170, and blue takes the
    // remaining 85.
    EXPECT_EQ(over({0, 0, 255, 128}), Color(170, 0, 85, 192));
    EXPECT_EQ(over({0, 0, 255, 255}), Color(128, 0, 127, 255));
}

TEST(PaletteBlend, TintsKnownIndicesAndKeepsItsPalette)
{
    SettingsEffectBlendPalette withPalette;
    withPalette.SetPalette({{90, {255, 0, 0, 51}}, {91, {0, 255, 0}}});
    const auto effect = MakeEffect<ITwoInputEffectVideo>(EffectInputs::Two, withPalette);
    SettingsEffectBlendPalette position;
    position.SetPositionX(1);
    // The second settings bring a position but no palette, and the effect has to go on using the
    // palette that it was made with.
    effect->SetSettings(position);

    const Color ground(0, 0, 100, 77);
    const FramePtr source = DataVideoFF::Create(PixFmt::Argb, {4, 1}, ground);
    // Both pointers share one frame, so Process must put a new frame into result instead of
    // writing to this one.
    FramePtr result = source;
    effect->Process(result, MakeFrame(PixFmt::Gray, 5, 1, [](auto x, auto) { return Color::Gray(90 + x); }));
    // The mask holds 90 to 94 and starts at column 1, so columns 1 to 3 see 90, 91 and 92. Entry
    // 90 weighs 51 / 255 = 0.2, giving red 51 and blue 80; 91 is opaque; 92 is not in the palette
    // and changes nothing. Alpha stays 77 throughout.
    const Color expected[] = {ground, {51, 0, 80, 77}, {0, 255, 0, 77}, ground};
    EXPECT_TRUE(SameFrame(result, MakeFrame(PixFmt::Argb, 4, 1, [&](auto x, auto) { return expected[x]; })));
    EXPECT_EQ(source->GetPixel(2, 0), ground);
}

} // namespace
} // namespace Dravik::Proc
