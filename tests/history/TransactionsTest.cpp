#include "history/Support.h"

#include <Lumetra/Settings/SettingsPainter.h>

namespace Dravik::Lumetra {
namespace {

using HistoryTransactions = HistoryFixture;

/// What a host sees at one position of the history.
struct Sight
{
    std::uint32_t Step = 0;
    std::uint32_t MaskStep = 0;
    FramePtr Picture;
    FramePtr Mask;
    CropInfo MaskRect;
    Tool MaskTool = Tool::NONE;
    std::vector<std::pair<std::int32_t, double>> Shapes; ///< The visible ones: index and place.
    bool Saved = false;
    Conf::FrameInfo Drawable;
};

Sight SightOf(const ILumetraUndo& history)
{
    Sight sight{history.GetCurrentIndex(), history.GetCurrentMaskIndex(), history.GetVideo(kNoIndex),
                history.GetMaskVideo(kNoIndex), history.GetMaskInfo(kNoIndex).Rect};
    if (const auto& painter = history.GetMaskInfo(kNoIndex).InfoEx.Painter)
        sight.MaskTool = painter->GetCurrentToolID();
    for (const ShapeInfo& shape : history.GetVisibleShapes(ShapeType::All))
        sight.Shapes.emplace_back(shape->Index, shape->Position.PositionX);
    sight.Saved = history.IsSaved();
    sight.Drawable = history.GetDrawableFrameInfo();
    return sight;
}

testing::AssertionResult Same(const Sight& a, const Sight& b)
{
    if (a.Step != b.Step || a.MaskStep != b.MaskStep)
        return testing::AssertionFailure()
               << "at step " << a.Step << "." << a.MaskStep << ", not " << b.Step << "." << b.MaskStep;
    if (!(a.MaskRect == b.MaskRect) || a.MaskTool != b.MaskTool || a.Shapes != b.Shapes || a.Saved != b.Saved)
        return testing::AssertionFailure() << "another mask description, shapes or saved state at step " << a.Step;
    if (a.Drawable != b.Drawable)
        return testing::AssertionFailure() << "another drawable area at step " << a.Step;
    if (!a.Mask != !b.Mask || (a.Mask && !SameFrame(a.Mask, b.Mask)))
        return testing::AssertionFailure() << "another mask at step " << a.Step;
    return SameFrame(a.Picture, b.Picture) << " at step " << a.Step;
}

/// Every position that undo and redo reach, oldest first, and which of them is the present one. Walks there and back.
struct Trail
{
    std::vector<Sight> Sights;
    std::size_t Present = 0;
};

Trail TrailOf(ILumetraUndo& history)
{
    Trail trail;
    std::vector<Sight> back{SightOf(history)};
    for (; history.CanUndo(); back.push_back(SightOf(history)))
        history.Undo();
    trail.Sights.assign(back.rbegin(), back.rend());
    trail.Present = back.size() - 1;
    for (std::size_t moves = 0; moves < trail.Present; ++moves)
        history.Redo();
    for (; history.CanRedo(); trail.Sights.push_back(SightOf(history)))
        history.Redo();
    for (std::size_t moves = trail.Present + 1; moves < trail.Sights.size(); ++moves)
        history.Undo();
    return trail;
}

testing::AssertionResult Same(const Trail& a, const Trail& b)
{
    if (a.Sights.size() != b.Sights.size() || a.Present != b.Present)
        return testing::AssertionFailure() << a.Sights.size() << " positions, at " << a.Present << ", not "
                                           << b.Sights.size() << " at " << b.Present;
    for (std::size_t i = 0; i < a.Sights.size(); ++i)
        if (testing::AssertionResult same = Same(a.Sights[i], b.Sights[i]); !same)
            return same << " (position " << i << ")";
    return testing::AssertionSuccess();
}

MaskInfo ByBrush(const CropInfo& rect)
{
    const Ptr<ISettingsPainter> brush = SettingsPainter::Create();
    brush->SetCurrentTool(Tool::BRUSH);
    return {rect, {brush, {}}};
}

using Change = std::function<void(ILumetraUndo&)>;

const Change kUndo = [](ILumetraUndo& h) { h.Undo(); };
const Change kRedo = [](ILumetraUndo& h) { h.Redo(); };
const Change kStep = [](ILumetraUndo& h) { h.AddSettings(Edit(), Picture(7), Mask({1, 4, 1, 4}), {}); };
const Change kMaskStep = [](ILumetraUndo& h) { h.AddMask(Mask({3, 9, 2, 6}, 90), ByBrush({3, 9, 2, 6})); };
const Change kReplace = [](ILumetraUndo& h) { h.ReplaceCurrent(Edit(), Picture(8), Mask({0, 3, 0, 3}), {}); };
const Change kReplaceWithoutMask = [](ILumetraUndo& h) { h.ReplaceCurrent(Edit(), Picture(9), nullptr, {}); };
const Change kMoveShape = [](ILumetraUndo& h) { h.AddShape(Moved(h, 0, 0.7), nullptr); };
const Change kChangeShape = [](ILumetraUndo& h) { h.ChangeShape(Moved(h, 0, 0.8)); };
const Change kNewShape = [](ILumetraUndo& h) { h.AddShape(NewShape(), Picture(10)); };
const Change kRemoveShapes = [](ILumetraUndo& h) { h.RemoveShapes(ShapeType::All); };
const Change kResetAll = [](ILumetraUndo& h) { h.Reset(ResetSettings(kNoIndex)); };
const Change kResetMask = [](ILumetraUndo& h) { h.ResetMask(0); };
const Change kSaved = [](ILumetraUndo& h) { h.SetSaved(!h.IsSaved()); };
const Change kWiden = [](ILumetraUndo& h) {
    Conf::FrameInfo wider = h.GetDrawableFrameInfo();
    wider.Width += 10;
    h.SetDrawableFrameInfo(wider);
};

Change ResetTo(std::uint32_t step)
{
    return [step](ILumetraUndo& h) {
        ResetSettings reset(step);
        reset.SetKeepSrcMask(true);
        h.Reset(reset);
    };
}

/// Changes within a transaction of their own, which ends as `commit` says.
Change Inner(bool commit, std::vector<Change> changes)
{
    return [commit, changes](ILumetraUndo& h) {
        const RAII::UndoTransactionGuard transaction(h.GetUndoTransactionManager(), commit);
        for (const Change& change : changes)
            change(h);
    };
}

struct Sequence
{
    const char* Name;
    std::vector<Change> Changes;
};

const Sequence kSequences[] = {
    {"an undo", {kUndo}},
    {"a redo", {kRedo}},
    {"an undo of a mask step", {kUndo, kUndo}},
    {"an undo and a step", {kUndo, kStep}},
    {"a redo and a mask step", {kRedo, kMaskStep}},
    {"a step and an undo", {kStep, kUndo}},
    {"a mask step, an undo and a redo", {kMaskStep, kUndo, kRedo}},
    {"a reset of everything", {kResetAll}},
    {"an undo and a reset to a step with its masks", {kUndo, ResetTo(1)}},
    {"a reset of the mask", {kResetMask}},
    {"an undo and a reset of the mask", {kUndo, kResetMask}},
    {"a shape moved", {kMoveShape}},
    {"a shape changed in place", {kChangeShape}},
    {"an undo and a shape changed in place", {kUndo, kChangeShape}},
    {"a new shape with pixels", {kNewShape}},
    {"the shapes removed", {kRemoveShapes}},
    {"a replaced step", {kReplace}},
    {"an undo and a replaced step", {kUndo, kReplaceWithoutMask}},
    {"a mask step, an undo and a replaced step", {kMaskStep, kUndo, kReplace}},
    {"a replaced step and mask steps", {kMoveShape, kReplace, kMaskStep, kMaskStep}},
    {"the saved state", {kSaved}},
    {"a wider drawable area", {kWiden}},
    {"a step and a wider drawable area", {kStep, kWiden, kUndo}},
    {"an undo in a committed inner transaction", {Inner(true, {kUndo, kStep}), kMaskStep}},
    {"a redo in a rolled back inner transaction", {kUndo, Inner(false, {kRedo, kRedo, kMaskStep}), kStep}},
    {"deeply nested moves", {Inner(true, {kUndo, Inner(true, {kUndo, kReplace, kRedo}), kResetAll}), kUndo}},
};

/// How many frames, or places for one, the saved history lists.
std::size_t FrameSlots(const ILumetraUndo& history)
{
    return Save(history)["Frames"]["StorageItems"].Count();
}

class HistoryRollbacks : public HistoryFixture, public testing::WithParamInterface<Sequence>
{
protected:
    /// A history with states on both sides of the present: a shape, mask steps and steps, two of them undone.
    HistoryRollbacks()
    {
        history->AddShape(NewShape(), Picture(4));
        history->AddMask(Mask({2, 6, 2, 6}), ByBrush({2, 6, 2, 6}));
        AddStep(1);
        history->AddMask(Mask({0, 5, 0, 5}), {{0, 5, 0, 5}, {}});
        history->AddShape(Moved(*history, 0, 0.3), nullptr);
        AddStep(2);
        history->Undo();
        history->Undo();
    }
};

// The outermost rollback leaves everything as it was at the begin: the present position and what it shows, and every
// position that undo and redo reach from there, whatever the transaction moved.
TEST_P(HistoryRollbacks, LeaveTheHistoryAsItWasAtTheBegin)
{
    const Trail before = TrailOf(*history);
    const std::uint64_t shapes = history->GetShapeCount(ShapeType::All);
    std::uint64_t dataSize = history->GetDataSize();
    history->GetUndoTransactionManager().BeginTransaction();
    for (const Change& change : GetParam().Changes)
        change(*history);
    history->GetUndoTransactionManager().RollbackTransaction();

    EXPECT_EQ(history->CanUndo(), before.Present > 0);
    EXPECT_EQ(history->CanRedo(), before.Present + 1 < before.Sights.size());
    EXPECT_TRUE(Same(TrailOf(*history), before));
    // A shape made within the transaction stays, hidden, with its pixels.
    for (auto shape = static_cast<std::uint32_t>(shapes); shape < history->GetShapeCount(ShapeType::All); ++shape)
        if (const FramePtr pixels = history->GetShapeVideo(shape, kNoIndex))
            dataSize += pixels->GetDataSize();
    EXPECT_EQ(history->GetDataSize(), dataSize) << "frames that only the transaction needed are freed";
    EXPECT_TRUE(Same(TrailOf(*Reopen(Save(*history))), before)) << "in the saved history";
}

// A committed transaction does what the same calls do outside one, except that its changes make one step.
TEST_P(HistoryRollbacks, CommitLikeTheSameCallsOutsideATransaction)
{
    const Ptr<ILumetraUndo> plain = Reopen(Save(*history));
    for (const Change& change : GetParam().Changes)
        change(*plain);
    {
        const auto transaction = Transaction();
        for (const Change& change : GetParam().Changes)
            change(*history);
    }
    EXPECT_TRUE(Same(SightOf(*history), SightOf(*plain)));
    EXPECT_EQ(history->CanRedo(), plain->CanRedo());
    EXPECT_EQ(FrameSlots(*history), FrameSlots(*plain)) << "a commit leaves no empty slot behind";
}

INSTANTIATE_TEST_SUITE_P(Sequences, HistoryRollbacks, testing::ValuesIn(kSequences), [](const auto& test) {
    std::string name = test.param.Name;
    std::ranges::replace_if(
        name, [](char c) { return !std::isalnum(c); }, '_');
    return name;
});

// The host hears of what a transaction moved when it ends, whether a rollback takes it back or a commit keeps it.
TEST_F(HistoryTransactions, TheEndOfATransactionTellsOfWhatMoved)
{
    AddStep(1);
    events.Take();
    {
        const auto transaction = Transaction(false);
        history->Undo();
        EXPECT_THAT(events.Take(), IsEmpty());
    }
    EXPECT_THAT(events.Take(), testing::IsSupersetOf({"undo at 58", "frame 3"}));
    {
        const auto transaction = Transaction();
        history->Undo();
    }
    EXPECT_THAT(events.Take(), testing::IsSupersetOf({"undo at 58", "frame 3"}));
    {
        const auto transaction = Transaction(false);
    }
    EXPECT_THAT(events.Take(), IsEmpty());
}

// A redo within a transaction splits it as an undo does, but only one that moves something: at an end of the history
// neither makes a step of the changes before it.
TEST_F(HistoryTransactions, AnUndoOrRedoAtAnEndOfTheHistoryLeavesTheTransactionWhole)
{
    {
        const auto transaction = Transaction();
        AddStep(1);
        history->Redo();
        AddStep(2);
    }
    EXPECT_EQ(history->GetCount(), 3U);
    history->Undo();
    EXPECT_EQ(history->GetCurrentIndex(), 0U) << "one step for the whole transaction";
    {
        const auto transaction = Transaction();
        history->Undo();
        Select({1, 5, 1, 5});
    }
    EXPECT_EQ(history->GetCurrentMaskIndex(), 1U);
    history->Undo();
    EXPECT_EQ(history->GetCurrentMaskIndex(), 0U);
    EXPECT_FALSE(history->CanUndo());
}

// A shape made within a rolled back transaction is hidden, as one whose creation is undone is, and keeps its index.
TEST_F(HistoryTransactions, AShapeMadeWithinARollbackStaysHidden)
{
    history->AddShape(NewShape(), nullptr);
    {
        const auto transaction = Transaction(false);
        history->AddShape(NewShape(), Picture(3));
    }
    EXPECT_EQ(history->GetShapeCount(ShapeType::All), 2U);
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::All), 1U);
    history->AddShape(NewShape(), nullptr);
    for (const ShapeInfo& shape : history->GetVisibleShapes(ShapeType::All))
        EXPECT_NE(shape->Index, 1) << "the shape of the rolled back transaction";
}

TEST(HistoryTransactionsOfANewHistory, ARolledBackFirstStepLeavesTheHistoryEmpty)
{
    const TempDir folder;
    const Ptr<ILumetraUndo> history = ILumetraUndo::Create(folder.Path(), NumberedNames());
    {
        const RAII::UndoTransactionGuard transaction(history->GetUndoTransactionManager(), false);
        history->AddSettings(ResetStep(), Picture(0), nullptr, {});
    }
    EXPECT_EQ(history->GetCount(), 0U);
    EXPECT_FALSE(history->CanUndo() || history->CanRedo());
    history->AddSettings(ResetStep(), Picture(1), nullptr, {});
    EXPECT_TRUE(SameFrame(history->GetVideo(kNoIndex), Picture(1)));
    EXPECT_EQ(history->GetDataSize(), Picture(1)->GetDataSize());
}

// A step replaced after the redo cut of a transaction, then given mask steps: the rollback takes those back and frees
// their frames, so none of them may stay to be redone.
TEST_F(HistoryTransactions, ARollbackFreesTheMaskStepsOfAStepReplacedAfterTheCut)
{
    AddStep(1);
    history->Undo();
    const Trail before = TrailOf(*history);
    {
        const auto transaction = Transaction(false);
        Select({0, 2, 0, 2});
        history->ReplaceCurrent(Edit(), Picture(2), nullptr, {});
        Select({4, 8, 4, 8});
    }
    ASSERT_NO_THROW((void)history->CanRedo());
    EXPECT_TRUE(Same(TrailOf(*history), before));
}

// An undone step, then a transaction that records a change without pixels, committed: the frames of the undone step
// go, and with them their places in the store, as when the change is made outside a transaction.
TEST_F(HistoryTransactions, ACommitThatCutsTheRedoPartLeavesNoEmptySlots)
{
    const std::uint64_t opened = history->GetDataSize();
    AddStep(1);
    Select({0, 2, 0, 2});
    history->Undo();
    history->Undo();
    const Ptr<ILumetraUndo> plain = Reopen(Save(*history));
    plain->AddShape(NewShape(), nullptr);
    {
        const auto transaction = Transaction();
        history->AddShape(NewShape(), nullptr);
    }
    EXPECT_EQ(FrameSlots(*history), FrameSlots(*plain));
    EXPECT_EQ(FrameSlots(*history), 2U) << "the opened image and its mask slot";
    // The saved form lists only the slots that a state names, so the frames held tell of a slot left behind.
    EXPECT_EQ(history->GetDataSize(), opened) << "the frames of the cut steps are freed";
}

// Replacing a step keeps what could be redone, a mask step of the step itself included: one that adds a block, and
// one that clears, which takes away the whole new mask, far beyond the rectangle it cleared on the old one.
TEST_F(HistoryTransactions, ReplacingAStepKeepsItsMaskStepsToRedo)
{
    const auto withBlock = [](FramePtr mask) {
        mask->Fill(Proc::Color(255, 255, 255), {4, 8, 4, 8});
        return mask;
    };
    const std::pair<FramePtr, FramePtr> steps[] = {{withBlock(Mask({0, 2, 0, 2})), withBlock(Mask({1, 3, 1, 3}))},
                                                   {nullptr, nullptr}};
    for (const auto& [step, redone] : steps) {
        history->ReplaceCurrent(ResetStep(), Picture(0), nullptr, {});
        Select({0, 2, 0, 2});
        history->AddMask(step, {{4, 8, 4, 8}, {}});
        history->Undo();
        history->ReplaceCurrent(Edit(), Picture(1), Mask({1, 3, 1, 3}), {});
        ASSERT_TRUE(history->CanRedo());
        history->Redo();
        EXPECT_TRUE(redone ? SameFrame(CurrentMask(), redone) : !CurrentMask()) << "the step, made on the new mask";
        history->Undo();
        EXPECT_TRUE(SameFrame(CurrentMask(), Mask({1, 3, 1, 3})));
        EXPECT_FALSE(history->CanUndo()) << "the replaced step's done mask steps are gone";
    }
}

} // namespace
} // namespace Dravik::Lumetra
