/*
 * Checks what blenders paint onto 4x4 frames by comparing the result with a picture built
 * separately from filled rectangles or computed pixels. A blender is made from an initializer,
 * whose mask type decides whether mask values act as weights for a colour or as indices into a
 * palette. Blend then takes the frame, the mask, a rectangle, an optional colour frame and the
 * offset of that colour frame. Inputs are reused across calls and threads, so several tests also
 * compare them with freshly built copies afterwards.
 */
#include <Lumetra/Blender/IBlender.h>

#include "support/Frames.h"

#include <Dravik/Core/CoreManager.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraBrush.h>

#include <future>

namespace Dravik::Lumetra::Blender {
namespace {

using namespace Test;
using Proc::Color;
using Proc::CropInfo;
using Proc::FramePtr;
using Initializer = IBlender::Initializer;

const Initializer kWhite(Initializer::MaskType::Frame, Color::White());
// Left, right, top and bottom, with right and bottom exclusive. The huge ends rely on being
// clipped to the frame and the mask.
constexpr CropInfo kEverywhere{0, UINT32_MAX, 0, UINT32_MAX};

Ptr<IBlender> MakeBlender(const Initializer& initializer)
{
    return IBlendersFactory::Create(Core::CoreManager::Instance().GetEffectFactory())->CreateBlender(initializer);
}

/// Black, with `color` in the rectangle.
FramePtr Picture(PixFmt format, const CropInfo& rect = {}, Color color = Color::White())
{
    // With the default empty rectangle the fill below paints nothing and the picture stays black.
    FramePtr frame = Proc::DataVideoFF::Create(format, {4, 4}, Color::Black());
    frame->Fill(color, rect);
    return frame;
}

FramePtr FullMask(std::uint8_t value = 255)
{
    return MakeMask(4, 4, {0, 4, 0, 4}, value);
}

TEST(Blenders, DrawOnlyTheRectangleAndChangeNoInput)
{
    const struct
    {
        Initializer Blender;
        Color Drawn;
    } cases[] = {{kWhite, Color::White()}, {Initializer(), Color::Black()}};

    for (const auto& c : cases) {
        for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgra, PixFmt::Bgrx}) {
            // The paper is the opposite of the drawn colour, so a pixel that was wrongly painted
            // or wrongly skipped shows up.
            const Color paper = c.Drawn == Color::White() ? Color::Black() : Color::White();
            const FramePtr frame = Picture(format, kEverywhere, paper);
            const FramePtr mask = FullMask();
            // The copy must be deep, because the Fill below would otherwise paint into the input
            // frame as well.
            const FramePtr expected = frame->Copy(Proc::CopyMode::Deep);
            expected->Fill(c.Drawn, {1, 3, 1, 3});

            EXPECT_TRUE(SameFrame(MakeBlender(c.Blender)->Blend(frame, mask, {1, 3, 1, 3}, nullptr, 0, 0), expected));
            EXPECT_TRUE(SameFrame(frame, Picture(format, kEverywhere, paper)));
            EXPECT_TRUE(SameFrame(mask, FullMask()));
        }
    }
}

TEST(Blenders, ClipToFrameAndMask)
{
    const FramePtr frame = Picture(PixFmt::Bgra, kEverywhere, Color::Gray(100));
    const Initializer black(Initializer::MaskType::Frame, Color::Black());
    for (const Initializer& initializer : {black, Initializer()}) {
        const auto blender = MakeBlender(initializer);
        const FramePtr expected = frame->Copy(Proc::CopyMode::Deep);
        // The mask is 2 wide and 9 high and the frame is 4 by 4, so only their overlap, columns 0
        // and 1 in rows 0 to 3, turns black.
        expected->Fill(Color::Black(), {0, 2, 0, 4});
        EXPECT_TRUE(
            SameFrame(blender->Blend(frame, MakeMask(2, 9, {0, 2, 0, 9}), kEverywhere, nullptr, 0, 0), expected));

        // Three rectangles with nothing to draw; the last one starts at column 4, just past the
        // right edge of the frame.
        for (const CropInfo& nothing : {CropInfo::Empty(), CropInfo{}, CropInfo{4, 9, 0, 4}}) {
            const FramePtr copy = blender->Blend(frame, FullMask(), nothing, nullptr, 0, 0);
            EXPECT_TRUE(SameFrame(copy, frame));
            // Even when nothing is drawn, the result has pixel memory of its own, so a caller may
            // write to it without touching the input.
            EXPECT_NE(copy->GetPlane().Data, frame->GetPlane().Data);
        }
    }
}

TEST(Blenders, RefuseWhatTheyCannotBlend)
{
    // An unknown mask type is refused when the blender is made, before any Blend.
    EXPECT_THROW(MakeBlender({static_cast<Initializer::MaskType>(2), Color::White()}), LumetraException);
    const FramePtr frame = Picture(PixFmt::Rgb);
    for (const Initializer& initializer : {kWhite, Initializer()}) {
        EXPECT_THROW(MakeBlender(initializer)->Blend(frame, nullptr, kEverywhere, nullptr, 0, 0), LumetraException);
        // Here the RGB frame itself is passed as the mask, and its format is refused just as a
        // null mask is.
        EXPECT_THROW(MakeBlender(initializer)->Blend(frame, frame, kEverywhere, nullptr, 0, 0), LumetraException);
    }
}

// White over black makes the pixel equal to the final weight. The mask value is first mapped onto
// Min..Max, then scaled by alpha and opacity with rounding. Mask 128 with range 50..200 gives 50 +
// 150 * 128 / 255 = 125; mask 0 with alpha 128 gives 50 * 128 / 255 = 25. Min may exceed Max,
// which inverts the mask.
TEST(FrameBlender, WeighsByRangeThenAlphaThenOpacity)
{
    const struct
    {
        std::uint8_t Alpha, Min, Max, Opacity, Mask, Expected;
    } cases[] = {
        {128, 0, 255, 255, 255, 128},  {128, 0, 255, 255, 1, 1},      {255, 50, 200, 255, 0, 50},
        {255, 50, 200, 255, 128, 125}, {255, 200, 50, 255, 128, 125}, {255, 200, 50, 255, 255, 50},
        {128, 50, 200, 255, 0, 25},    {255, 0, 255, 51, 255, 51},
    };
    for (const auto& c : cases) {
        const auto blender = MakeBlender(Initializer(Initializer::MaskType::Frame, {255, 255, 255, c.Alpha})
                                             .SetRangeMin(c.Min)
                                             .SetRangeMax(c.Max)
                                             .SetOpacity(c.Opacity));
        for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgra}) {
            const FramePtr mask = FullMask(c.Mask);
            const FramePtr result = blender->Blend(Picture(format), mask, kEverywhere, nullptr, 0, 0);
            EXPECT_EQ(result->GetPixel(3, 3), Color::Gray(c.Expected)) << "case " << &c - cases;
            EXPECT_TRUE(SameFrame(mask, FullMask(c.Mask)));
        }
    }
}

// The range 255..0 turns mask value 0 into full weight. Column 0 is set in the mask and stays
// black, while columns 1 to 3 become white although the rectangle is empty. An offset of 2, 2 that
// was honoured would leave the top and left pixels black.
TEST(FrameBlender, RangeIgnoresRectangleAndOffset)
{
    const auto inverting = MakeBlender(Initializer(kWhite).SetRangeMin(255).SetRangeMax(0));
    const FramePtr white = Picture(PixFmt::Rgb, kEverywhere);
    const FramePtr result =
        inverting->Blend(Picture(PixFmt::Rgb), MakeMask(4, 4, {0, 1, 0, 4}), CropInfo::Empty(), white, 2, 2);
    EXPECT_TRUE(SameFrame(result, Picture(PixFmt::Rgb, {1, 4, 0, 4})));
}

TEST(FrameBlender, DrawsTheColourFrameAtItsOffsetAndLeavesItAlone)
{
    for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgra}) {
        const FramePtr layer = NoiseFrame(format, 3, 3);
        const auto expected = MakeFrame(format, 4, 4, [&](std::uint32_t x, std::uint32_t y) {
            // At offset 2, -1 frame pixel (2, 0) takes layer pixel (0, 1). The 3x3 layer thus
            // reaches columns 2 and 3 and rows 0 and 1, and the rest stays black.
            Color color = x >= 2 && y < 2 ? layer->GetPixel(x - 2, y + 1) : Color::Black();
            color.Alpha = 255;
            return color;
        });

        const auto blender = MakeBlender(kWhite);
        EXPECT_TRUE(SameFrame(blender->Blend(Picture(format), FullMask(), kEverywhere, layer, 2, -1), expected));
        // The layer lies wholly outside the frame. Subtracting INT32_MIN from a column does not
        // fit in 32 signed bits, so the position has to be worked out without such an overflow.
        EXPECT_TRUE(
            SameFrame(blender->Blend(Picture(format), FullMask(), kEverywhere, layer, INT32_MIN, 9), Picture(format)));
        EXPECT_TRUE(SameFrame(layer, NoiseFrame(format, 3, 3)));
        EXPECT_FALSE(layer->GetExtraPlane(0));
    }
}

// Unlike an empty rectangle, a fully transparent colour returns the input pointer, so the result
// shares its pixels with the frame.
TEST(FrameBlender, TransparentColourGivesTheFrameItself)
{
    const FramePtr frame = Picture(PixFmt::Rgb);
    const auto blender = MakeBlender({Initializer::MaskType::Frame, Color::Transparent()});
    EXPECT_EQ(blender->Blend(frame, FullMask(), kEverywhere, nullptr, 0, 0), frame);
}

TEST(FrameBlender, ServesTwoThreadsAtOnce)
{
    // One blender and its inputs are used by both threads with different rectangles, so state kept
    // in the blender between calls would mix up the pictures.
    const auto blender = MakeBlender(kWhite);
    const FramePtr frame = Picture(PixFmt::Bgra);
    const FramePtr layer = Picture(PixFmt::Bgra, kEverywhere);
    const FramePtr mask = FullMask();
    const auto alwaysDraws = [&](const CropInfo& rect) {
        bool right = true;
        for (int i = 0; i < 500; ++i)
            right &= bool(SameFrame(blender->Blend(frame, mask, rect, layer, 0, 0), Picture(PixFmt::Bgra, rect)));
        return right;
    };
    // The async policy forces a second thread; the default one may defer the work until get() and
    // run the loops one after the other.
    auto other = std::async(std::launch::async, alwaysDraws, CropInfo{0, 1, 0, 1});
    EXPECT_TRUE(alwaysDraws({2, 4, 1, 4}));
    EXPECT_TRUE(other.get());
}

TEST(PaletteBlender, DrawsEachIndexInItsColour)
{
    // Column 0 holds the background index and is drawn as {90, 0, 0}. The columns with the
    // transparent index and with index 7 end up black.
    const FramePtr mask = MakeMask(4, 4, {0, 1, 0, 4}, ILumetraBrush::INDEX_SELECT_BACKGROUND);
    mask->Fill(Color::Gray(ILumetraBrush::INDEX_TRANSPARENT), {1, 2, 0, 4});
    mask->Fill(Color::Gray(7), {2, 3, 0, 4});
    const FramePtr result = MakeBlender({})->Blend(Picture(PixFmt::Rgb), mask, kEverywhere, nullptr, 0, 0);
    EXPECT_TRUE(SameFrame(result, Picture(PixFmt::Rgb, {0, 1, 0, 4}, {90, 0, 0})));
}

} // namespace
} // namespace Dravik::Lumetra::Blender
