/*
 * Checks the effects that make, trace or reshape masks, on small frames whose right answer can be
 * worked out by hand or by a slow direct method. Where an effect reports more than a picture, such
 * as contours or the filled area, the test builds it with MakeEffect and reads the result from the
 * effect's own settings after Process. Elsewhere RunEffect or Apply gives the frame to compare.
 * Boxes are written as left, right, top, bottom, with right and bottom just outside the box.
 */
#include "effects/EffectChecks.h"

#include <Dravik/Proc/Settings/Selection.h>

namespace Dravik::Proc {
namespace {

using namespace Test;
using Operation = SettingsEffectMorphology::Operation;

// The contours end up in the settings held by the effect, not in the object passed in, so they can
// be read only after Process. The cast to a reference throws if the effect holds settings of
// another type.
Contours ContoursOf(FramePtr mask, std::vector<std::uint8_t> values = {})
{
    const auto effect =
        MakeEffect<IOneInputEffectVideo>(EffectInputs::One, SettingsEffectFindContours(std::move(values)));
    effect->Process(mask);
    return dynamic_cast<const SettingsEffectFindContours&>(effect->GetSettings()).GetContours();
}

/// Twice the area; negative for a contour that runs clockwise on screen.
int SignedArea(const Contour& contour)
{
    // Adds a trapezoid for each edge, beginning with the one that closes the contour, so the
    // contour must not be empty. The square (0,0), (0,60), (60,60), (60,0) runs anticlockwise on
    // screen and gives 60 * 120 = 7200, twice its area of 3600.
    int sum = 0;
    auto previous = contour.back();
    for (const auto& point : contour) {
        sum += (point.X - previous.X) * (point.Y + previous.Y);
        previous = point;
    }
    return sum;
}

TEST(Contours, PaintedBackGiveTheRegionsHolesAndIslands)
{
    // Noise of some density has every arrangement of holes, islands and corners that touch.
    for (const int density : {90, 128, 170}) {
        const FramePtr noise = NoiseFrame(PixFmt::Rgb, 60, 40, density);
        // Each noise pixel becomes a block of 2 x 2, and a higher density turns more of them
        // white.
        const FramePtr mask = MakeFrame(PixFmt::Gray, 120, 80, [&](auto x, auto y) {
            return noise->GetPixel(x / 2, y / 2).Red < density ? Color::White() : Color::Black();
        });
        const FramePtr painted = MakeMask(120, 80);
        // Painting follows the order of the list, so a contour has to come before those inside it:
        // the region in white, its hole in black over it, then an island in the hole in white
        // again.
        for (const Contour& contour : ContoursOf(mask)) {
            const Color color = SignedArea(contour) < 0 ? Color::Black() : Color::White();
            std::ignore = RunEffect(SettingsEffectDrawContours(contour, color), painted);
        }
        EXPECT_TRUE(SameFrame(painted, mask));
    }
}

TEST(Contours, FollowTheListedValuesOnly)
{
    // The first two boxes share an edge and merge into columns 1 to 5 and rows 2 to 5, whose
    // corner pixels are the expected points. The third touches them at column 6, but 91 is not
    // listed, so it must not widen the contour.
    const FramePtr mask = MakeMask(9, 9, {1, 4, 2, 6}, 89);
    mask->Fill(Color::Gray(90), {4, 6, 2, 6});
    mask->Fill(Color::Gray(91), {6, 9, 0, 9});
    EXPECT_EQ(ContoursOf(mask, {89, 90}), (Contours{{{1, 2}, {1, 5}, {5, 5}, {5, 2}}}));
    EXPECT_EQ(ContoursOf(mask, {7}), Contours());
}

TEST(Contours, AreDrawnHardOrSoftFromAnyPoints)
{
    SettingsEffectDrawContours slope({{0, 0}, {19, 7}, {0, 7}}, Color::White());
    // Counts the bytes between black and white, which a hard edge must not leave.
    const auto greysOf = [](const FramePtr& mask) {
        return mask->GetDataSize() - CountBytes(mask, 0) - CountBytes(mask, 255);
    };
    EXPECT_EQ(greysOf(RunEffect(slope, MakeMask(20, 8))), 0U);
    slope.SetLineType(SettingsEffectDrawContours::LineType::Antialiased);
    EXPECT_GT(greysOf(RunEffect(slope, MakeMask(20, 8))), 10U);

    // The sides are 2^32 - 1 long, more than a 32-bit int can hold, so plain int differences would
    // overflow. The whole frame lies inside and has to come out red.
    const Contour huge{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    EXPECT_TRUE(SameFrame(RunEffect(SettingsEffectDrawContours(huge, kRed), NoiseFrame(PixFmt::Abgr, 5, 5)),
                          DataVideoFF::Create(PixFmt::Abgr, {5, 5}, kRed)));
}

TEST(SmoothContour, RoundsCornersButHoldsOnToTheFrameEdge)
{
    // The corner (60,60) is the one that touches no edge of the frame.
    const Contour square{{0, 0}, {0, 60}, {60, 60}, {60, 0}};
    const Conf::FrameInfo frame{100, 100};
    EXPECT_EQ(SmoothContour(square, frame, 0, true), square);

    const Contour gentle = SmoothContour(square, frame, 3, true);
    const Contour strongest = SmoothContour(square, frame, UINT32_MAX, true);
    // Rounding cuts the free corner, so the area shrinks as the strength grows, yet the greatest
    // strength must still leave more than 5760 of the 7200.
    EXPECT_LT(SignedArea(gentle), SignedArea(square));
    EXPECT_LT(SignedArea(strongest), SignedArea(gentle));
    EXPECT_GT(SignedArea(strongest), SignedArea(square) * 0.8);
    EXPECT_THAT(gentle, testing::IsSupersetOf(Contour{{0, 0}, {60, 30}}));
    EXPECT_THAT(gentle, testing::Not(testing::Contains(square[2])));

    const Contour open = SmoothContour({{10, 10}, {10, 60}, {60, 60}}, frame, 5, false);
    EXPECT_EQ((Contour{open.front(), open.back()}), (Contour{{10, 10}, {60, 60}}));
}

TEST(FloodFill, FindsItsWayAndDrawsInPlace)
{
    // With four neighbours the fill winds from the left column to the dead end at (4,1) and covers
    // 10 cells. The other 7 dark cells meet it only at the corner between (4,1) and (5,2), so
    // eight neighbours reach all 17.
    const FramePtr maze = DrawnMask({".#...#.", ".#.#.#.", "...##..", "####..."});
    SettingsEffectFloodFill settings;
    settings.SetMaskOnly(true);
    EXPECT_TRUE(SameFrame(Apply(settings, maze), DrawnMask({"#.###..", "#.#.#..", "###....", "......."})));
    settings.SetConnectivity(SettingsEffectFloodFill::Connectivity::Eight);
    EXPECT_EQ(CountBytes(Apply(settings, maze), 255), CountBytes(maze, 0));
    // A seed outside the frame selects nothing.
    settings.SetX(-1);
    EXPECT_TRUE(SameFrame(Apply(settings, maze), MakeMask(7, 4)));

    // Without the mask-only setting the fill goes into the maze itself, so this step has to come
    // last.
    std::ignore = RunEffect(SettingsEffectFloodFill(), maze);
    EXPECT_TRUE(SameFrame(maze, DrawnMask({"######.", "######.", "#####..", "####..."})));
}

TEST(FloodFill, MeasuresToleranceFromTheSeed)
{
    // The seed at x = 10 has green 20, so 16 to 31 is accepted, which is x = 8 to 15. Green rises
    // by 2 per pixel, so measuring from the neighbour would fill the whole frame. Alpha rises by 8
    // and would end the fill at x = 11 if it were compared.
    FramePtr frame = MakeFrame(PixFmt::Argb, 30, 2, [](auto x, auto) { return Color(9, 2 * x, 9, 8 * x); });
    SettingsEffectFloodFill settings;
    settings.SetMaskOnly(true);
    settings.SetX(10);
    settings.SetDiffLower(4);
    settings.SetDiffUpper(11);
    const auto effect = MakeEffect<IOneInputEffectVideo>(EffectInputs::One, settings);
    effect->Process(frame);
    EXPECT_TRUE(SameFrame(frame, MakeMask(30, 2, {8, 16, 0, 2})));
    EXPECT_EQ(dynamic_cast<const SettingsEffectFloodFill&>(effect->GetSettings()).GetFilledRect(),
              (CropInfo{8, 16, 0, 2}));
}

FramePtr Extremes(const FramePtr& mask, std::int64_t radius, bool lightest)
{
    return MakeFrame(PixFmt::Gray, mask->GetWidth(), mask->GetHeight(), [&](auto x, auto y) {
        // The window always holds the pixel itself, so the list of values is never empty, as max
        // and min require. It must stay within the frame because the rows are read without another
        // check.
        const CropInfo window = CropInfo{x, x + 1, y, y + 1}.Grown(radius, mask->GetFrameInfo());
        std::vector<std::uint8_t> values;
        for (std::uint32_t row = window.Top; row < window.Bottom; ++row)
            values.insert(values.end(), mask->GetPlane().Row(row) + window.Left,
                          mask->GetPlane().Row(row) + window.Right);
        return Color::Gray(lightest ? std::ranges::max(values) : std::ranges::min(values));
    });
}

TEST(Morphology, EqualsTheExtremesOfEachSquare)
{
    const FramePtr mask = NoiseView(PixFmt::Gray, 37, 13);
    // Radius 15 spans all 13 rows from any pixel but not all 37 columns, while INT32_MAX takes in
    // the whole frame.
    for (const int radius : {0, 1, 3, 5, 15, INT32_MAX}) {
        SCOPED_TRACE(radius);
        const FramePtr eroded = Extremes(mask, radius, false);
        const FramePtr dilated = Extremes(mask, radius, true);
        const auto run = [&](Operation operation) { return Apply(SettingsEffectMorphology(operation, radius), mask); };
        // This compares pointers, not pixels: None has to hand back the very same frame.
        EXPECT_EQ(run(Operation::None), mask);
        EXPECT_TRUE(SameFrame(run(Operation::Erode), eroded));
        EXPECT_TRUE(SameFrame(run(Operation::Dilate), dilated));
        // Opening erodes and then dilates, and closing does the reverse, so the second pass starts
        // from the result of the first.
        EXPECT_TRUE(SameFrame(run(Operation::Open), Extremes(eroded, radius, true)));
        EXPECT_TRUE(SameFrame(run(Operation::Close), Extremes(dilated, radius, false)));
    }
}

TEST(ShapeMask, DrawsHardShapes)
{
    const FramePtr frame = NoiseFrame(PixFmt::Rgb, 100, 100);
    SettingsEffectShapeMask shape;
    shape.SetThreshold(0);
    // The centre is at (40, 50) and the half axes are 30 and 10, which gives the ellipse its area
    // and the rectangle its box from 10 to 70 and 40 to 60.
    shape.SetX(0.4);
    shape.SetWidth(0.6);
    shape.SetHeight(0.2);
    shape.SetForeground(90);
    EXPECT_NEAR(CountBytes(Apply(shape, frame), 90), 3.1416 * 30 * 10, 10);
    shape.SetShape(SettingsEffectShapeMask::Shape::Rectangle);
    EXPECT_TRUE(SameFrame(Apply(shape, frame), MakeMask(100, 100, {10, 70, 40, 60}, 90)));
    shape.SetShape(SettingsEffectShapeMask::Shape::Band);
    EXPECT_TRUE(SameFrame(Apply(shape, frame), MakeMask(100, 100, {0, 100, 40, 60}, 90)));
    // The pixel (80, 90) lies 40 to the right of the centre and 40 below it, so the band has to
    // turn clockwise on screen to cover it.
    shape.SetRotationAngle(45);
    EXPECT_EQ(Apply(shape, frame)->GetPixel(80, 90), Color::Gray(90));
    shape.SetHeight(0);
    EXPECT_EQ(CountBytes(Apply(shape, MakeMask(7, 4)), 90), 0U);
}

TEST(ShapeMask, PlacesTheSoftEdgeAndTilts)
{
    using Mode = SettingsEffectShapeMask::ThresholdMode;
    // Pixel i lies i / 4 radii from the centre.
    SettingsEffectShapeMask shape;
    // The centre falls on the middle of pixel 0, at half a pixel of 9, and the radius is 4 pixels.
    shape.SetX(1.0 / 18);
    shape.SetWidth(8.0 / 9);
    shape.SetBackground(55);
    const auto profile = [&](Mode mode) {
        shape.SetThresholdMode(mode);
        const FramePtr mask = Apply(shape, MakeMask(9, 1));
        return std::vector<int>(mask->GetPlane().Data, mask->GetPlane().Data + 9);
    };
    // The edge fades over half a radius, from 0.5 to 1 inside and from 1 to 1.5 outside. Its
    // middle pixel is the mean of 255 and 55, which is 155.
    EXPECT_EQ(profile(Mode::Inside), (std::vector{255, 255, 255, 155, 55, 55, 55, 55, 55}));
    EXPECT_EQ(profile(Mode::Outside), (std::vector{255, 255, 255, 255, 255, 155, 55, 55, 55}));
    shape.SetForegroundTilt(0.2);
    shape.SetBackgroundTilt(0.4);
    // The tilts take 10 per pixel off the foreground and 20 off the background. At the outline,
    // pixel 4, they have come to 215 and 135, and the centred edge mixes them evenly to 175.
    EXPECT_EQ(profile(Mode::Centered), (std::vector{255, 245, 235, 225, 175, 115, 95, 75, 55}));
}

} // namespace
} // namespace Dravik::Proc
