/*
 * Checks which events a history sends to its registered handler, in which order and when. The
 * tests change the history and then call events.Take(), which hands over what was recorded and
 * leaves the record empty for the next check. Outside a transaction events arrive at once; inside
 * one, those about steps, shapes and saving wait until the guard from Transaction() goes out of
 * scope. Later tests let the handler call back into the history, throw, or run on two threads, and
 * check that steps and deferral still come out right.
 */
#include "history/Support.h"

#include <Lumetra/Settings/SettingsPainter.h>

#include <thread>

namespace Dravik::Lumetra {
namespace {

using HistoryEvents = HistoryFixture;
using Handler = IDrawerEventHandler;

TEST_F(HistoryEvents, OutsideATransactionEachLeavesAsItIsRaised)
{
    history->AddShape(NewShape(), nullptr);
    EXPECT_THAT(events.Take(), ElementsAre("undo at 177", "shape 0: 0", "save"));
    AddStep(1);
    EXPECT_THAT(events.Take(), ElementsAre("undo at 177", "frame 5", "shape 0: 5", "save"));
    // Replacing the current state adds no step, so the undo event is missing while frame, shape
    // and save still come.
    history->ReplaceCurrent(Edit(), Picture(2), nullptr, {});
    EXPECT_THAT(events.Take(), ElementsAre("frame 5", "shape 0: 5", "save"));
    Select({0, 2, 0, 2});
    EXPECT_THAT(events.Take(), ElementsAre("undo at 177", "frame 5", "shape 0: 5", "save"));
    history->ResetMask(0);
    EXPECT_THAT(events.Take(), ElementsAre("frame 5", "shape 0: 5", "save", "undo at 177"));

    history = ILumetraUndo::Create({}, {});
    history->RegisterEventHandler(&events);
    // The first picture of an empty history is what it opens with, so neither a frame nor a save
    // event follows.
    AddStep(0);
    EXPECT_THAT(events.Take(), ElementsAre("undo at 177")) << "opening an image is no change";
    history->UnregisterEventHandler(&events);
    AddStep(1);
    EXPECT_THAT(events.Take(), IsEmpty());
}

TEST_F(HistoryEvents, ATransactionIsOneStepAndReportsOnceInAFixedOrder)
{
    {
        const auto transaction = Transaction();
        AddStep(1, Edit(Tool::CROP));
        AddStep(2, Edit(Tool::CROP));
        history->AddShape(NewShape(Tool::NONE), nullptr);
        history->Notify(&Handler::OnFrame, Handler::DrawerEventFrame(ChangeCode::Applied));
        history->Notify(&Handler::OnFrameTemporary, Handler::DrawerEventFrameTemporary(nullptr));
        history->Notify(&Handler::OnForeground, Handler::DrawerEventForeground(nullptr));
        // Temporary frames and foreground changes pass straight through, overtaking the OnFrame
        // event that was raised before them and is still held.
        EXPECT_THAT(events.Take(), ElementsAre("temporary", "foreground"));
    }
    // Two steps give a single "frame 5", while the Applied frame stays apart as "frame 0". The one
    // shape event carries the 0 of AddShape, not the 5 of the steps before it.
    EXPECT_THAT(events.Take(), ElementsAre("undo at 170", "save", "frame 5", "frame 0", "shape 0: 0"));

    // The first real tool is reported: not the shape's, which has none, nor a later one.
    history->Undo();
    EXPECT_THAT(events.Take(), ElementsAre("undo at 58", "save", "tool CROP", "frame 3", "shape 0: 3"));
    // The first Undo took back both steps and the shape, from index 2 to 0, so this one finds
    // nothing and stays silent.
    history->Undo();
    EXPECT_THAT(events.Take(), IsEmpty());
    EXPECT_EQ(history->GetCurrentIndex(), 0U);

    history->Redo();
    EXPECT_THAT(events.Take(), ElementsAre("undo at 70", "save", "tool CROP", "frame 4", "shape 0: 4"));
    history->Redo();
    EXPECT_THAT(events.Take(), IsEmpty());
    EXPECT_EQ(history->GetCurrentIndex(), 2U);
}

TEST_F(HistoryEvents, ATransactionWithoutAStepKeepsItsEventsUntilTheNextOneBegins)
{
    const auto saveInTransaction = [&] {
        const auto transaction = Transaction();
        history->SetSaved(false);
    };
    saveInTransaction();
    EXPECT_FALSE(history->CanUndo());
    EXPECT_THAT(events.Take(), IsEmpty());
    // The held save goes out ahead of the next event raised outside a transaction.
    history->Notify(&Handler::OnFrame, Handler::DrawerEventFrame(ChangeCode::Stopped));
    EXPECT_THAT(events.Take(), ElementsAre("save", "frame 1"));

    saveInTransaction();
    // This guard is a temporary and dies with the statement. Beginning a transaction drops the
    // save still held from the last one, so only the frame is left to report.
    Transaction();
    history->Notify(&Handler::OnFrame, Handler::DrawerEventFrame(ChangeCode::Stopped));
    EXPECT_THAT(events.Take(), ElementsAre("frame 1"));
}

TEST_F(HistoryEvents, ATransactionBegunInsideAnotherJoinsItAndEndsOnlyItsOwnPart)
{
    for (const bool innerCommits : {true, false}) {
        events.Take();
        {
            const auto outer = Transaction();
            Select({0, 2, 0, 2});
            {
                const auto inner = Transaction(innerCommits);
                history->AddShape(NewShape(), nullptr);
            }
            history->AddShapes({NewShape()});
            EXPECT_THAT(events.Take(), IsEmpty());
        }
        EXPECT_THAT(events.Take(), testing::Contains("undo at 170"));
        // The outer part adds one shape and the inner part another if it commits, hence 2 or 1.
        // The mask was selected before the inner part began, so an inner rollback must leave it
        // alone.
        EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::All), innerCommits ? 2U : 1U);
        EXPECT_TRUE(CurrentMask());

        // A single Undo covers both parts and leaves nothing to undo, which the loop's second pass
        // relies on.
        history->Undo();
        EXPECT_FALSE(CurrentMask()) << "inner commits: " << innerCommits;
        EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::All), 0U);
        EXPECT_FALSE(history->CanUndo());
    }
}

TEST_F(HistoryEvents, UndoAndRedoNameTheToolToShow)
{
    const auto toolAfter = [&](void (ILumetraUndoBase::*move)()) {
        events.Take();
        ((*history).*move)();
        // Undo and Redo report in the order undo, save, tool, so the tool is at index 2. Emptying
        // the record beforehand keeps earlier events from shifting it.
        return events.Take().at(2);
    };
    const Ptr<ISettingsPainter> brush = SettingsPainter::Create();
    brush->SetCurrentTool(Tool::BRUSH);

    AddStep(1, Edit(Tool::CROP));
    AddStep(2, Edit(Tool::TILTSHIFT_CUSTOM)); // Does not stay current when undone.
    history->AddMask(Mask({0, 1, 0, 1}), {{0, 1, 0, 1}, {brush, {}}});
    AddStep(3, Edit(Tool::ROTATE));
    history->AddMask(Mask({0, 1, 0, 1}), {{0, 1, 0, 1}, {}});

    // Undo may name an earlier tool than that of the step it takes back: undoing ROTATE gives
    // BRUSH, and undoing TILTSHIFT_CUSTOM gives CROP. Redo names the tool of the step it brings
    // back, or NONE for a mask without a painter.
    for (const char* tool : {"tool NONE", "tool BRUSH", "tool BRUSH", "tool CROP", "tool CROP"})
        EXPECT_EQ(toolAfter(&ILumetraUndoBase::Undo), tool);
    for (const char* tool : {"tool CROP", "tool TILTSHIFT_CUSTOM", "tool BRUSH", "tool ROTATE", "tool NONE"})
        EXPECT_EQ(toolAfter(&ILumetraUndoBase::Redo), tool);
}

TEST_F(HistoryEvents, AHandlerMayChangeTheHistory)
{
    {
        const auto transaction = Transaction();
        AddStep(1);
        events.AfterEach = [&, done = false]() mutable {
            // The flag is set before AddShape runs, because AddShape raises events that call this
            // handler again and would otherwise recurse without end.
            if (!std::exchange(done, true))
                history->AddShape(NewShape(), nullptr);
        };
    }
    // The shape's three events land between the transaction's first event and the rest, since the
    // handler adds it while the held events are being delivered.
    EXPECT_THAT(events.Take(), ElementsAre("undo at 170", "undo at 177", "shape 0: 0", "save", "save", "frame 5"));
    history->Undo();
    EXPECT_EQ(history->GetCurrentIndex(), 1U) << "the shape is a step of its own";
}

TEST_F(HistoryEvents, AThrowingHandlerLeavesTheHistoryWhole)
{
    events.AfterEach = [] { throw std::runtime_error("from the host"); };
    {
        // The handler throws when the held events go out at the end of this scope, yet no
        // exception may leave it, or the test would stop here.
        const auto transaction = Transaction();
        AddStep(1);
    }
    // The exception reaches the caller, but the move itself is complete: the index is 0
    // afterwards, and Redo likewise returns to 1.
    EXPECT_THROW(history->Undo(), std::runtime_error);
    EXPECT_EQ(history->GetCurrentIndex(), 0U);
    EXPECT_THROW(history->Redo(), std::runtime_error);

    {
        const auto transaction = Transaction(false);
        AddStep(2);
        AddStep(3);
    }
    EXPECT_EQ(history->GetCurrentIndex(), 1U) << "the rollback goes all the way";

    // With a quiet handler again, the save must arrive at once, which shows that no transaction
    // was left open by the exceptions.
    events.AfterEach = nullptr;
    events.Take();
    history->SetSaved(true);
    EXPECT_THAT(events.Take(), ElementsAre("save"));
}

TEST_F(HistoryEvents, AFailedUndoStopsDeferring)
{
    Select({0, 2, 0, 2});
    history = Reopen(Save(*history)); // With nothing in memory.
    history->RegisterEventHandler(&events);
    // Without the record files, Undo cannot read the mask data it needs and has to fail partway.
    for (const std::string& name : ListFolder(folder.Path()))
        (folder / name).remove();

    EXPECT_TRUE(StorageErrorOf([&] { history->Undo(); }));
    EXPECT_EQ(history->GetCurrentMaskIndex(), 1U);
    events.Take();
    // Had the failed Undo left events deferred, this save would be held back and the list would be
    // empty.
    history->SetSaved(true);
    EXPECT_THAT(events.Take(), ElementsAre("save"));
}

TEST_F(HistoryEvents, ThreadsEditReadAndPublishUnderOneLock)
{
    events.AfterEach = [&] { EXPECT_TRUE(CurrentPicture()); };
    EXPECT_THROW(history->HasMask(9), LumetraException); // Must not leave the lock held.
    constexpr unsigned kRounds = 100;
    std::thread publisher([&] {
        for (unsigned i = 0; i < kRounds; ++i) {
            history->Notify(&Handler::OnFrame, Handler::DrawerEventFrame(ChangeCode::Failed));
            EXPECT_LE(history->GetMaskPixelCount({}), 4U);
            EXPECT_TRUE(CurrentPicture());
            history->AddShape(NewShape(), nullptr);
        }
    });
    for (unsigned i = 1; i <= kRounds; ++i) {
        // Declared before the transaction, the lock is released after it, so the publisher cannot
        // get between the changes of one round or its commit.
        const std::scoped_lock lock(history->GetMutex());
        const auto transaction = Transaction();
        AddStep(i);
        Select({0, 2, 0, 2});
    }
    publisher.join();

    EXPECT_EQ(std::ranges::count(events.Take(), "frame 2"), kRounds);
    unsigned steps = 0;
    for (; history->CanUndo(); ++steps)
        history->Undo();
    // Each of the 100 transactions is one step and so is each of the publisher's 100 shapes, which
    // makes 200.
    EXPECT_EQ(steps, 2 * kRounds);
    EXPECT_FALSE(history->IsModified());
}

} // namespace
} // namespace Dravik::Lumetra
