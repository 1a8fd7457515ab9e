/*
 * Tests how shapes are stacked, changed, removed and brought back, and how their states number up.
 * A shape keeps its index for good, and each recorded change adds a state to it; undo, removal and
 * rollback change which state is current or visible, not which shapes are known. Events collected
 * by the fixture show whether a call did anything, so tests empty them with Take before the call
 * of interest. The last test drives the shape part alone, without a whole history.
 */
#include "history/Support.h"

#include "Undo/LumetraUndo.h"

namespace Dravik::Lumetra {
namespace {

using HistoryShapes = HistoryFixture;

TEST_F(HistoryShapes, NewShapesAreStackedOnTopOfTheVisibleOnes)
{
    const auto zOfNew = [&](double requested) {
        ShapeInfo shape = NewShape();
        shape->ZValue = requested;
        history->AddShape(shape, nullptr);
        EXPECT_EQ(shape->Index, -1) << "the caller's shape is left alone";
        return history->GetShapes(ShapeType::All).back()->ZValue;
    };
    EXPECT_EQ(zOfNew(99.5), 99.5);
    // A request of 0 asks for a place on top. The visible 99.5 does not pull the start value down,
    // the next shape lands exactly 1 higher, and at 2147483547 the value stops rising. Once the
    // shapes are removed they no longer count, and numbering starts again.
    EXPECT_EQ(zOfNew(0), 1073741723.5);
    EXPECT_EQ(zOfNew(1e-6), 1073741724.5);
    EXPECT_EQ(zOfNew(2147483547.0), 2147483547.0);
    EXPECT_EQ(zOfNew(0), 2147483547.0);
    history->RemoveShapes(ShapeType::All);
    EXPECT_EQ(zOfNew(0), 1073741723.5);
}

TEST_F(HistoryShapes, OnlyRealChangesMakeStatesAndTheyInheritThePixels)
{
    history->AddShape(NewShape<PixmapInfo>(), Picture(1));
    events.Take();
    // Neither the same info with null pixels nor an equal change makes a state, so no event is
    // sent.
    history->AddShape(history->GetShapeInfo(0, kNoIndex), nullptr);
    history->ChangeShape(history->GetShapeInfo(0, kNoIndex));
    EXPECT_THAT(events.Take(), IsEmpty());

    history->AddShape(Moved(*history, 0, 0.1), nullptr);
    history->AddShape(history->GetShapeInfo(0, kNoIndex), Picture(2));
    events.Take();
    // ChangeShape alters the current state in place: the number stays 3, while AddShape made
    // states 1 to 3.
    history->ChangeShape(Moved(*history, 0, 0.2));
    EXPECT_THAT(events.Take(), ElementsAre("shape 0: 0", "save"));

    EXPECT_EQ(history->GetShapeCurrentIndex(0), 3U);
    EXPECT_EQ(history->GetShapeInfo(0, 3)->Position.PositionX, 0.2);
    // State 2 was added with null pixels and took over those of state 1.
    EXPECT_TRUE(SameFrame(history->GetShapeVideo(0, 2), Picture(1)));
    EXPECT_TRUE(SameFrame(history->GetShapeVideo(0, 3), Picture(2)));
    EXPECT_THROW(history->GetShapeVideo(0, 4), LumetraException);
}

TEST_F(HistoryShapes, AnUndoneShapeKeepsItsPixelsAndAnUndoneStateCanBeAddedAgain)
{
    history->AddShape(NewShape<PixmapInfo>(), Picture(1));
    history->Undo();
    AddStep(2);
    EXPECT_TRUE(SameFrame(history->GetShapeVideo(0, kNoIndex), Picture(1)));

    history->AddShape(Moved(*history, 0, 0.1), nullptr);
    history->Undo();
    // The shape's first state has been cut off by now, so number 1 is the moved one. It is undone,
    // and adding it drops the very state that the argument comes from.
    history->AddShape(history->GetShapeInfo(0, 1), nullptr);
    EXPECT_EQ(history->GetShapeInfo(0, kNoIndex)->Position.PositionX, 0.1);
}

TEST_F(HistoryShapes, ARolledBackStateIsGoneForGood)
{
    {
        const auto transaction = Transaction(false);
        history->AddShape(NewShape(), nullptr);
    }
    // Index 0 is still known after the rollback, but its state is not, so the next state gets
    // number 1 again.
    history->AddShape(Moved(*history, 0, 0.2), nullptr);
    EXPECT_EQ(history->GetShapeCurrentIndex(0), 1U);
    EXPECT_EQ(history->GetShapeInfo(0, kNoIndex)->Position.PositionX, 0.2);
}

TEST_F(HistoryShapes, AGroupIsFoundByItsMembersButRemovedByItsOwnKind)
{
    ShapeInfo group = NewShape<GroupInfo>();
    group->ToGroupInfo().Rendering.Items.push_back(NewShape<ArrowInfo>());
    history->AddShapes({group, NewShape<ArrowInfo>(), NewShape<LineInfo>()});

    // Takes away the single arrow only. The group still counts as an arrow through its member, yet
    // a second call finds nothing to remove and returns false.
    EXPECT_TRUE(history->RemoveShapes(ShapeType::Arrow));
    EXPECT_EQ(history->GetShapeCount(ShapeType::Arrow), 2U);
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::Arrow), 1U);
    EXPECT_FALSE(history->RemoveShapes(ShapeType::Arrow));
    EXPECT_FALSE(history->RemoveShapes(ShapeType::Text));

    history->Undo();
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::All), 3U);
    // The three shapes were added in one call and so leave in one undo.
    history->Undo();
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::All), 0U);
}

TEST_F(HistoryShapes, RemovingAShapeIsAChangeOnlyIfItWasSaved)
{
    for (const bool savedBetween : {false, true}) {
        history->AddShape(NewShape(), nullptr);
        EXPECT_FALSE(history->IsSaved());
        if (savedBetween)
            history->SetSaved(true);
        // The shape of the first pass stays known though hidden, so the second pass works on index
        // 1.
        history->AddShape(Moved(*history, savedBetween ? 1 : 0, 0.1), nullptr);
        history->RemoveShapes(ShapeType::All);
        // A shape added and removed since the last save cancels out. Saved in between, its removal
        // differs from what was saved.
        EXPECT_EQ(history->IsSaved(), !savedBetween);
    }
}

TEST_F(HistoryShapes, RefreshAsksForTextsWithoutASize)
{
    const auto text = [](const char* content, double size) {
        ShapeInfo shape = NewShape<TextInfo>();
        auto& rendering = shape->ToTextInfo().Rendering;
        rendering.Text = content;
        rendering.LayoutWidth = rendering.LayoutHeight = size;
        return shape;
    };
    history->AddShapes({text("measured", 5), text("not yet", 0), text("", 5), NewShape()});
    events.Take();
    history->RefreshShapeItems();
    // Shape 1 has no size and shape 2 no text, so both are asked for; shape 0 is measured and
    // shape 3 is no text.
    EXPECT_THAT(events.Take(), ElementsAre("shape 1: 8", "shape 2: 8"));
}

TEST(ShapeUndo, HasNoDrawableAreaAndDescribesMissingPixelsAsEmpty)
{
    // Each object refers to the ones above it, so this order also makes them go away in the right
    // order.
    std::recursive_mutex mutex;
    FrameStorage frames({}, {});
    UndoManager manager(frames, mutex);
    ShapeUndo shapes(frames, manager, manager.GetEventSink());
    shapes.AddShape(NewShape(), nullptr);
    shapes.AddShape(NewShape(), Picture(1));

    EXPECT_FALSE(shapes.GetShapeVideo(0, kNoIndex));
    EXPECT_EQ(shapes.GetVideoInfo(0), kNoFrameInfo);
    EXPECT_EQ(shapes.GetVideoInfo(1).Width, kWidth);
    EXPECT_THAT([&] { shapes.GetDrawableFrameInfo(); },
                testing::ThrowsMessage<std::logic_error>(testing::StartsWith("Undefined operation\n")));
}

} // namespace
} // namespace Dravik::Lumetra
