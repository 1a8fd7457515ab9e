/*
 * Traces masks into contours, paints those back into an empty mask and compares the pixels, so
 * that shifting, smoothing, cutting and caching can be judged by what ends up selected. The
 * fixture is itself the source that the contour objects call for picture, marks and frame size, so
 * a test steers them by assigning its fields before the next request. The last tests need no
 * fixture: they fill polygons and lassos directly and check both the pixels and the rectangle
 * reported.
 */
#include "Fixtures.h"

#include "CoreUtil/MaskContours.h"
#include "CoreUtil/PolygonMask.h"

#include <Lumetra/PaintContours.h>
#include <Lumetra/Shapes.h>

#include <thread>

namespace Dravik::Lumetra::CoreUtil {
namespace {

using namespace Test;
using Proc::Color;
using Proc::CropInfo;
using Proc::FramePtr;
using Point = Proc::Geometry::Point<int>;

// Left, right, top, bottom, with right and bottom exclusive: columns 10 to 29 and rows 5 to 24,
// which is 20x20 pixels.
constexpr CropInfo kRegion{10, 30, 5, 25};

/// Stands in for the editing object, with a 100x50 picture.
class ContoursTest : public testing::Test, public IContourSource
{
protected:
    Conf::FrameInfo GetVideoInfo(std::uint32_t) const override { return picture->GetFrameInfo(); }
    FramePtr GetMaskVideo(std::uint32_t) const override { return marks; }
    FramePtr ComposeRegion(const FramePtr& mask, const CropInfo&) override { return mask; }

    // The margins are distances from each edge, not coordinates. The source may hand back the
    // picture cut to them or whole, and callers must cope with both, so the flag lets a test try
    // each.
    FramePtr GetVideoFull(const CropInfo& margins) override
    {
        return cutsMargins ? picture->View({margins.Left, 100 - margins.Right, margins.Top, 50 - margins.Bottom})
                           : picture;
    }

    // SetMask needs the rectangle that bounds the non-zero pixels besides the mask itself. The 255
    // is the mask value that gets outlined; pixels of another value yield no contour.
    Ptr<IMaskContours> Outline(const FramePtr& mask)
    {
        auto contours = MaskContours::Create(*this, mask, {255});
        contours->SetMask(mask, Proc::FindNonZeroRect(*mask));
        return contours;
    }

    static FramePtr Painted(const IMaskContours::Contours& contours)
    {
        FramePtr frame = MakeMask(100, 50);
        PaintContours(contours, frame, false);
        return frame;
    }

    FramePtr picture = NoiseFrame(PixFmt::Rgb, 100, 50);
    FramePtr marks;
    bool cutsMargins = false;
};

TEST_F(ContoursTest, ARingPaintedBackKeepsItsHoleAndWhatLiesInIt)
{
    // The ring is every pixel whose squared distance from (50, 25) lies strictly between 100 and
    // 400, so its hole has radius 10.
    const FramePtr ring = MakeFrame(PixFmt::Gray, 100, 50, [](int x, int y) {
        const int distance = (x - 50) * (x - 50) + (y - 25) * (y - 25);
        return distance > 10 * 10 && distance < 20 * 20 ? Color::White() : Color::Black();
    });
    // A 4x4 island inside the hole, clear of the centre pixel that is read below.
    ring->Fill(Color::White(), {53, 57, 23, 27});
    const FramePtr withSpeck = ring->Copy(Proc::CopyMode::Deep);
    // A selection of one pixel. The expected frame is the ring without it, so so small a speck
    // must not come back from the outline. The deep copy keeps the speck out of that expected
    // frame.
    withSpeck->Fill(Color::White(), {2, 3, 2, 3});
    const auto outline = Outline(withSpeck);

    EXPECT_TRUE(SameFrame(Painted(outline->GetContours(0, 0, 0)), ring));
    const FramePtr smoothed = Painted(outline->GetContours(3, 0, 0));
    // Smoothing must not close the hole: the centre stays empty, and (65, 25), midway through the
    // band, stays selected.
    EXPECT_EQ(smoothed->GetPixel(50, 25), Color::Black());
    EXPECT_EQ(smoothed->GetPixel(65, 25), Color::White());
}

TEST_F(ContoursTest, SmoothingKeepsToTheUsersMarks)
{
    constexpr std::uint8_t kInside = 90;
    constexpr std::uint8_t kOutside = 91;
    constexpr int kLevel = 100;
    const FramePtr square = MakeMask(100, 50, kRegion);
    const FramePtr rounded = Painted(Outline(square)->GetContours(kLevel, kInside, kOutside));
    // Without marks, this level rounds the corner away. The comparisons below would prove nothing
    // if it did not.
    ASSERT_EQ(rounded->GetPixel(10, 5), Color::Black());

    marks = MakeMask(100, 50, kRegion, kInside);
    // Drawn over the right half of the inside marks. The result must then be exactly the left half
    // with sharp corners: marked pixels override the smoothing in both directions.
    marks->Fill(Color::Gray(kOutside), {20, 30, 5, 25});
    EXPECT_TRUE(SameFrame(Painted(Outline(square)->GetContours(kLevel, kInside, kOutside)),
                          MakeMask(100, 50, {10, 20, 5, 25})));
    // The same value for inside and outside switches the marks off, so the plain rounded shape
    // returns.
    EXPECT_TRUE(SameFrame(Painted(Outline(square)->GetContours(kLevel, kInside, kInside)), rounded));

    // Marks left from a smaller picture are not read beyond their end.
    marks = MakeMask(3, 3, {0, 3, 0, 3}, kInside);
    EXPECT_TRUE(SameFrame(Painted(Outline(square)->GetContours(kLevel, kInside, kOutside)), rounded));
}

TEST_F(ContoursTest, SmoothedContoursAreThoseOfAFreshObjectAfterEveryChange)
{
    constexpr std::uint8_t kInside = 90;
    constexpr std::uint8_t kOutside = 91;
    const FramePtr square = MakeMask(100, 50, kRegion);
    const auto outline = Outline(square);
    // A new object carries nothing over from earlier requests, so a difference from it reveals
    // state that the long-lived outline failed to renew.
    const auto fresh = [&](std::uint32_t level, std::uint8_t inside) {
        return Painted(Outline(square)->GetContours(static_cast<int>(level), inside, kOutside));
    };

    // Each request sees marks that were added after the one before, and some ask for the last level again.
    marks = MakeMask(100, 50);
    std::uint32_t round = 0;
    for (const std::uint32_t level : {2U, 2U, 4U, 8U, 8U, 16U}) {
        ++round;
        // A new frame each round, so that the marks handed out for the last request stay
        // unchanged.
        marks = marks->Copy(Proc::CopyMode::Deep);
        marks->Fill(Color::Gray(kOutside), {10, 10 + 2 * round, 5, 25});
        // Drawn second, so inside wins where the two overlap. In round 6 outside covers columns 10
        // to 21 and inside columns 18 to 29 of rows 5 to 16, which leaves columns 18 to 21 of
        // those rows inside.
        marks->Fill(Color::Gray(kInside), {30 - 2 * round, 30, 5, 5 + 2 * round});
        const int asked = static_cast<int>(level);
        EXPECT_TRUE(SameFrame(Painted(outline->GetContours(asked, kInside, kOutside)), fresh(level, kInside)))
            << "level " << level;
        EXPECT_TRUE(SameFrame(Painted(outline->GetContours(asked, kOutside, kOutside)), fresh(level, kOutside)))
            << "level " << level << " without marks";
    }
}

TEST_F(ContoursTest, ShiftMovesOutlineAndRegionAndClipsAtTheEdge)
{
    const FramePtr mask = MakeMask(100, 50, kRegion);
    const auto outline = Outline(mask);
    // The region ends at column 30 of 100 and starts at row 5, so it can move at most 70 right and
    // 5 up before it leaves the picture.
    EXPECT_EQ(outline->ClampShift({1000, -1000}), (Point{70, -5}));

    outline->Shift({-15, 30});
    // Columns 10 to 29 move to -5 to 14 and rows 5 to 24 to 35 to 54; the picture's edges cut that
    // to 15x15 pixels.
    EXPECT_TRUE(SameFrame(Painted(outline->GetContours(0, 0, 0)), MakeMask(100, 50, {0, 15, 35, 50})));
    EXPECT_TRUE(SameFrame(outline->GetMaskedFrame(), MakeMask(15, 15, {0, 15, 0, 15})));
    EXPECT_TRUE(outline->Contains({14, 49}));
    // One step past the right, bottom and left edges, then the corner where the region lay before
    // the shift.
    for (const Point outside : {Point{15, 49}, Point{14, 50}, Point{-1, 40}, Point{10, 5}})
        EXPECT_FALSE(outline->Contains(outside));
    // The shift belongs to the outline; the caller's mask must not move.
    EXPECT_TRUE(SameFrame(mask, MakeMask(100, 50, kRegion)));

    // Adding such a shift to a coordinate can overflow an int, yet the region must simply end up
    // outside the picture.
    outline->Shift({INT32_MAX, INT32_MIN});
    EXPECT_FALSE(outline->HasVisiblePixels());
}

TEST_F(ContoursTest, OnlySelectedPixelsThatAreNotFaintCountAsVisible)
{
    const FramePtr mask = MakeMask(100, 50, kRegion);
    // Takes a 2x2 corner out of the selection. The picture is later opaque white there, which must
    // not count as visible.
    mask->Fill(Color::Black(), {10, 12, 5, 7});
    EXPECT_TRUE(Outline(mask)->HasVisiblePixels());

    for (const bool cut : {false, true}) {
        cutsMargins = cut;
        picture = Proc::DataVideoFF::Create(PixFmt::Argb, {100, 50}, Color::White());
        // Alpha 5 still counts as faint. A single pixel of alpha 6 in the last selected corner,
        // (29, 24), is enough to turn the answer, although its colour is darker.
        picture->Fill({9, 9, 9, 5}, kRegion);
        picture->Fill(Color::White(), {10, 12, 5, 7});
        EXPECT_FALSE(Outline(mask)->HasVisiblePixels());
        picture->Fill({0, 0, 0, 6}, {29, 30, 24, 25});
        EXPECT_TRUE(Outline(mask)->HasVisiblePixels());
    }
}

TEST_F(ContoursTest, CutMakesTheSelectionTransparentInACopy)
{
    const FramePtr mask = MakeMask(100, 50, kRegion);
    for (const PixFmt format : {PixFmt::Rgb, PixFmt::Argb}) {
        const FramePtr source = NoiseFrame(format, 100, 50);
        const FramePtr expected = MakeFrame(PixFmt::Bgra, 100, 50, [&](auto x, auto y) {
            Color color = source->GetPixel(x, y);
            // Alpha alone changes; the colour channels keep their values even under the selection.
            color.Alpha = mask->GetPixel(x, y) == Color::White() ? 0 : color.Alpha;
            return color;
        });
        EXPECT_TRUE(SameColors(Outline(mask)->Cut(source), expected));
        EXPECT_TRUE(SameFrame(source, NoiseFrame(format, 100, 50)));
    }
    // The picture must have the size of the mask: 99 columns against 100 is refused.
    EXPECT_THROW(Outline(mask)->Cut(NoiseFrame(PixFmt::Rgb, 99, 50)), LumetraException);
}

TEST_F(ContoursTest, WithoutAMaskThereIsNothingToOutlineOrCut)
{
    // An object without a mask is valid. Shifting it does nothing and queries come back empty or
    // false, but the calls that must deliver pixels throw.
    const auto outline = MaskContours::Create(*this, nullptr, {255});
    outline->Shift({1, 1});
    EXPECT_TRUE(outline->GetContours(2, 90, 91).empty());
    EXPECT_FALSE(outline->Contains({0, 0}) || outline->HasVisiblePixels());
    EXPECT_THROW(outline->Cut(picture), LumetraException);
    EXPECT_THROW(outline->GetMaskedFrame(), LumetraException);
}

TEST_F(ContoursTest, TheCacheServesTheSameRequestUntilThePictureChanges)
{
    MaskContoursCache cache(*this);
    const FramePtr mask = MakeMask(100, 50, kRegion);
    const auto first = cache.GetMaskContours(mask, {255});
    // This is another frame object over the same pixels, so the cache may not go by the address of
    // the frame object.
    EXPECT_EQ(cache.GetMaskContours(mask->Copy(Proc::CopyMode::View), {255}), first);

    cache.OnFrame(IDrawerEventHandler::DrawerEventFrame(ChangeCode::Undone));
    const auto second = cache.GetMaskContours(mask, {255});
    // The first result is still held here, so a new one cannot happen to reuse its address.
    EXPECT_NE(second, first);
    // The value is part of the request: the same mask asked for 90 must not be answered with the
    // contours found for 255.
    EXPECT_TRUE(cache.GetMaskContours(mask, {90})->GetContours(0, 0, 0).empty());
    EXPECT_EQ(cache.GetMaskContours(MakeMask(100, 50, kRegion, 90), {90})->GetContours(0, 0, 0).size(), 1U);
    EXPECT_TRUE(cache.GetMaskContours(nullptr, {90})->GetContours(0, 0, 0).empty());
}

TEST_F(ContoursTest, AWorkerMayEmptyTheCacheWhileTheHostReadsIt)
{
    MaskContoursCache cache(*this);
    const FramePtr mask = MakeMask(100, 50, kRegion);
    // Declared after the cache, so its destructor stops and joins the thread before the cache goes
    // away.
    const std::jthread worker([&](const std::stop_token& stop) {
        while (!stop.stop_requested())
            cache.OnFrame(IDrawerEventHandler::DrawerEventFrame(ChangeCode::StepAdded));
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(cache.GetMaskContours(mask, {255})->GetContours(0, 0, 0).size(), 1U);
}

TEST(PolygonMask, FillsWhatLiesInsideTheMask)
{
    // A vertex n stands for pixel n - 1 and both ends are filled: x from 3 to 8 paints columns 2
    // to 7. The lone point (20, 10) therefore paints the last pixel of the 20x10 mask.
    const std::pair<std::vector<Point>, CropInfo> cases[] = {
        {{{3, 2}, {8, 2}, {8, 6}, {3, 6}}, {2, 8, 1, 6}},
        {{{-5, -5}, {4, -5}, {4, 3}, {-5, 3}}, {0, 4, 0, 3}},
        {{{5, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {5, INT32_MAX}}, {4, 20, 0, 10}},
        {{{20, 10}}, {19, 20, 9, 10}},
        {{{30, 1}, {40, 1}, {40, 5}}, CropInfo::Empty()},
        {{}, CropInfo::Empty()},
        // Outlines that lie wholly outside: around the mask, and around one corner.
        {{{-5, -5}, {30, -5}, {30, 20}, {-5, 20}}, {0, 20, 0, 10}},
        {{{-5, -5}, {30, -5}, {30, -2}, {-2, -2}, {-2, 20}, {-5, 20}}, CropInfo::Empty()},
    };
    for (const auto& [polygon, expected] : cases) {
        const FramePtr mask = MakeMask(20, 10);
        EXPECT_EQ(CreatePolygonMask(mask, polygon, 128), expected);
        EXPECT_TRUE(SameFrame(mask, MakeMask(20, 10, expected, 128))) << expected;
    }
}

TEST(PolygonMask, FollowsSlantedEdgesAndRaisesOnlyLowerBytesWithinTheLimit)
{
    const FramePtr mask = MakeMask(10, 10, {0, 10, 0, 2}, 200);
    // The triangle covers x <= y. The limit removes column 0 and rows 8 and 9, and rows 0 and 1
    // already hold 200, which is more than 90, so the change spans columns 1 to 7 of rows 2 to 7.
    const CropInfo changed = CreatePolygonMask(mask, {{1, 1}, {10, 10}, {1, 10}}, 90, MakeMask(10, 10, {1, 10, 0, 8}));

    EXPECT_EQ(changed, (CropInfo{1, 8, 2, 8}));
    EXPECT_TRUE(SameFrame(mask, MakeFrame(PixFmt::Gray, 10, 10, [](auto x, auto y) {
                              return Color::Gray(y < 2 ? 200 : x >= 1 && x <= y && y < 8 ? 90 : 0);
                          })));
}

TEST(PaintLasso, AddsAndSubtractsInOrderAndReportsWhatItSpans)
{
    using LassoInfoDetails::Lasso;
    const auto box = [](int left, int right, bool subtracts) {
        return Lasso{{{left, 2}, {right, 2}, {right, 5}, {left, 5}}, subtracts};
    };
    const CropInfo whole{0, 20, 0, 10};
    // Columns 3 to 12 less 8 to 12 leave 3 to 7, but the reported span still includes what was
    // subtracted. When the first lasso subtracts, the selection starts out as the whole frame.
    const std::tuple<std::vector<Lasso>, CropInfo, CropInfo> cases[] = {
        {{box(3, 12, false), {}, box(8, 12, true)}, {3, 8, 2, 6}, {3, 13, 2, 6}},
        {{box(-9, 99, false)}, {0, 20, 2, 6}, {0, 20, 2, 6}},
        {{box(3, 8, true), box(3, 8, false)}, whole, whole},
        {{}, {}, CropInfo::Empty()},
    };
    for (const auto& [lassos, selected, spanned] : cases) {
        ShapeInfo shape = LassoInfo::Create(IToolsId::Value::NONE);
        shape->ToLassoInfo().Rendering.LassoItems = lassos;
        // Noise to begin with, so bytes that the painting fails to overwrite show up.
        FramePtr frame = NoiseFrame(PixFmt::Gray, 20, 10);
        CropInfo rect;
        PaintLasso(shape, frame, rect, false);
        EXPECT_TRUE(SameFrame(frame, MakeMask(20, 10, selected))) << selected;
        EXPECT_EQ(rect, spanned);
    }
}

} // namespace
} // namespace Dravik::Lumetra::CoreUtil
