/*
 * Checks the sizes, pixels and refusals of the effects that resize, crop, pad, flip, turn and
 * rotate. Sizes are compared as FrameInfo and pixels with frames computed in the test, or with a
 * View of the source where the result should be a plain cut. Several tests run more than one
 * effect over the same picture, because the same rules hold for them: hidden colours must not
 * show, and masks must not gain values. Very large margins and offsets are included because their
 * 32-bit sums wrap round.
 */
#include "effects/EffectChecks.h"

#include <Dravik/Proc/Settings/Geometry.h>

namespace Dravik::Proc {
namespace {

using namespace Test;
using Conf::FrameInfo;
using testing::HasSubstr;
using Method = SettingsResizer::ResizeMethods;
using Mode = SettingsResizer::ResizeMode;
using SizeMode = SettingsEffectRotate::OutputSizeMode;

constexpr PixFmt kFormats[] = {PixFmt::Gray, PixFmt::Rgb, PixFmt::Argb, PixFmt::Bgra, PixFmt::Bgrx};
// Marks the side that is to be worked out from the other one.
constexpr std::uint32_t kAuto = ResizerFrameSize::AUTO;

SettingsResizer Scaled(double factor)
{
    SettingsResizer settings;
    // The factor belongs to this mode; the target size is left at its default.
    settings.SetFrameSizeMode(SettingsResizer::FrameSizeMode::Scale);
    settings.SetScaleFactor(factor);
    return settings;
}

TEST(Resizer, WorksOutTheSize)
{
    const FramePtr source = NoiseFrame(PixFmt::Rgb, 60, 30);
    const auto sizeOf = [&](const SettingsResizer& settings) { return Apply(settings, source)->GetFrameInfo(); };
    // With both sides given, these modes agree on the size and differ only in how they fill it.
    for (const Mode mode : {Mode::Stretch, Mode::Exact, Mode::Thumbnail, Mode::Pad, Mode::DeriveSide})
        EXPECT_EQ(sizeOf({{7, 9, 4, 3}, mode}), (FrameInfo{7, 9, 4, 3}));
    // The source is twice as wide as high, so a height of 45 gives a width of 90.
    EXPECT_EQ(sizeOf({{kAuto, 45}, Mode::DeriveSide}), (FrameInfo{90, 45}));
    // A width of 1 would give a height of 0.5, but a side may not vanish.
    EXPECT_EQ(sizeOf({{1, kAuto}, Mode::DeriveSide}), (FrameInfo{1, 1}));
    // Width and height are already right, yet the last two numbers still have to be taken over.
    EXPECT_EQ(sizeOf({{60, 30, 2, 1}, Mode::Exact}), (FrameInfo{60, 30, 2, 1}));
    EXPECT_EQ(Apply(SettingsResizer(), source), source);

    SettingsResizer fit({21, 100}, Mode::Fit);
    // The width limits the fit: 21 * 30 / 60 = 10.5, which becomes 11.
    EXPECT_EQ(sizeOf(fit), (FrameInfo{21, 11}));
    fit.SetOddWidthAllowed(false);
    fit.SetOddHeightAllowed(false);
    // The derived height goes to the even 10, while the width that was asked for stays at 21.
    EXPECT_EQ(sizeOf(fit), (FrameInfo{21, 10}));

    SettingsResizer scale = Scaled(2);
    // Crop takes margins in the order left, right, top, bottom. That leaves 40 by 20, which the
    // factor doubles to 80 by 40.
    scale.SetCrop({15, 5, 0, 10});
    EXPECT_EQ(sizeOf(scale), (FrameInfo{80, 40}));
    scale.SetMaxHeight(10);
    // The limit on the height shrinks the width along with it, so the shape is kept.
    EXPECT_EQ(sizeOf(scale), (FrameInfo{20, 10}));
    scale.SetScaleFactor(1);
    scale.SetMaxHeight(0);
    // View takes edges where SetCrop takes margins: 60 - 5 = 55 and 30 - 10 = 20. A maximum of 0
    // means no limit.
    EXPECT_TRUE(SameFrame(Apply(scale, source), source->View({15, 55, 0, 20})));
}

TEST(Resizer, NamesWhatItRefuses)
{
    SettingsResizer cropped;
    // In 32 bits these margins add up to 1, which would look like a harmless crop of a picture 4
    // pixels wide.
    cropped.SetCrop({UINT32_MAX, 2, 0, 0});
    const std::pair<SettingsResizer, const char*> cases[] = {
        {{{0, 5}, Mode::Fit}, "TargetSize"},
        {{{kAuto, 5}, Mode::Exact}, "TargetSize"},
        {{{5, 5}, Mode{6}}, "ResizeMode"},
        {{{5, 5}, Mode::Exact, Method{5}}, "ResizeMethod"},
        {Scaled(NAN), "ScaleFactor"},
        {Scaled(1e30), "ScaleFactor"},
        {cropped, "Crop"},
    };
    for (const auto& [settings, name] : cases)
        EXPECT_THAT(RefusalOf(settings, NoiseFrame(PixFmt::Rgb, 4, 4)), HasSubstr(name));
}

TEST(Resizer, AveragesTheCoveredAreaGoingDown)
{
    // Two pixels out of five: the middle one counts half for each.
    const FramePtr source = NoiseView(PixFmt::Rgb, 5, 2);
    // Each result pixel covers 2.5 columns, so the weights are 0.4, 0.4 and 0.2. Column 0 of the
    // result takes columns 0 and 1, column 1 takes 3 and 4, and both share column 2.
    const FramePtr expected = MakeFrame(PixFmt::Rgb, 2, 1, [&](auto x, auto) {
        const auto column = [&](int at) { return Mixed(source->GetPixel(at, 0), source->GetPixel(at, 1), 0.5); };
        return Mixed(Mixed(column(3 * x), column(3 * x + 1), 0.5), column(2), 0.2);
    });
    // Mixed rounds at each of its nested steps, hence the tolerance of 1.
    EXPECT_TRUE(SameColors(Apply(SettingsResizer({2, 1}, Mode::Exact), source), expected, 1));
}

TEST(Resizer, KeepsARampStraightGoingUp)
{
    const FramePtr ramp =
        MakeFrame(PixFmt::Bgra, 16, 16, [](auto x, auto y) { return Color(16 * x + 6, 16 * y + 6, 9); });
    // The centre of source pixel x lies at 4 * x + 1.5 in the fine picture, and 4 * (4 * x + 1.5)
    // = 16 * x + 6 is the level in the ramp above. A shift by part of a pixel would therefore
    // show.
    const FramePtr fine = MakeFrame(PixFmt::Bgra, 64, 64, [](auto x, auto y) { return Color(4 * x, 4 * y, 9); });
    for (const Method method : {Method::Fast, Method::Bilinear, Method::Bicubic, Method::Lanczos}) {
        const FramePtr result = Apply(SettingsResizer({64, 64}, Mode::Exact, method), ramp);
        // The outer 12 pixels, 3 of the source, are left out because filters reach past the border
        // there. The comparison with Lanczos turns into a tolerance of 1 for that method and 0 for
        // the others.
        EXPECT_TRUE(
            SameColors(result->View({12, 52, 12, 52}), fine->View({12, 52, 12, 52}), method == Method::Lanczos));
    }
}

TEST(Geometry, TransparentPixelsLendNoColour)
{
    for (const PixFmt format : {PixFmt::Argb, PixFmt::Bgra}) {
        const FramePtr source =
            MakeFrame(format, 9, 9, [](auto x, auto) { return x < 4 ? kRed : Color(0, 255, 0, 0); });
        for (const FramePtr& result : {Apply(Scaled(0.4), source), Apply(Scaled(3.3), source),
                                       Apply(SettingsEffectRotate(SizeMode::Grow, 25, {255, 255, 255, 0}), source)}) {
            // Without some half-transparent pixels the edge was not blended and the colour check
            // would prove nothing.
            int translucent = 0;
            for (std::uint32_t y = 0; y < result->GetHeight(); ++y)
                for (std::uint32_t x = 0; x < result->GetWidth(); ++x)
                    if (const Color color = result->GetPixel(x, y); color.Alpha > 0) {
                        // The colour must be exactly red at any alpha, so neither the hidden green
                        // nor the transparent white fill may take part in the average.
                        ASSERT_EQ(color, Color(kRed.Red, kRed.Green, kRed.Blue, color.Alpha));
                        translucent += !color.IsOpaque();
                    }
            EXPECT_GT(translucent, 0);
        }
    }
}

TEST(Geometry, MasksGainNoNewValues)
{
    const FramePtr mask = MakeMask(30, 20, {5, 16, 3, 20}, 90);
    SettingsResizer padded({50, 50}, Mode::Pad);
    // White is a value that the mask does not hold, so it would be seen if the fill colour reached
    // a mask.
    padded.SetFillColor(Color::White());
    for (const FramePtr& result : {Apply(Scaled(0.37), mask), Apply(padded, mask),
                                   Apply(SettingsEffectRotate(SizeMode::Grow, 33, Color::White()), mask)}) {
        EXPECT_GT(CountBytes(result, 90), 0U);
        // The two counts cover the whole data, so no byte in between has appeared.
        EXPECT_EQ(CountBytes(result, 90) + CountBytes(result, 0), result->GetDataSize());
    }
    EXPECT_TRUE(SameFrame(Apply(Scaled(2), mask), MakeMask(60, 40, {10, 32, 6, 40}, 90)));
}

TEST(Resizer, PadsAroundTheCentre)
{
    SettingsResizer settings({10, 10}, Mode::Pad);
    settings.SetFillColor(kBlue);
    // 40 by 20 shrinks to 10 by 5. Of the 5 rows left over, 2 go above and 3 below.
    EXPECT_TRUE(SameFrame(Apply(settings, DataVideoFF::Create(PixFmt::Rgb, {40, 20}, kRed)),
                          MakeFrame(PixFmt::Rgb, 10, 10, [](auto, auto y) { return y >= 2 && y < 7 ? kRed : kBlue; })));
}

TEST(Geometry, CropAndPadMovePixels)
{
    for (const PixFmt format : kFormats) {
        const FramePtr source = NoiseView(format, 5, 4);
        // Crop takes left, top, width and height, while View takes edges: 1 + 4 = 5 and 2 + 1 = 3.
        EXPECT_TRUE(SameFrame(Apply(SettingsEffectCrop(1, 2, 4, 1), source), source->View({1, 5, 2, 3})));
        EXPECT_TRUE(
            SameFrame(Apply(SettingsEffectPad({2, 1, 0, 3}), source), MakeFrame(format, 8, 7, [&](int x, int y) {
                          // Padding repeats the nearest edge pixel. The margins 2, 1, 0 and 3 make
                          // 5 by 4 into 8 by 7.
                          return source->GetPixel(std::clamp(x - 2, 0, 4), std::min(y, 3));
                      })));
    }
    const FramePtr source = NoiseFrame(PixFmt::Rgb, 5, 4);
    // An empty rectangle, one that ends at column 6 of 5, and one whose 32-bit end wraps round to
    // 2.
    for (const SettingsEffectCrop& crop : {SettingsEffectCrop(), {2, 0, 4, 1}, {UINT32_MAX, 0, 3, 1}})
        EXPECT_NE(RefusalOf(crop, source), "");
    EXPECT_THAT(RefusalOf(SettingsEffectPad({UINT32_MAX, 2, 0, 0}), source), HasSubstr("Margins"));
}

TEST(Geometry, FlipsAndQuarterTurnsAreExact)
{
    // Large enough for several bands.
    const FramePtr large = NoiseFrame(PixFmt::Gray, 1001, 600);
    for (const FramePtr& source : {large, NoiseView(PixFmt::Rgb, 5, 4), NoiseView(PixFmt::Argb, 5, 4)}) {
        const PixFmt format = source->GetPixelFormat();
        const std::uint32_t width = source->GetWidth();
        const std::uint32_t height = source->GetHeight();
        SettingsEffectFlip horizontal;
        horizontal.SetHorizontalFlip(true);
        SettingsEffectFlip vertical;
        vertical.SetVerticalFlip(true);
        EXPECT_EQ(Apply(horizontal, source)->GetPixel(0, 1), source->GetPixel(width - 1, 1));

        SettingsEffectTranspose turn;
        turn.AddAngle90();
        // A copy that stays at one quarter, while turn gains another in each round.
        const SettingsEffectTranspose quarter = turn;
        // Clockwise: the top left pixel of the result comes from the bottom left of the source,
        // and width and height change places.
        FramePtr expected =
            MakeFrame(format, height, width, [&](auto x, auto y) { return source->GetPixel(y, height - 1 - x); });
        // The last round reaches 360 degrees, where the picture must be back as it was.
        for (int angle = 90; angle <= 360; angle += 90, turn.AddAngle90(), expected = Apply(quarter, expected)) {
            EXPECT_TRUE(SameFrame(Apply(turn, source), expected)) << angle;
            // Taking off two full turns makes the angle negative, from -630 to -360, and must not
            // change the result.
            EXPECT_TRUE(SameFrame(Apply(SettingsEffectRotate(SizeMode::Grow, angle - 720, kBlue), source), expected))
                << angle;
        }
        // Flipping both ways is the same as half a turn.
        EXPECT_TRUE(SameFrame(Apply(vertical, Apply(horizontal, source)), Apply(quarter, Apply(quarter, source))));
    }
}

TEST(Rotate, SizesAndFillsItsResult)
{
    const FramePtr source = DataVideoFF::Create(PixFmt::Rgb, {40, 20}, kRed);
    EXPECT_EQ(Apply(SettingsEffectRotate(SizeMode::Grow, 0, Color::Transparent()), source), source);

    const FramePtr grown = Apply(SettingsEffectRotate(SizeMode::Grow, 30, Color::Transparent()), source);
    // 40 * cos 30 + 20 * sin 30 = 44.6 and 40 * sin 30 + 20 * cos 30 = 37.3, both rounded up so
    // that no corner is cut off.
    EXPECT_EQ(grown->GetFrameInfo(), (FrameInfo{45, 38}));
    // The source has no alpha, so a transparent fill needs a result in a format that has it.
    EXPECT_EQ(grown->GetPixel(0, 0).Alpha, 0);
    // This point tells the direction. It lies 12 left of and 15.5 above the centre, and turned
    // back clockwise rotation puts it at 18.1 left and 7.4 up, inside the source. The other
    // direction would put it 19.4 up, outside.
    EXPECT_EQ(grown->GetPixel(10, 3), kRed);

    // The source is red throughout, so this comparison gives the size and also shows that no blue
    // corner is left.
    EXPECT_TRUE(
        SameFrame(Apply(SettingsEffectRotate(SizeMode::Inscribed, 30, kBlue), source), source->View({0, 21, 0, 10})));

    SettingsEffectRotate custom(SizeMode::Custom, 30, kBlue);
    custom.SetHeight(70);
    const FramePtr tall = Apply(custom, source);
    // Only the height was set; the width stays that of the source. At 70 rows the rotated picture
    // does not reach the top.
    EXPECT_EQ(tall->GetFrameInfo(), (FrameInfo{40, 70}));
    EXPECT_EQ(tall->GetPixel(20, 0), kBlue);
}

} // namespace
} // namespace Dravik::Proc
