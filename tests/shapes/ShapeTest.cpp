/*
 * Pins down how shapes are created by class id, converted, copied, compared, removed and reset,
 * and how groups and handles own the shapes in them. The tests share no state; each builds its own
 * shapes and changes a few fields before it checks them. Equality leaves out bookkeeping such as
 * Index and the current tool, so tests that care about those read them separately, next to the
 * comparison.
 */
#include "Samples.h"

#include <Lumetra/Exceptions.h>

#include <gtest/gtest.h>

#include <limits>
#include <typeinfo>

namespace Dravik::Lumetra {
namespace {

TEST(ShapeCreators, KnowEveryKindByItsExactClassId)
{
    // The comparison is element by element, so the order of the list counts too. ShapedArrow is
    // the one id without the Info ending; adding it makes an unknown id, as tried below.
    const std::vector<std::string> classIds{
        "ArrowInfo", "BalloonInfo", "BorderInfo", "EllipseInfo",   "ForegroundInfo", "GroupInfo", "LassoInfo",
        "LineInfo",  "MarkerInfo",  "PixmapInfo", "RectangleInfo", "ShapedArrow",    "TextInfo"};
    EXPECT_EQ(ShapeInfo::GetSerializableClassIdList(), classIds);

    // Starts with no bits and gathers the type of each created shape, so a kind in All that no
    // listed class provides would fail the comparison after the loop.
    ShapeType seen{};
    for (const std::string& classId : classIds) {
        const auto shape = ShapeInfoBase::GetCreatorItem(classId).Create(Tool::BORDER);
        EXPECT_EQ(shape->GetClassId(), classId);
        EXPECT_EQ(shape->CreatingTool, Tool::BORDER);
        EXPECT_EQ(shape->GetCurrentToolID(), Tool::NONE);
        seen = seen | shape->GetShapeType();
    }
    EXPECT_EQ(seen, ShapeType::All);

    // Near misses show that the lookup neither ignores case nor trims spaces.
    for (const char* unknown : {"ShapedArrowInfo", "textinfo", "TextInfo ", ""})
        EXPECT_THROW(ShapeInfoBase::GetCreatorItem(unknown), LumetraException) << unknown;
    // All is a mask of many kinds, not one kind, so there is no single creator to return for it.
    EXPECT_THROW(ShapeInfoBase::GetCreatorItem(ShapeType::All), LumetraException);
}

TEST(Shape, ConvertsOnlyToItsOwnKind)
{
    ArrowInfo arrow;
    EXPECT_EQ(&arrow.ToArrowInfo(), &arrow);
    EXPECT_THROW(arrow.ToLineInfo(), LumetraShapeInfoBadCast);
    // The const view selects the const overload, which must refuse a wrong kind just as the other
    // does.
    EXPECT_THROW(std::as_const(arrow).ToTextInfo(), LumetraShapeInfoBadCast);
}

TEST(Shape, ACopyTakesTheCurrentToolButAnAssignmentDoesNot)
{
    auto source = At<LineInfo>(0.1, 0.2);
    source.Index = 4;
    source.Rendering.Thickness = 9;
    source.SetCurrentTool(Tool::SHAPE_LINE);

    const auto clone = source.Clone();
    EXPECT_TRUE(*clone == source);
    EXPECT_EQ(clone->GetCurrentToolID(), Tool::SHAPE_LINE);
    // The count belongs to the object and is not copied: the handle returned here is the clone's
    // sole owner.
    EXPECT_EQ(clone->GetRefCount(), 1U);

    LineInfo target;
    target.SetCurrentTool(Tool::TEXT);
    target = source;
    EXPECT_TRUE(target == source);
    // Checked on its own because equality would hold even if the assignment had left Index behind.
    EXPECT_EQ(target.Index, 4);
    EXPECT_EQ(target.GetCurrentToolID(), Tool::TEXT);
}

TEST(Shape, AssigningAnotherKindChangesNothing)
{
    LineInfo line;
    auto arrow = At<ArrowInfo>(0.1, 0.2);
    arrow.PresetID = "bold";
    // The arrow has a position and a preset of its own, so an assignment that copied shared fields
    // before finding the kinds different would have something to leave in the line.
    EXPECT_THROW(line = arrow, std::bad_cast);
    EXPECT_TRUE(line == LineInfo());
}

TEST(Shape, EqualityIgnoresBookkeepingAndTinyDifferences)
{
    LineInfo line(Tool::SHAPE_LINE);
    line.Index = 3;
    line.Saved = true;
    line.ChangeType = 2;
    line.SetCurrentTool(Tool::TEXT);
    // Half of 1e-5 is within the tolerance, and an angle that is off by exactly the tolerance
    // still counts as equal. The later addition brings the length to 2e-5 off, which is too much.
    line.Rendering.Length += 0.5e-5;
    line.Rendering.Scale.x += 0.5e-5;
    line.Position.RotationAngle = kShapeTolerance;
    EXPECT_TRUE(line == LineInfo());

    line.Rendering.Length += 1.5e-5;
    EXPECT_FALSE(line == LineInfo());
    EXPECT_FALSE(ShapeInfo(LineInfo()) == ShapeInfo(ShapedArrowInfo()));
    // Points are stricter at the limit than the angle above: a difference of exactly the tolerance
    // makes them unequal.
    EXPECT_FALSE(IsEqual({0, 0}, {kShapeTolerance, 0}));

    // The line already differs from a default one, so it is compared with its own clone, where the
    // NaN is the one thing that can make them unequal.
    line.Rendering.Shear.y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(line == *line.Clone());
}

TEST(Shape, PartialComparisonsIgnoreWhatDoesNotAffectThem)
{
    const TextInfoDetails::RenderingType plain;
    auto measured = plain;
    measured.LayoutWidth = 80;
    EXPECT_FALSE(measured == plain);
    measured.BackgroundColor = measured.Color = Proc::Color(1, 2, 3, 4);
    EXPECT_TRUE(measured.IsEqualSize(plain));
    // Doubling and halving are exact in binary floating point, so the scale returns to its first
    // value and the dash pattern is then tested alone.
    measured.Scale *= 2;
    EXPECT_FALSE(measured.IsEqualSize(plain));
    measured.Scale /= 2;
    EXPECT_TRUE(measured.IsEqualSize(plain));
    measured.OutlineDashPattern = {4};
    EXPECT_FALSE(measured.IsEqualSize(plain));

    ForegroundInfoDetails::RenderingType cutOut;
    cutOut.InUse = true;
    EXPECT_TRUE(cutOut.IsEqualEffectInfo({}));
    cutOut.Morph = 1;
    EXPECT_FALSE(cutOut.IsEqualEffectInfo({}));
}

TEST(Shape, RemovalHidesEveryKindAndClearsTheToolOfSome)
{
    // Kinds whose current tool survives even Remove(true). For a line, kind & keepTool has no bits
    // and so differs from kind, which means that the tool must become NONE; for a border it equals
    // kind and the tool must stay.
    const ShapeType keepTool =
        ShapeType::Border | ShapeType::Foreground | ShapeType::Group | ShapeType::Lasso | ShapeType::Pixmap;
    for (const std::string& classId : ShapeInfo::GetSerializableClassIdList()) {
        for (const bool clearTool : {false, true}) {
            ShapeInfo shape = NewShape(classId);
            const ShapeType kind = shape->GetShapeType();
            shape->SetSaved(true);
            shape->SetCurrentTool(Tool::TEXT);
            shape->Remove(clearTool);
            EXPECT_FALSE(shape->Visible) << classId;
            // A lasso alone stays marked as saved after its removal.
            EXPECT_EQ(shape->IsSaved(), kind == ShapeType::Lasso) << classId;
            EXPECT_EQ(shape->GetCurrentToolID() == Tool::NONE, clearTool && (kind & keepTool) != kind) << classId;
        }
    }
}

// Reset puts back the placement, scale and Index, but leaves PositionDefault, ChangeType, the
// current tool and the line's Length as they were. Both colors end up black.
TEST(Shape, ResetKeepsTheKindsOwnParametersExceptALassos)
{
    auto line = At<LineInfo>(0.1, 0.2, 30);
    line.Position.PositionDefault = false;
    line.Index = line.ChangeType = 3;
    line.PresetID = "bold";
    line.SetCurrentTool(Tool::TEXT);
    line.Rendering.Scale = {2, 3};
    line.Rendering.Length = 0.9;
    line.Reset();

    LineInfo expected;
    expected.Position.PositionDefault = false;
    expected.Rendering.Color = expected.Rendering.OutlineColor = Proc::Color::Black();
    expected.Rendering.Length = 0.9;
    EXPECT_TRUE(line == expected);
    EXPECT_EQ(line.Index, -1);
    EXPECT_EQ(line.ChangeType, 3);
    EXPECT_EQ(line.GetCurrentToolID(), Tool::TEXT);

    LassoInfo lasso;
    lasso.Rendering.LassoItems.resize(1);
    lasso.Rendering.ActiveLasso = 0;
    lasso.Reset();
    EXPECT_TRUE(lasso.Rendering.LassoItems.empty());
    EXPECT_EQ(lasso.Rendering.ActiveLasso, -1);
}

// One matching direct member is enough, and members of a nested group are not searched. An empty
// group still answers to Group alone and to All, but not to Group combined with Arrow, which it
// has no member to satisfy.
TEST(ShapeGroup, AnswersAMaskForItsDirectMembers)
{
    const GroupInfo group = GroupOf({ArrowInfo(), GroupOf({LineInfo()})});
    EXPECT_TRUE(group.In(ShapeType::Arrow | ShapeType::Text));
    EXPECT_FALSE(group.In(ShapeType::Line));
    EXPECT_TRUE(GroupInfo().In(ShapeType::Group));
    EXPECT_TRUE(GroupInfo().In(ShapeType::All));
    EXPECT_FALSE(GroupInfo().In(ShapeType::Group | ShapeType::Arrow));
    EXPECT_FALSE(ArrowInfo().In(ShapeType::Group));
}

TEST(ShapeGroup, SharesNoMemberWithItsCopies)
{
    GroupInfo group = GroupOf({ArrowInfo(), LineInfo()});
    const GroupInfo copied = group;
    GroupInfo assigned;
    assigned = group;
    // Changes a member in place: if a copy held the same object, it would move along and still
    // equal the group.
    group.Rendering.Items[1]->Shift({0.1, 0});

    EXPECT_TRUE(copied == assigned);
    EXPECT_FALSE(copied == group);
    EXPECT_FALSE(copied == GroupOf({LineInfo(), ArrowInfo()}));
}

// The source lives inside the target, so the assignment has to finish copying it before it lets go
// of the old members; otherwise it would read a destroyed shape. Assigning the Rendering block
// alone must keep the same order.
TEST(ShapeGroup, CanBeAssignedFromOneOfItsOwnMembers)
{
    const GroupInfo inner = GroupOf({ArrowInfo(), TextInfo()}, 0.1, 0.2);

    GroupInfo whole = GroupOf({inner, LineInfo()});
    whole = Member(whole, 0).ToGroupInfo();
    EXPECT_TRUE(whole == inner);

    GroupInfo block = GroupOf({inner, LineInfo()});
    block.Rendering = Member(block, 0).ToGroupInfo().Rendering;
    EXPECT_TRUE(block.Rendering == inner.Rendering);
}

// Building a handle from a pointer or from a shape clones, while copying a handle shares. Hiding
// the shape through fromPointer therefore shows in copy, but not in the original or in fromShape.
TEST(ShapeHandle, CopiesShareTheShapeAndConstructionClonesIt)
{
    const auto shape = LineInfo::Create(Tool::NONE);
    ShapeInfo fromPointer(shape);
    const ShapeInfo fromShape(fromPointer.GetImpl());
    const ShapeInfo copy = fromPointer;
    fromPointer->Visible = false;

    EXPECT_FALSE(copy->Visible);
    EXPECT_TRUE(shape->Visible);
    EXPECT_TRUE(fromShape->Visible);
}

TEST(ShapeHandle, AnEmptyOneComparesButHasNoShapeToGive)
{
    const ShapeInfo empty{Ptr<ShapeInfoBase>()};
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == ShapeInfo());
    EXPECT_FALSE(empty == ShapeInfo(LineInfo()));
    // Access through an empty handle throws instead of following a null pointer.
    EXPECT_THROW(empty->GetShapeType(), LumetraException);
}

} // namespace
} // namespace Dravik::Lumetra
