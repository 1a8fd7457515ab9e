/*
 * Checks how shapes follow a picture that is turned, cropped or resized. Positions and sizes are
 * fractions of the frame, so most tests work out where a shape lies in pixels before the change
 * and compare that with the result in the new frame. Called on a concrete shape, these operations
 * change it; called on a ShapeInfo, they return a changed one. Groups pass moves, crops and
 * resizes on to nested members, whose positions are fractions of the picture and not offsets from
 * the group.
 */
#include "Samples.h"

#include <Dravik/Proc/Settings/Geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Dravik::Lumetra {
namespace {

using Frame = Conf::FrameInfo;

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// Zero quarters gives a transpose that turns nothing, which the first case of the line test uses.
Proc::SettingsEffectTranspose Turns(int quarters)
{
    Proc::SettingsEffectTranspose transpose;
    for (int i = 0; i < quarters; ++i)
        transpose.AddAngle90();
    return transpose;
}

testing::AssertionResult IsAt(const ShapeInfoBase& shape, double x, double y, double angle = 0)
{
    const PositionType& at = shape.Position;
    // Adds up the three deviations. Angles are compared as plain numbers, so 170 and -190 do not
    // match although they point the same way.
    if (std::abs(at.PositionX - x) + std::abs(at.PositionY - y) + std::abs(at.RotationAngle - angle) < 1e-9)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at " << at.PositionX << ", " << at.PositionY << ", angle "
                                       << at.RotationAngle;
}

TEST(ShapeTranspose, TurnsALineWithThePicture)
{
    // One quarter turn takes (x, y) to (1 - y, x), here (0.7, 0.2), and 170 + 90 = 260 comes back
    // as -100. The length is a fraction of the width: 0.3 of 400 is 120 pixels, which is 0.4 of
    // the new width 300.
    auto line = At<LineInfo>(0.2, 0.3, 170);
    line.Rendering.Length = 0.3;
    const ShapeInfo source(line);

    const struct
    {
        int Quarters;
        double X, Y, Angle, Length;
    } cases[] = {{0, 0.2, 0.3, 170, 0.3}, {1, 0.7, 0.2, -100, 0.4}, {2, 0.8, 0.7, -10, 0.3}, {3, 0.3, 0.8, 80, 0.4}};
    for (const auto& expected : cases) {
        const ShapeInfo turned = source.Transpose(Frame{400, 300}, Turns(expected.Quarters));
        EXPECT_TRUE(IsAt(turned.GetImpl(), expected.X, expected.Y, expected.Angle)) << expected.Quarters;
        EXPECT_DOUBLE_EQ(turned->ToLineInfo().Rendering.Length, expected.Length);
    }
    EXPECT_TRUE(source.GetImpl() == line);
}

TEST(ShapeTranspose, FourQuarterTurnsBringEveryKindBack)
{
    for (const std::string& classId : ShapeInfo::GetSerializableClassIdList()) {
        ShapeInfo source = NewShape(classId);
        source->Position = At<LineInfo>(0.2, 0.3, 170).Position;
        ShapeInfo shape = source;
        for (int turn = 0; turn < 4; ++turn) {
            // Each quarter turn swaps the sides of the picture, so the frame passed in has to
            // alternate between 400x300 and 300x400.
            shape = shape.Transpose(turn % 2 ? Frame{300, 400} : Frame{400, 300}, Turns(1));
            // The position off the centre makes the first three turns differ from the source; the
            // fourth must match it exactly.
            EXPECT_EQ(shape == source, turn == 3) << classId;
        }
    }
}

TEST(ShapeTranspose, KeepsABoxAtItsSizeInPixels)
{
    MarkerInfo marker;
    marker.Rendering.Width = 0.5;
    marker.Rendering.Height = 0.2;
    // The box is 200 by 40 pixels before and after. Width and height are not swapped; they are
    // only measured against the turned 200x400 frame, giving 200/200 and 40/400.
    marker.Transpose(Frame{400, 200}, Turns(1));
    EXPECT_DOUBLE_EQ(marker.Rendering.Width, 1.0);
    EXPECT_DOUBLE_EQ(marker.Rendering.Height, 0.1);
}

TEST(ShapeCrop, MakesPositionAndSizeRelativeToTheRegion)
{
    const ROI region{250, 100, 500, 200};
    auto rectangle = At<RectangleInfo>(0.6, 0.25, 30);
    rectangle.Rendering.Radius = 7;
    // The centre lies at pixel (600, 200), so its place in the region is (600 - 250) / 500 = 0.7
    // and (200 - 100) / 200 = 0.5. The 250 by 200 pixel box becomes 0.5 by 1.0. The radius is no
    // fraction of the frame and stays.
    rectangle.Crop(Frame{1000, 800}, region);
    EXPECT_TRUE(IsAt(rectangle, 0.7, 0.5, 30));
    EXPECT_DOUBLE_EQ(rectangle.Rendering.Width, 0.5);
    EXPECT_DOUBLE_EQ(rectangle.Rendering.Height, 1.0);
    EXPECT_EQ(rectangle.Rendering.Radius, 7);

    EXPECT_DOUBLE_EQ(ShapeInfo(ArrowInfo()).Crop(Frame{1000, 800}, region)->ToArrowInfo().Rendering.Length, 0.5);
    // A balloon's height may be negative, and it is scaled like any other: -1 * 800 / 200 = -4.
    EXPECT_DOUBLE_EQ(ShapeInfo(BalloonInfo()).Crop(Frame{1000, 800}, region)->ToBalloonInfo().Rendering.Height, -4);
}

TEST(ShapeCrop, LeavesAnAxisWithoutExtentAlone)
{
    auto narrow = At<EllipseInfo>(0.6, 0.25);
    auto flat = narrow;
    // A region without width would mean dividing by zero, so x and width stay as they are while y
    // and height are still converted.
    narrow.Crop(Frame{1000, 800}, {250, 100, 0, 200});
    flat.Crop(Frame{1000, 800}, {250, 100, 500, 0});

    EXPECT_TRUE(IsAt(narrow, 0.6, 0.5));
    EXPECT_EQ(narrow.Rendering.Width, 0.25);
    EXPECT_EQ(narrow.Rendering.Height, 1.0);
    EXPECT_TRUE(IsAt(flat, 0.7, 0.25));
    EXPECT_EQ(flat.Rendering.Width, 0.5);
    EXPECT_EQ(flat.Rendering.Height, 0.25);
}

TEST(ShapeGeometry, AnEmptyFrameLeavesEverySizeFinite)
{
    const ShapeInfo group = GroupOf({LineInfo(), RectangleInfo(), TextInfo()});
    for (const Conf::FrameInfo& empty : {Frame{0, 300}, Frame{400, 0}}) {
        EXPECT_TRUE(group.Resize(empty, Frame{800, 600}) == group);
        EXPECT_TRUE(group.Resize(Frame{800, 600}, empty) == group);
        // Only the rendering is compared: with an empty frame the turn must leave the group's
        // members alone.
        EXPECT_TRUE(group.Transpose(empty, Turns(1))->ToGroupInfo().Rendering == group->ToGroupInfo().Rendering);
    }
}

TEST(ShapeResize, ALineStillEndsOnTheSamePointOfThePicture)
{
    for (const double angle : {0.0, 30.0, 90.0, 135.0, 180.0, -60.0, -170.0, 250.0, -300.0}) {
        auto line = At<LineInfo>(0.2, 0.3, angle);
        // The default length 0.25 is 100 pixels of 400. The picture grows threefold in x and
        // halves in y, so both parts of the line are checked separately. A vertical line, for
        // example, must end up 50 pixels long.
        line.Resize(Frame{400, 300}, Frame{1200, 150});

        const double pixels = line.Rendering.Length * 1200;
        const double turned = line.Position.RotationAngle * kRadiansPerDegree;
        EXPECT_NEAR(pixels * std::cos(turned), 100 * std::cos(angle * kRadiansPerDegree) * 3, 1e-9) << angle;
        EXPECT_NEAR(pixels * std::sin(turned), 100 * std::sin(angle * kRadiansPerDegree) / 2, 1e-9) << angle;
    }
}

TEST(ShapeResize, ABoxFollowsItsLongerSide)
{
    const struct
    {
        double Width, Height, Angle;
        double NewWidth, NewHeight, NewAngle;
        std::uint32_t NewThickness;
    } cases[] = {
        {0.5, 0.2, 0, 0.5, 0.2, 0, 30},
        {0.1, 0.8, 0, 0.1, 0.8, 0, 60},
        {0.5, 0.2, 45, 0.395285, 0.252982, 26.565051, 38},
        {0.1, 0.8, -45, 0.063246, 1.264911, -63.434949, 38},
    };
    for (const auto& box : cases) {
        auto ellipse = At<EllipseInfo>(0.5, 0.5, box.Angle);
        ellipse.Rendering.Width = box.Width;
        ellipse.Rendering.Height = box.Height;
        ellipse.Rendering.Thickness = 30;
        ellipse.Resize(Frame{100, 100}, Frame{200, 100});
        EXPECT_NEAR(ellipse.Rendering.Width, box.NewWidth, 1e-6);
        EXPECT_NEAR(ellipse.Rendering.Height, box.NewHeight, 1e-6);
        EXPECT_NEAR(ellipse.Position.RotationAngle, box.NewAngle, 1e-6);
        EXPECT_EQ(ellipse.Rendering.Thickness, box.NewThickness);
    }
}

TEST(ShapeResize, AStrokeNeverVanishes)
{
    LineInfo line;
    line.Rendering.Thickness = 3;
    line.Resize(Frame{1000, 800}, Frame{100, 80});
    // A tenth of 3 would round to 0, so the thickness is held at 1.
    EXPECT_EQ(line.Rendering.Thickness, 1U);
    EXPECT_DOUBLE_EQ(line.Rendering.Length, 0.25);
}

TEST(ShapeResize, ScalesAFontWhetherOrNotTheTextIsMeasured)
{
    const struct
    {
        int Size;
        double Angle;
        std::uint32_t Width, Height;
        int NewSize;
    } cases[] = {{40, 0, 500, 800, 20}, {41, 0, 500, 400, 20}, {15, 0, 500, 400, 10}, {40, 90, 500, 2400, 120}};
    for (const auto& font : cases) {
        for (const double layout : {200.0, 0.0}) {
            auto text = At<TextInfo>(0.5, 0.5, font.Angle);
            text.Rendering.FontSize = font.Size;
            text.Rendering.LayoutWidth = text.Rendering.LayoutHeight = layout;
            text.Resize(Frame{1000, 800}, Frame{font.Width, font.Height});
            EXPECT_EQ(text.Rendering.FontSize, font.NewSize) << font.Size << " with layout " << layout;
            // The measured layout belongs to the old font size, so it is dropped and has to be
            // measured again.
            EXPECT_FALSE(text.Rendering.IsMeasured());
        }
    }
}

TEST(ShapeResize, RoundingErrorsDoNotShrinkAFont)
{
    for (int angle = -179; angle <= 180; ++angle) {
        auto text = At<TextInfo>(0.5, 0.5, angle);
        // Both sides shrink to a third, so the angle must not matter. As sizes round down, a
        // factor that comes out slightly below 1/3 for some angle would give 31.
        text.Resize(Frame{3000, 2100}, Frame{1000, 700});
        EXPECT_EQ(text.Rendering.FontSize, 32) << angle;
    }
}

TEST(ShapeGroup, MovesCropsAndResizesNestedMembers)
{
    GroupInfo group = GroupOf({At<LineInfo>(0.2, 0.3, 45), GroupOf({At<MarkerInfo>(0.6, 0.7)})});

    // The group starts at (0.5, 0.5), so each member shifts by (0.1, -0.25), at all depths.
    group.MoveTo({0.6, 0.25});
    EXPECT_TRUE(IsAt(group, 0.6, 0.25));
    EXPECT_TRUE(IsAt(Member(group, 0), 0.3, 0.05, 45));
    EXPECT_TRUE(IsAt(Member(Member(group, 1), 0), 0.7, 0.45));

    group.Crop(Frame{200, 100}, {100, 0, 100, 100});
    EXPECT_TRUE(IsAt(Member(Member(group, 1), 0), 0.4, 0.45));
    EXPECT_DOUBLE_EQ(Member(Member(group, 1), 0).ToMarkerInfo().Rendering.Width, 0.5);

    // The 45 degree line is stretched twofold in x only, so its angle becomes atan(1/2).
    group.Resize(Frame{100, 100}, Frame{200, 100});
    EXPECT_NEAR(Member(group, 0).Position.RotationAngle, 26.565051, 1e-6);
}

TEST(ShapeGroup, TakesATurnItselfAndKeepsItsMembersInPlaceAroundIt)
{
    // The line lies 40 pixels right of the group's centre and 30 below; the nested marker 80 right and 60 above.
    GroupInfo group =
        GroupOf({At<LineInfo>(0.3, 0.4, 20), GroupOf({At<MarkerInfo>(0.4, 0.1, -5)}, 0.25, 0.5)}, 0.2, 0.3);
    group.Transpose(Frame{400, 300}, Turns(1));

    // The group alone takes the 90 degrees. Its members keep their angles and their pixel offsets
    // from its centre, now divided by the sides 300 and 400 of the turned picture.
    EXPECT_TRUE(IsAt(group, 0.7, 0.2, 90));
    EXPECT_TRUE(IsAt(Member(group, 0), 0.7 + 40.0 / 300, 0.2 + 30.0 / 400, 20));
    EXPECT_DOUBLE_EQ(Member(group, 0).ToLineInfo().Rendering.Length * 300, 100);
    EXPECT_TRUE(IsAt(Member(group, 1), 0.7 + 20.0 / 300, 0.2 + 60.0 / 400));
    EXPECT_TRUE(IsAt(Member(Member(group, 1), 0), 0.7 + 80.0 / 300, 0.2 - 60.0 / 400, -5));
}

TEST(UniteRect, CoversBothRectangles)
{
    // The starting value must not contribute a corner of its own, so the first union is just the
    // rectangle added.
    ROI all = kEmptyUnion;
    EXPECT_EQ(UniteRect(all, {10, 20, 30, 40}), (ROI{10, 20, 30, 40}));
    // UniteRect also updates its first argument, so this covers both rectangles: x runs from -5 to
    // 40 and y from 20 to 130.
    EXPECT_EQ(UniteRect(all, {-5, 30, 10, 100}), (ROI{-5, 20, 45, 110}));
}

} // namespace
} // namespace Dravik::Lumetra
