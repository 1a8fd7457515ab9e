/*
 * Draws brush stamps and checks their bytes: a hard stamp holds the brush index inside its disc
 * and zero outside, a soft one fades towards its rim, and the index also picks the colour from the
 * palette. A brush made from settings rewrites its own stamp in place when the index changes,
 * while one made from a host's frame leaves that frame as it is.
 */
#include "CoreUtil/LumetraBrush.h"

#include "support/Frames.h"

#include <cmath>
#include <map>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using CoreUtil::LumetraBrush;

Ptr<ILumetraBrush> MakeBrush(std::uint32_t size, std::uint32_t smooth)
{
    SettingsBrush settings;
    settings.SetSize(size);
    settings.SetSmooth(smooth);
    return LumetraBrush::Create(settings);
}

TEST(Brush, HardBrushIsADiscOfItsIndex)
{
    const Proc::FramePtr stamp = MakeBrush(4, 0)->GetStamp();
    const auto disc = MakeFrame(PixFmt::Gray, 4, 4, [](std::uint32_t x, std::uint32_t y) {
        // In a 4x4 stamp the multiples of 3 are 0 and 3, so just the four corners are blank and 12
        // of the 16 pixels carry the index.
        const bool corner = x % 3 == 0 && y % 3 == 0;
        return Proc::Color::Gray(corner ? 0 : 90);
    });
    EXPECT_TRUE(SameFrame(stamp, disc));
    EXPECT_EQ(CountBytes(MakeBrush(1, 0)->GetStamp(), 90), 1U);
    EXPECT_FALSE(MakeBrush(0, 0)->GetStamp());
}

TEST(Brush, SoftBrushFadesBetweenItsTwoRadii)
{
    const auto brush = MakeBrush(41, 60);
    brush->SetIndex(255);
    const Proc::ConstPlane plane = brush->GetStamp()->GetPlane();
    for (int distance = 0; distance <= 20; ++distance) {
        // Size 41 gives a radius of 20.5. Smoothness 60 leaves a full core of 20.5 * 0.4 = 8.2 and
        // a fade 12.3 wide, over which the cubic falls from 1 at t = 0 to 0 at t = 1.
        const double t = std::max(0.0, (distance - 8.2) / 12.3);
        const double expected = 1 - t / 4 - 2.25 * t * t + 1.5 * t * t * t;
        EXPECT_EQ(plane.Row(20)[20 + distance], std::lround(255 * expected)) << distance;
        EXPECT_EQ(plane.Row(20 - distance)[20], plane.Row(20)[20 + distance]) << distance;
    }
}

TEST(Brush, NewIndexRewritesTheSameStampAndPicksItsColour)
{
    const auto brush = MakeBrush(4, 0);
    const Proc::FramePtr stamp = brush->GetStamp();

    brush->SetIndex(ILumetraBrush::INDEX_SELECT_BACKGROUND);
    EXPECT_EQ(brush->GetStamp(), stamp);
    // Counted through the pointer taken before the change, so the bytes themselves must have been
    // rewritten.
    EXPECT_EQ(CountBytes(stamp, 91), 12U);
    EXPECT_EQ(brush->GetColor(), Proc::Color(255, 0, 0, 90));

    brush->SetIndex(0);
    // Index 0 has no palette entry, so the foreground colour answers.
    EXPECT_EQ(brush->GetColor(), Proc::Color(18, 255, 46, 90));
}

TEST(BrushPalette, HoldsTheColoursOfTheMarksAndNothingElse)
{
    using Proc::Color;
    const std::map<std::uint8_t, Color> expected{
        {88, Color::Transparent()}, {89, Color(255, 255, 0, 0)},  {90, Color(18, 255, 46, 90)},
        {91, Color(255, 0, 0, 90)}, {92, Color(0, 159, 255, 90)}, {255, Color::Black(Color::Opacity::Opaque)},
    };
    EXPECT_EQ(ILumetraBrush::GetPalette(), expected);

    // A brush takes its colour from there, and any index without one of its own is shown as foreground.
    const auto brush = MakeBrush(4, 0);
    for (const auto& [index, color] : expected) {
        brush->SetIndex(index);
        EXPECT_EQ(brush->GetColor(), color) << int{index};
    }
    brush->SetIndex(ILumetraBrush::INDEX_TRANSPARENT - 1);
    EXPECT_EQ(brush->GetColor(), expected.at(ILumetraBrush::INDEX_SELECT_FOREGROUND));
}

TEST(Brush, StampOfTheHostIsNeverRewritten)
{
    const Proc::FramePtr frame = MakeMask(3, 3, {0, 3, 0, 3}, 7);
    const auto brush = LumetraBrush::CreateFromFrame(frame);
    brush->SetIndex(200);
    EXPECT_EQ(brush->GetStamp(), frame);
    EXPECT_EQ(CountBytes(frame, 7), 9U);
}

} // namespace
} // namespace Dravik::Lumetra
