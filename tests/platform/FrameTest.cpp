/*
 * Builds small frames of known content, changes them, and compares the result with a frame made
 * from scratch by MakeMask or MakeFrame. Rectangles are written left, right, top, bottom, with
 * right and bottom exclusive. Calls with impossible arguments must throw and leave the frame as it
 * was.
 */
#include "support/Frames.h"

#include <Dravik/Core/Exception.h>

#include <random>

namespace Dravik::Proc {
namespace {

using namespace Test;

TEST(Frame, ViewsWriteThroughAndDeepCopiesDoNot)
{
    const FramePtr frame = MakeMask(10, 8);
    frame->SetExtraPlane(0, MakeMask(10, 8, {2, 3, 1, 2}));
    const FramePtr view = frame->View({2, 6, 1, 4});
    const FramePtr copy = view->Copy(CopyMode::Deep);
    view->Fill(Color::Gray(90));

    EXPECT_TRUE(SameFrame(frame, MakeMask(10, 8, {2, 6, 1, 4}, 90)));
    EXPECT_TRUE(SameFrame(copy, MakeMask(4, 3)));
    EXPECT_TRUE(copy->GetPlane().IsContiguous());
    // The dot at 2, 1 of the frame's extra plane is at 0, 0 of a view that starts there.
    EXPECT_TRUE(SameFrame(copy->GetExtraPlane(0), MakeMask(4, 3, {0, 1, 0, 1})));
    EXPECT_EQ(frame->GetExtraPlane(0)->GetRect(), frame->GetRect());
}

TEST(Frame, FillsEveryFormatWhereItsDescriptionSays)
{
    const Color color(10, 20, 30, 40);
    for (const PixFmtDescription& format : PixFmtDescription::All()) {
        const FramePtr frame = DataVideoFF::Create(format.Format, {5, 4}, Color::White());
        // One row at the top and two columns at the right: of 5 columns, 3 and 4 are filled.
        frame->FillMargins(1, 0, 0, 2, color);
        const auto expected = [&](auto x, auto y) { return y < 1 || x >= 3 ? color : Color::White(); };
        EXPECT_TRUE(SameFrame(frame, MakeFrame(format.Format, 5, 4, expected))) << static_cast<int>(format.Format);
    }
    for (int value = 0; value < 256; ++value)
        EXPECT_EQ(Color::Gray(value).Luma(), value);
    EXPECT_EQ(color.rgba(), 0x281E140AU);
    EXPECT_EQ(color.argb(), 0x1E140A28U);
}

TEST(Frame, RefusesImpossibleSizesCropsAndPastes)
{
    // 2^16 by 2^16 pixels wrap to 0 in 32 bits, and so do the bytes of one row of 2^30 Bgra
    // pixels.
    for (const Conf::FrameInfo size :
         {Conf::FrameInfo{0, 1}, {UINT32_MAX, UINT32_MAX}, {1 << 16, 1 << 16}, {1 << 30, 1}})
        EXPECT_THROW(DataVideoFF::Create(PixFmt::Bgra, size), Exception);
    EXPECT_THROW(DataVideoFF::Create(PixFmt{7}, {1, 1}), Exception);

    const FramePtr frame = MakeMask(10, 8);
    EXPECT_THROW(frame->Crop(8, 0, 3, 1), Exception);
    // 2 + UINT32_MAX wraps to 1, so a check of the 32-bit sum would let this crop pass.
    EXPECT_THROW(frame->Crop(2, 0, UINT32_MAX, 1), Exception);
    EXPECT_THROW(frame->Crop(2, 2, 0, 1), Exception);
    EXPECT_THROW(CopyDataVideo(*MakeMask(2, 2), *frame, UINT32_MAX, 0), Exception);
    EXPECT_THROW(CopyDataVideo(*NoiseFrame(PixFmt::Rgb, 2, 2), *frame, 0, 0), Exception);
    EXPECT_THROW(frame->SetExtraPlane(0, MakeMask(2, 2)), Exception);
    EXPECT_TRUE(SameFrame(frame, MakeMask(10, 8)));
}

TEST(CropInfo, BoundingBoxesAgreeAndEmptyRectanglesAreNothing)
{
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        const FramePtr mask = MakeMask(9, 7);
        CropInfo expected = CropInfo::Empty();
        // Every fifth round draws no dot, so an empty mask must give Empty() too.
        for (int dots = round % 5; dots > 0; --dots) {
            const std::uint32_t x = random() % 9;
            const std::uint32_t y = random() % 7;
            mask->GetWritablePlane().Row(y)[x] = 1;
            expected.Apart(x, y);
        }
        EXPECT_EQ(FindNonZeroRect(*mask), expected);
    }

    CropInfo rect;
    rect.Apart(5, 6);
    // The other rectangle has no height, so it adds nothing for all its width of 100.
    rect.Align({0, 100, 3, 3});
    EXPECT_EQ(rect, (CropInfo{5, 6, 6, 7}));
}

} // namespace
} // namespace Dravik::Proc
