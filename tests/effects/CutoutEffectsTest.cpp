/*
 * Runs the effects that find, cut out or mend parts of a picture on small drawn pictures whose
 * right answer can be computed, and compares the results with it. Disc supplies both the input
 * picture and the expected mask from one depth formula, so the two agree pixel for pixel. In the
 * segmentation masks 90 marks the object, 91 the ground and 89 what was found; 92 is the undecided
 * band for matting. Apply also checks that the inputs stay unchanged, while tests with three
 * inputs or settings to read back hold the effect themselves through MakeEffect.
 */
#include "effects/EffectChecks.h"

#include <Dravik/Proc/Settings/Selection.h>

#include <numeric>

namespace Dravik::Proc {
namespace {

using namespace Test;

/// A red disc on blue, about a quarter of the height in radius, in the middle of a picture of 5:4.
struct Disc
{
    // Width follows from it unless given: Disc{80} is 100 by 80 with its centre at pixel (50, 40).
    std::uint32_t Height;
    std::uint32_t Width = Height * 5 / 4;

    /// How far inside the disc the pixel is.
    double Depth(std::uint32_t x, std::uint32_t y) const
    {
        // The 0.3 keeps the rim off the pixels. At height 80 the radius is 20.3, whose square
        // 412.09 is no whole number, while the squared distances of pixels are, so no depth is
        // exactly 0.
        return Height / 4.0 + 0.3 - std::hypot(x - Width / 2.0, y - Height / 2.0);
    }

    // The rim is the width in pixels over which outside turns into inside. With 8, depth -4 is all
    // outside, 0 is half and 4 is all inside; the tiny default gives a hard edge. Alpha comes from
    // the outside colour, as Mixed keeps that of its first argument.
    FramePtr Draw(PixFmt format, Color inside, Color outside, double rim = 1e-9) const
    {
        return MakeFrame(format, Width, Height, [&](auto x, auto y) {
            return Mixed(outside, inside, std::clamp(Depth(x, y) / rim + 0.5, 0.0, 1.0));
        });
    }
};

// Counts differing bytes, which for gray frames are pixels. Both frames must have the same size
// and rows that follow each other without gaps, since the data is walked as one run.
std::uint64_t CountDifferences(const FramePtr& a, const FramePtr& b)
{
    const std::uint8_t* first = a->GetPlane().Data;
    return std::inner_product(first, first + a->GetDataSize(), b->GetPlane().Data, 0, std::plus(), std::not_equal_to());
}

SettingsEffectSegmentation FromMarks()
{
    SettingsEffectSegmentation settings;
    settings.SetAlgorithm(SettingsEffectSegmentation::Algorithm::Marks);
    return settings;
}

TEST(Segmentation, FindsTheMarkedObjectToThePixel)
{
    // The larger picture is cut on a reduced copy.
    for (const Disc disc : {Disc{80}, Disc{800}}) {
        const FramePtr picture = disc.Draw(PixFmt::Rgb, kRed, kBlue);
        // A patch in the object's colour but apart from the disc. It stays black in the expected
        // mask, so colour alone must not decide.
        picture->Fill(kRed, {5, 15, 5, 15});
        const FramePtr marks = MakeMask(disc.Width, disc.Height);
        const FramePtr expected = disc.Draw(PixFmt::Gray, Color::Gray(89), Color::Black());
        // The strokes go into the expected mask too, because the marks are kept in the result by
        // default.
        for (const FramePtr& mask : {marks, expected}) {
            mask->Fill(Color::Gray(90), {disc.Width / 2 - 9, disc.Width / 2 + 9, disc.Height / 2, disc.Height / 2 + 1});
            mask->Fill(Color::Gray(91), {20, 21, 20, 60});
        }
        EXPECT_LE(CountDifferences(Apply(FromMarks(), picture, marks), expected), disc.Height / 20);
    }
}

TEST(Segmentation, SurvivesAMissingKindOfMark)
{
    const Disc disc{80};
    const FramePtr picture = disc.Draw(PixFmt::Bgra, kRed, kBlue);
    const FramePtr groundOnly = MakeMask(100, 80, {0, 9, 0, 9}, 91);
    EXPECT_TRUE(SameFrame(Apply(FromMarks(), picture, groundOnly), groundOnly));

    SettingsEffectSegmentation settings = FromMarks();
    // Without the kept marks the stroke of 90 has to come back as 89, like the rest of the disc.
    settings.SetKeepSelection(false);
    EXPECT_TRUE(SameFrame(Apply(settings, picture, MakeMask(100, 80, {45, 55, 40, 42}, 90)),
                          disc.Draw(PixFmt::Gray, Color::Gray(89), Color::Black())));
    for (const std::uint8_t mark : {0, 90, 91})
        for (const std::uint32_t side : {1, 3}) {
            // The mask is one value throughout, so there is nothing to tell apart and it must come
            // back as it was.
            const FramePtr marks = MakeMask(side, side, {0, side, 0, side}, mark);
            EXPECT_TRUE(SameFrame(Apply(FromMarks(), NoiseFrame(PixFmt::Rgb, side, side), marks), marks));
        }
}

TEST(Segmentation, FindsACentredObjectByItselfAndAlwaysTheSame)
{
    const Disc disc{80};
    const SettingsEffectSegmentation automatic;
    EXPECT_TRUE(SameFrame(Apply(automatic, disc.Draw(PixFmt::Rgb, kRed, kBlue), MakeMask(100, 80)),
                          disc.Draw(PixFmt::Gray, Color::White(), Color::Black())));

    // Noise holds no object, however often it is asked.
    const FramePtr noise = NoiseFrame(PixFmt::Rgb, 30, 20);
    for (int run = 0; run < 2; ++run)
        EXPECT_TRUE(SameFrame(Apply(automatic, noise, MakeMask(30, 20)), MakeMask(30, 20))) << "run " << run;
}

TEST(Matting, FollowsABlurredRim)
{
    const Disc disc{80};
    const FramePtr picture = disc.Draw(PixFmt::Argb, kRed, kBlue, 8);
    // The band lies to one side of the rim, so the colours have to tell where the edge is.
    const FramePtr trimap = MakeFrame(PixFmt::Gray, 100, 80, [&](auto x, auto y) {
        return Color::Gray(disc.Depth(x, y) > 5 ? 255 : disc.Depth(x, y) < -15 ? 0 : 92);
    });
    // Matting takes the trimap first and the picture second. The wanted opacity follows the same
    // rim of 8 pixels, so at depth 2 it is 0.75 of 255, or 191.
    EXPECT_TRUE(SameColors(Apply(SettingsEffectMatting(), trimap, picture),
                           disc.Draw(PixFmt::Gray, Color::White(), Color::Black(), 8), 16));

    // A trimap that is undecided everywhere gives no frame at all, whereas an undecided patch in
    // sure ground, as below, gives an empty mask.
    EXPECT_EQ(Apply(SettingsEffectMatting(), MakeMask(100, 80, trimap->GetRect(), 92), picture), nullptr);
    EXPECT_TRUE(
        SameFrame(Apply(SettingsEffectMatting(), MakeMask(100, 80, {9, 20, 9, 20}, 92), picture), MakeMask(100, 80)));
    EXPECT_NE(RefusalOf(SettingsEffectMatting(), MakeMask(10, 8), picture), "");
}

TEST(RemoveBackground, CutsOutWhatTheMaskShowsAndTellsWhereItWas)
{
    const FramePtr picture = DataVideoFF::Create(PixFmt::Rgba, {40, 20}, {200, 0, 0, 102});
    const FramePtr mask = MakeMask(40, 20, {5, 15, 10, 14}, 200);
    SettingsEffectRemoveBackground settings;
    // Grows the masked area by 2 on each side, from 5..15 by 10..14 to 3..17 by 8..16, hence the
    // cut of 14 by 8. Its alpha is 102 * 200 / 255 = 80.
    settings.SetMorph(2);
    settings.SetAdaptValue(100);
    const auto effect = MakeEffect<IVarInputEffectVideo>(EffectInputs::Variable, settings);
    EXPECT_TRUE(SameColors(effect->Process({picture, mask, nullptr}),
                           DataVideoFF::Create(PixFmt::Rgba, {14, 8}, {200, 0, 0, 80})));
    const auto& found = dynamic_cast<const SettingsEffectRemoveBackground&>(effect->GetSettings());
    // The run stores the centre of the cut as a share of the picture: (3 + 17) / 2 / 40 = 0.25
    // across and (8 + 16) / 2 / 20 = 0.6 down.
    EXPECT_EQ(found.GetPositionX(), 0.25);
    EXPECT_EQ(found.GetPositionY(), 0.6);

    const FramePtr background = DataVideoFF::Create(PixFmt::Rgb, {3, 3}, {0, 0, 100});
    // Here the background's colour enters by half, 200 and 0 giving 100 in red, 0 and 100 giving
    // 50 in blue, while alpha stays 80.
    EXPECT_EQ(effect->Process({picture, mask, background})->GetPixel(0, 0), Color(100, 0, 50, 80));
    EXPECT_EQ(effect->Process({picture, MakeMask(40, 20)})->GetPixel(9, 9).Alpha, 0);
    EXPECT_THROW(effect->Process({picture}), EffectException);

    settings.SetSmooth(4);
    effect->SetSettings(settings);
    const FramePtr feathered = effect->Process({picture, mask});
    // Feathering needs room beyond the 14 columns, and the fade must be almost complete at the
    // border, or the cut would show a hard edge.
    EXPECT_GT(feathered->GetWidth(), 14U);
    EXPECT_LT(feathered->GetPixel(feathered->GetWidth() - 1, feathered->GetHeight() / 2).Alpha, 5);
}

TEST(Inpaint, ContinuesTheTextureAndKeepsAllElse)
{
    const FramePtr stripes = MakeFrame(PixFmt::Argb, 120, 90, [](auto x, auto y) {
        Color color = y / 8 % 2 == 0 ? kRed : kBlue;
        // Alpha differs from column to column, and the hole below keeps the right one. A fill that
        // also copied alpha from another column would fail the comparison.
        color.Alpha = 255 - x;
        return color;
    });
    // The first hole lies inside and crosses the stripe borders at rows 32, 40 and 48; the second
    // touches the left edge, so it has surroundings on three sides only.
    for (const CropInfo& hole : {CropInfo{50, 66, 30, 50}, CropInfo{0, 9, 41, 52}}) {
        const FramePtr spoiled = MakeFrame(PixFmt::Argb, 120, 90, [&](auto x, auto y) {
            const bool inHole = x >= hole.Left && x < hole.Right && y >= hole.Top && y < hole.Bottom;
            return inHole ? Color(0, 255, 0, 255 - x) : stripes->GetPixel(x, y);
        });
        EXPECT_TRUE(SameFrame(Apply(SettingsEffectInpaint(), spoiled, MakeMask(120, 90, hole, 90)), stripes)) << hole;
    }
}

TEST(Inpaint, CopesWithLittleOrNothingToWorkFrom)
{
    const FramePtr tiny = DataVideoFF::Create(PixFmt::Rgb, {4, 4}, kRed);
    EXPECT_EQ(Apply(SettingsEffectInpaint(), tiny, MakeMask(4, 4)), tiny);
    EXPECT_THAT(RefusalOf(SettingsEffectInpaint(), tiny, MakeMask(4, 4, {0, 4, 0, 4})), testing::HasSubstr("nothing"));

    // Too small for a patch, and with a mask of another size.
    const FramePtr spoiled = tiny->Copy(CopyMode::Deep);
    spoiled->Fill(kBlue, {1, 2, 1, 2});
    // Scaled from 8 by 8 to 4 by 4, the masked square 2..4 falls on the one blue pixel at (1, 1).
    EXPECT_TRUE(SameColors(Apply(SettingsEffectInpaint(), spoiled, MakeMask(8, 8, {2, 4, 2, 4})), tiny, 3));
}

TEST(EdgeRemove, FadesALineUnderTheMaskNearTheSegmentOnly)
{
    const FramePtr source =
        MakeFrame(PixFmt::Rgb, 80, 40, [](auto, auto y) { return Color::Gray(y == 20 ? 100 : 200); });
    const FramePtr before = source->Copy(CopyMode::Deep);
    const FramePtr target = source->Copy(CopyMode::Deep);
    const FramePtr mask = MakeMask(80, 40, {15, 80, 0, 40}, 90);
    mask->Fill(Color::Gray(45), {20, 21, 0, 40});
    SettingsEffectEdgeRemove settings;
    settings.SetPoints({{30, 20}, {20, 20}});
    settings.SetMaxValue(90);
    const auto effect = MakeEffect<IVarInputEffectVideo>(EffectInputs::Variable, settings);
    // The second round gets the target already changed. The same values must come out, so the
    // fading starts from the source and does not add up.
    for (int overlap = 0; overlap < 2; ++overlap) {
        EXPECT_EQ(effect->Process({source, mask, target}), target);
        // Where the mask reaches the maximum of 90, the line goes 80% of the way from 100 to 200;
        // at x = 20 the mask is 45, so it goes 40%. Column 14 is unmasked, and column 41 is masked
        // but 11 pixels from the segment's end at 30.
        for (const auto& [x, value] : {std::pair{14, 100}, {15, 180}, {20, 140}, {40, 180}, {41, 100}})
            EXPECT_NEAR(target->GetPixel(x, 20).Red, value, 1) << x;
    }
    EXPECT_TRUE(SameFrame(source, before));
    EXPECT_THROW(effect->Process({source, mask}), EffectException);
}

} // namespace
} // namespace Dravik::Proc
