/*
 * Tests the steps of a history: adding, replacing and resetting them, finding their settings, and
 * telling whether the result is saved or modified. The fixture supplies a history whose step 0 is
 * the opened image, already saved, so the first AddStep makes step 1. Step, mask and shape changes
 * share one undo order, which is why many tests mix them and then walk back and forth. Tests of
 * memory compare exact byte sums, and the larger ones run a table of cases against a fresh history
 * each time.
 */
#include "history/Support.h"

#include "Undo/UndoManager.h"

#include <Lumetra/Effects/Color.h>
#include <Lumetra/Effects/Frame.h>

#include <set>

namespace Dravik::Lumetra {
namespace {

using HistorySteps = HistoryFixture;

const EffectsSettingsPackage& PackageOf(const SettingsCore& settings)
{
    // Returned by reference, so the settings must outlive the use of the result.
    return settings.SettingsEffects().PackageSettings();
}

TEST_F(HistorySteps, AnUndoneStepsOwnSettingsCanBeAddedAgain)
{
    history->AddSettings(Edit(Tool::CROP), Picture(1), Mask({1, 2, 1, 2}), {});
    history->Undo();
    // The arguments all come from undone step 1, which this call cuts off. They must stay valid
    // until the new step has taken them over.
    history->AddSettings(history->GetSettings(1), history->GetVideo(1), history->GetMaskVideo(1),
                         history->GetMaskInfo(1));

    EXPECT_EQ(history->GetCount(), 2U);
    EXPECT_EQ(PackageOf(history->GetSettings(1)).GetCurrentToolID(), Tool::CROP);
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(1)));
    // Two pictures of 4 bytes a pixel and one mask of 1 byte. Frames left behind by the undone
    // step would add another 5 bytes a pixel.
    EXPECT_EQ(history->GetDataSize(), (2 * 4 + 1) * kWidth * kHeight) << "the frames of the undone step are released";
}

TEST_F(HistorySteps, BadArgumentsThrowBeforeAnythingChanges)
{
    AddStep(1);
    // Leaves a step to redo. A call that cut the redo part before checking its arguments would be
    // caught at the end, by CanRedo or by an event.
    history->Undo();
    events.Take();

    ShapeInfo stranger = NewShape();
    const std::pair<std::function<void()>, std::string> missing[] = {
        {[&] { history->GetSettings(2); }, "There is no state 2: there are 2"},
        {[&] { history->GetVideo(2); }, "There is no state 2: there are 2"},
        {[&] { history->GetMaskInfo(2); }, "There is no state 2: there are 2"},
        {[&] { history->Reset(ResetSettings(2)); }, "There is no state 2: there are 2"},
        {[&] { history->ResetMask(1); }, "There is no state 1: there are 1"},
        {[&] { history->ChangeShape(stranger); }, "There is no shape -1: there are 0"},
        {[&] {
             // Changes the shape that the row above uses with its index still at -1, so the order
             // of these rows matters.
             stranger->Index = 0;
             history->AddShape(stranger, nullptr);
         },
         "There is no shape 0: there are 0"},
        {[&] { history->GetShapeInfo(0, kNoIndex); }, "There is no shape 0: there are 0"},
        {[&] { ILumetraUndo::Create({}, {})->ReplaceCurrent(Edit(), Picture(1), nullptr, {}); },
         "There is no current state: there are 0"},
    };
    for (const auto& [action, description] : missing)
        EXPECT_EQ(ErrorOf(LumetraError::InvalidInput, action), description);
    EXPECT_THROW(history->AddSettings(Edit(), nullptr, nullptr, {}), LumetraException);
    EXPECT_THROW(history->AddMaskVideo(Picture(1)), LumetraException);

    EXPECT_TRUE(history->CanRedo());
    EXPECT_THAT(events.Take(), IsEmpty());
}

TEST_F(HistorySteps, ReplacingAStepKeepsWhatCanBeRedone)
{
    AddStep(1);
    AddStep(2);
    history->Undo();
    // Differs from the other pictures in size and format, so the frame info must follow the
    // replacement.
    const FramePtr small = NoiseFrame(PixFmt::Rgb, 3, 2);
    history->ReplaceCurrent(Edit(), small, nullptr, {});
    EXPECT_EQ(history->GetDrawableFrameInfo(), small->GetFrameInfo());

    history->Redo();
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(2)));
    // Compares pointers: the replaced step holds the very frame that was handed in.
    EXPECT_EQ(history->GetVideo(1), small);
    EXPECT_EQ(history->GetVideoInfo(1), small->GetFrameInfo());
}

TEST_F(HistorySteps, ReplacingAStepWithMasksLeavesOnlyMovesThatChangeSomething)
{
    AddStep(1);
    {
        // One undo step of a mask change and a shape. Replacing the picture below discards the
        // mask change but must leave the shape's half in the group.
        const auto transaction = Transaction();
        Select({0, 2, 0, 2});
        history->AddShape(NewShape(), nullptr);
    }
    Select({4, 8, 4, 8});
    AddStep(2);
    history->Undo();
    history->Undo(); // The second mask step.
    // The history stands at step 1 with its first selection. The replacement brings a mask of its
    // own, so the mask state before it no longer exists to go back to.
    history->ReplaceCurrent(Edit(), Picture(3), Mask({1, 3, 1, 3}), {});

    using State = std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>;
    // Covers what a move can change here: the step, the number of visible shapes, or the mask.
    const auto state = [&] {
        return State{history->GetCurrentIndex(), history->GetVisibleShapeCount(ShapeType::All),
                     history->GetMaskRevision(kNoIndex)};
    };
    // Moves as far as it can in one direction and returns the number of moves. An undo entry left
    // over from the discarded mask state would give the same state twice and fail.
    const auto walk = [&](bool (ILumetraUndoBase::*can)() const, void (ILumetraUndoBase::*move)()) {
        std::vector<State> states{state()};
        while (((*history).*can)()) {
            ((*history).*move)();
            EXPECT_NE(state(), states.back()) << "move " << states.size();
            states.push_back(state());
        }
        return states.size() - 1;
    };
    EXPECT_EQ(walk(&ILumetraUndoBase::CanUndo, &ILumetraUndoBase::Undo), 2U) << "the shape, then step 1";
    EXPECT_EQ(history->GetCurrentIndex(), 0U);
    EXPECT_EQ(walk(&ILumetraUndoBase::CanRedo, &ILumetraUndoBase::Redo), 4U)
        << "step 1, the shape, the second mask step, step 2";
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(2)));
    history->Undo();
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({4, 8, 4, 8}))) << "the second mask step, made on the new mask";
    history->Undo();
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({1, 3, 1, 3})));
}

TEST_F(HistorySteps, ReplacingAStepFreesTheFramesThatOnlyItHeld)
{
    AddStep(1);
    Select({0, 2, 0, 2});
    Select({4, 8, 4, 8});
    for (unsigned seed = 2; seed < 5; ++seed) {
        history->ReplaceCurrent(Edit(), Picture(seed), Mask({1, 3, 1, 3}), {});
        // What stays is the opened picture, the current picture and its one mask, however often
        // the step is replaced.
        EXPECT_EQ(history->GetDataSize(), (2 * 4 + 1) * kWidth * kHeight) << "replacement " << seed;
    }
    EXPECT_TRUE(SameFrame(Reopen(Save(*history))->GetVideo(1), Picture(4)));

    // A loaded history may name one picture in two steps.
    Core::Property tree = Save(*history);
    // Step 1 now names the opened image's frame, so replacing step 1 must not free it.
    tree["Items"].ChildAt(1)->SetChild("FrameIndex", 0);
    history = Reopen(tree);
    history->ReplaceCurrent(Edit(), Picture(5), nullptr, {});
    EXPECT_TRUE(SameFrame(history->GetVideo(0), Picture(0)));
}

TEST_F(HistorySteps, FindsSettingsAndPackagesUpToTheCurrentStep)
{
    AddStep(1);
    AddStep(2);
    AddStep(3, ResetStep(Tool::CROP, 1));
    // The answer is the base index that the reset was given, 1, and not the reset's own position,
    // 3.
    EXPECT_EQ(history->GetPackageIndex(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET), 1U);
    EXPECT_EQ(history->GetPackageIndex("another"), kNoIndex);
    // Asked from steps 3, 2, 1 and 0 in turn. The nearest edit at or before the current step wins,
    // and at the opened image there is none.
    for (const std::uint32_t expected : {2U, 2U, 1U, kNoIndex}) {
        EXPECT_EQ(history->FindSettings(Edit().SettingsEffects()), expected);
        history->Undo();
    }
}

TEST_F(HistorySteps, RevisionsChangeWithThePixelsAndNeverReturn)
{
    std::set<std::uint64_t> seen;
    // Notes each revision as it checks it, so it answers true once per value.
    const auto isNew = [&](std::uint64_t revision) { return seen.insert(revision).second; };
    AddStep(1);
    EXPECT_TRUE(isNew(history->GetVideoRevision(1)) && isNew(history->GetMaskRevision(1)));
    Select({0, 2, 0, 2});
    EXPECT_TRUE(isNew(history->GetMaskRevision(1)));

    const std::uint64_t inMemory = history->GetDataSize();
    Save(*history);
    // Saving leaves both revisions as they were: each has been seen before.
    EXPECT_FALSE(isNew(history->GetVideoRevision(1)) || isNew(history->GetMaskRevision(1)));
    EXPECT_TRUE(history->HasMask(1));
    EXPECT_EQ(history->GetDataSize(), inMemory) << "saving moves nothing out of memory";

    history->Undo();
    // The mask looks as it did before the selection, yet its revision is a new one. Whoever keeps
    // results by revision may see the same pixels under two numbers, but not two contents under
    // one.
    EXPECT_TRUE(isNew(history->GetMaskRevision(1)));
    history->Undo();
    AddStep(2); // In the same slots of the store.
    EXPECT_TRUE(isNew(history->GetVideoRevision(1)) && isNew(history->GetMaskRevision(1)));
}

TEST_F(HistorySteps, AStepThatChangesNothingKeepsTheSavedState)
{
    // Settings that change nothing themselves; the package index names the step they build on.
    const auto neutralOn = [](std::uint32_t base) {
        SettingsCore settings(VibranceSettings::CreateBase());
        settings.SettingsEffects().PackageSettings().SetPackageIndex(base);
        return settings;
    };
    SettingsCore empty(EmptySettings::CreateBase());
    empty.SettingsEffects().PackageSettings().SetCurrentTool(Tool::ADJUST);

    // Step 1 has no effect on top of the saved opened image, so the history still counts as saved.
    AddStep(1, empty);
    EXPECT_TRUE(history->IsSaved());
    // These become steps 2 to 7. Step 2 is a real edit; step 3 is empty but follows it, step 4
    // builds on it, and steps 5 and 6 name no existing base. Step 7 changes nothing on step 1,
    // which is as good as saved, and so is saved again.
    const std::pair<SettingsCore, bool> cases[] = {{Edit(), false},
                                                   {empty, false},
                                                   {neutralOn(2), false},
                                                   {neutralOn(99), false},
                                                   {neutralOn(kNoIndex), false},
                                                   {neutralOn(1), true}};
    for (const auto& [settings, saved] : cases) {
        AddStep(2, settings);
        EXPECT_EQ(history->IsSaved(), saved) << "step " << history->GetCurrentIndex();
    }
    history->Undo();
    EXPECT_FALSE(history->IsSaved());
}

// The opened image is saved by the fixture. Each case makes changes, saves, then moves: only the saved state of the
// whole history answers saved, and a change made after an undo leaves it behind for good.
TEST_F(HistorySteps, OnlyTheLastSavedStateOfTheWholeHistoryIsSaved)
{
    using Moves = std::vector<std::pair<std::function<void(ILumetraUndo&)>, bool>>;
    const auto undo = [](ILumetraUndo& h) { h.Undo(); };
    const auto redo = [](ILumetraUndo& h) { h.Redo(); };
    const auto edit = [this](ILumetraUndo&) { AddStep(3); };
    const auto shape = [](ILumetraUndo& h) { h.AddShape(NewShape(), nullptr); };
    const auto move = [](ILumetraUndo& h) { h.AddShape(Moved(h, 0, 0.3), nullptr); };
    const auto remove = [](ILumetraUndo& h) { h.RemoveShapes(ShapeType::All); };
    const auto rolledBack = [this](ILumetraUndo& h) {
        // The rollback happens as the lambda ends and takes back the undo as well as the new step.
        const auto transaction = Transaction(false);
        h.Undo();
        AddStep(4);
    };
    // Replaces the history that the parameter refers to, so the parameter must not be used
    // afterwards. The loop below takes the current history anew for each move.
    const auto reloaded = [this](ILumetraUndo& h) { history = Reopen(Save(h)); };
    const auto unsaved = [](ILumetraUndo& h) { h.SetSaved(false); };
    const auto resetUndone = [](ILumetraUndo& h) {
        h.Reset(ResetSettings(0));
        h.Undo();
    };
    struct Case
    {
        std::string name;
        std::vector<std::function<void(ILumetraUndo&)>> before;
        Moves after;
    };
    // In the third row the save is at step 1. After the undo another step 1 takes its place, so no
    // later move can reach the saved state again. In the fifth row nothing is done before saving:
    // the shape is a change, its removal cancels it, and the two undos pass through the same two
    // answers.
    const Case cases[] = {
        {"a shape, then a step", {shape, edit}, {{undo, false}, {undo, false}, {redo, false}, {redo, true}}},
        {"a step, then a shape", {edit, shape}, {{undo, false}, {undo, false}, {redo, false}, {redo, true}}},
        {"an edit cuts the save off", {edit}, {{undo, false}, {edit, false}, {undo, false}}},
        {"a shape change cuts it off", {shape, edit}, {{undo, false}, {move, false}, {undo, false}}},
        {"a shape that came and went", {}, {{shape, false}, {remove, true}, {undo, false}, {undo, true}}},
        {"a saved shape moved and taken away", {shape, move}, {{undo, false}, {move, false}, {remove, false}}},
        {"a rollback", {edit}, {{rolledBack, true}, {undo, false}, {redo, true}}},
        {"a reload", {shape, edit}, {{reloaded, true}, {undo, false}, {undo, false}, {redo, false}, {redo, true}}},
        {"an undone reset", {edit, shape}, {{resetUndone, true}, {undo, false}, {redo, true}}},
        {"a change marked unsaved", {}, {{shape, false}, {unsaved, false}, {undo, true}, {redo, false}}},
        {"the saved state marked unsaved", {shape}, {{unsaved, false}, {undo, false}, {redo, false}}},
    };
    for (const Case& c : cases) {
        history = nullptr; // Its records go before the next history numbers its own.
        history = ILumetraUndo::Create(folder.Path(), NumberedNames());
        history->AddSettings(ResetStep(), Picture(0), nullptr, {});
        history->SetSaved(true);
        for (const auto& change : c.before)
            change(*history);
        history->SetSaved(true);
        for (std::size_t at = 0; at < c.after.size(); ++at) {
            // Runs one after the other on the same history, so each answer depends on all the
            // moves before it.
            c.after[at].first(*history);
            EXPECT_EQ(history->IsSaved(), c.after[at].second) << c.name << ", move " << at;
        }
    }
}

TEST_F(HistorySteps, IsModifiedFollowsResetsBackToTheOpenedImage)
{
    EXPECT_FALSE(history->IsModified());
    // These become steps 1 to 8, and each reset is followed to its base. Step 3 leads to step 2
    // and from there to the opened image, so nothing is modified; step 4 leads to the edit in step
    // 1. A reset to itself or to a missing step never arrives and counts as modified.
    const std::pair<SettingsCore, bool> steps[] = {
        {Edit(), true},
        {ResetStep(Tool::CROP, 0), false},
        {ResetStep(Tool::CROP, 2), false},
        {ResetStep(Tool::CROP, 1), true},
        {ResetStep(Tool::CROP, 5), true}, // Leads to itself.
        {ResetStep(Tool::CROP, 99), true},
        {ResetStep(Tool::CROP, kNoIndex), true},
        {ResetStep(), false},
    };
    for (const auto& [settings, modified] : steps) {
        // The picture is the same each time, so the answer can only come from the settings.
        AddStep(1, settings);
        EXPECT_EQ(history->IsModified(), modified) << "step " << history->GetCurrentIndex();
    }

    // A selection or a visible shape is a modification too, even on top of a step that is none.
    Select({0, 1, 0, 1});
    EXPECT_TRUE(history->IsModified());
    history->Undo();
    history->AddShape(NewShape(), nullptr);
    EXPECT_TRUE(history->IsModified());
}

// A reset to an edit shows the edit's picture, also from a step without a tool and to an edit that the reset's own
// redo cut drops.
TEST_F(HistorySteps, AResetToAnEditIsModified)
{
    AddStep(1);
    history->Reset(ResetSettings(kNoIndex));
    // Becomes step 3, after the edit and the reset of everything. The three undos below then lead
    // back to the opened image.
    history->Reset(ResetSettings(1));
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(1)));
    EXPECT_TRUE(history->IsModified()) << "from a reset of everything";

    history->Undo();
    history->Undo();
    history->Undo();
    history->Reset(ResetSettings(1));
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(1)));
    EXPECT_TRUE(history->IsModified()) << "from the opened image, to an edit left to redo";
}

TEST_F(HistorySteps, ResettingEverythingRestoresTheFirstSettingsAndHidesTheShapes)
{
    SettingsCore opened = ResetStep();
    // A marker on the first step, so that the check below can tell that the reset brought the
    // first settings back and not plain new ones.
    opened.SetBackgroundSettings(MakeRef<BackgroundSettings>());
    history->ReplaceCurrent(opened, Picture(0), nullptr, {});
    history->SetSaved(true);
    AddStep(1);
    history->AddShape(NewShape(), nullptr);

    // Becomes step 2 with package index 0. The picture and settings are those saved and the shape
    // is hidden, so the history is both unmodified and saved.
    history->Reset(ResetSettings(kNoIndex));
    EXPECT_THAT(events.Take(), testing::Contains("frame 7"));
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(0)));
    EXPECT_TRUE(history->GetSettings(2).GetBackgroundSettings());
    EXPECT_EQ(PackageOf(history->GetSettings(2)).GetPackageIndex(), 0U);
    EXPECT_FALSE(history->IsModified());
    EXPECT_TRUE(history->IsSaved());
}

TEST_F(HistorySteps, ResetToAnUndoneStepTakesItsMasksAlong)
{
    AddStep(1, Edit(Tool::CROP));
    AddStep(2);
    Select({0, 2, 0, 2});
    Select({5, 9, 5, 9});

    // Loaded, a history may stand anywhere; here it stands before a step whose masks are done.
    Core::Property tree = Save(*history);
    // Step and undo position are set together, as they must agree. Undo entries 2 to 4, the second
    // step and its two selections, are now left to redo, while that step's mask list still stands
    // at its end.
    tree.SetChild("Index", 1);
    tree["UndoManager"].SetChild("Index", 1);
    history = Reopen(tree);

    ResetSettings reset(2);
    reset.SetKeepSrcMask(true);
    history->Reset(reset);
    // The old step 2 was cut off and the reset took its number, so the count stays at 3.
    EXPECT_EQ(history->GetCount(), 3U);
    EXPECT_EQ(PackageOf(history->GetSettings(2)).GetCurrentToolID(), Tool::CROP) << "borrowed from the step left";
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(2)));
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({5, 9, 5, 9})));
    history->Undo();
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({0, 2, 0, 2})));
    // The first undo above took back one selection. This one takes back the other and the next the
    // step itself, so each mask state came along as a move of its own.
    history->Undo();
    history->Undo();
    EXPECT_EQ(history->GetCurrentIndex(), 1U);
}

TEST_F(HistorySteps, ResetKeepsTheCurrentMaskOnlyWhereItFits)
{
    ResetSettings reset(0);
    reset.SetKeepCurrentMask(true);
    AddStep(1);
    Select({1, 3, 1, 3});
    history->Reset(reset);
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({1, 3, 1, 3})));

    // This mask measures 40 by 40, which is not the size of the opened picture, so the reset below
    // has to drop it despite the request.
    history->AddSettings(Edit(), NoiseFrame(PixFmt::Rgb, 40, 40), MakeMask(40, 40, {1, 30, 1, 30}), {});
    history->Reset(reset);
    EXPECT_FALSE(CurrentMask());
}

// At the current step, or at the opened image with kNoIndex, the mask has the picture's size: kept, it stays as it
// is, and no mask step is recorded; not kept, a mask step clears it.
TEST_F(HistorySteps, ResetToTheCurrentStepKeepsTheMaskThatItIsAskedToKeep)
{
    // The order matters: with kNoIndex the history must still stand at the opened image, and the
    // second pass adds step 1 and resets to it.
    for (const std::uint32_t index : {kNoIndex, 1U}) {
        SCOPED_TRACE(index);
        if (index != kNoIndex)
            AddStep(1);
        Select({1, 3, 1, 3});
        const std::uint32_t maskIndex = history->GetCurrentMaskIndex();
        ResetSettings reset(index);
        reset.SetKeepCurrentMask(true);
        history->Reset(reset);
        EXPECT_TRUE(SameFrame(CurrentMask(), Mask({1, 3, 1, 3})));
        EXPECT_EQ(history->GetCurrentMaskIndex(), maskIndex);
        // A reset to the step already shown adds no step.
        EXPECT_EQ(history->GetCount(), index == kNoIndex ? 1U : 2U);

        reset.SetKeepCurrentMask(false);
        history->Reset(reset);
        EXPECT_FALSE(CurrentMask());
        // Clearing the mask is recorded and can be undone, so the mask index goes up by one.
        EXPECT_EQ(history->GetCurrentMaskIndex(), maskIndex + 1);
    }
}

TEST_F(HistorySteps, ResetHidesTheForegroundAndKeepsItInUseWithItsMask)
{
    ShapeInfo group = NewShape<GroupInfo>();
    group->ToGroupInfo().Rendering.Items.push_back(NewShape<ForegroundInfo>());
    history->AddShapes({NewShape<ForegroundInfo>(), group});

    // Both passes start alike, as the undo at the end shows the shapes again.
    for (const bool keep : {false, true}) {
        ResetSettings reset(0);
        reset.SetKeepSrcMask(keep);
        history->Reset(reset);
        EXPECT_THAT(events.Take(), testing::Contains("frame 6"));
        const ShapeInfo foreground = history->GetShapeInfo(0, kNoIndex);
        EXPECT_FALSE(foreground->Visible);
        // Hidden either way, the foreground stays in use exactly when the source mask is kept.
        EXPECT_EQ(foreground->ToForegroundInfo().Rendering.InUse, keep);
        // The reset goes to the step that is already current, so only the shapes change.
        EXPECT_EQ(history->GetCount(), 1U);
        history->Undo();
    }
}

/// A participant that counts its moves.
struct CountedItem final : IMultiUndoItem
{
    void Undo() override { --State; }
    void Redo() override { ++State; }
    const std::string& GetName() const override { return Name; }
    void ClearRedo() override {}
    std::uint32_t GetLastFrameIndex() const override { return kNoIndex; }

    std::string Name = "counted";
    int State = 0;
};

// A replaced step may count more states than the steps after the opened image still hold, as in a loaded history.
TEST(UndoManager, ForgettingStatesNeverDropsTheOpenedImage)
{
    std::recursive_mutex mutex;
    FrameStorage frames({}, {});
    UndoManager manager(frames, mutex);
    CountedItem item;
    manager.AddItem(&item); // The opened image.
    manager.AddItem(&item);
    // Asks for two states to be forgotten where just one lies above the opened image. That one
    // goes and the first entry stays, so there is nothing to undo.
    manager.Forget(&item, 2, 0);
    EXPECT_FALSE(manager.CanUndo());

    manager.AddItem(&item);
    ASSERT_TRUE(manager.CanUndo());
    manager.Undo();
    // Adding an item does not move it, so the count starts at 0 and exactly one undo has reached
    // it.
    EXPECT_EQ(item.State, -1);
    EXPECT_FALSE(manager.CanUndo());
}

/// Where the history stands, and what it shows there.
struct Position
{
    std::uint32_t Step;
    std::uint32_t MaskStep;
    FramePtr Picture;
    FramePtr Mask;
    double ShapeX;
    // Bytes held in memory; shows frames that were not freed even where everything visible agrees.
    std::uint64_t DataSize;
};

testing::AssertionResult Same(const Position& a, const Position& b)
{
    if (a.Step != b.Step || a.MaskStep != b.MaskStep || a.ShapeX != b.ShapeX || a.DataSize != b.DataSize)
        return testing::AssertionFailure()
               << "step " << a.Step << "." << a.MaskStep << " with shape at " << a.ShapeX << " and " << a.DataSize
               << " bytes, not " << b.Step << "." << b.MaskStep << " at " << b.ShapeX << " with " << b.DataSize;
    // True when exactly one of the masks is missing. It has to come first, so that SameFrame gets
    // two real frames.
    if (!a.Mask != !b.Mask || (a.Mask && !SameFrame(a.Mask, b.Mask)))
        return testing::AssertionFailure() << "another mask";
    return SameFrame(a.Picture, b.Picture);
}

// Whatever a transaction changes, a rollback leaves the history as it was before it began: what could be redone
// then can be redone after, and the frames of what it took back are freed. A commit makes the same cut as the same
// changes make outside a transaction.
TEST_F(HistorySteps, ARolledBackTransactionKeepsWhatCouldBeRedone)
{
    const auto positionOf = [](const ILumetraUndo& h) {
        // Braced values are evaluated from left to right, so the size is taken after both frames
        // have been read.
        return Position{h.GetCurrentIndex(),
                        h.GetCurrentMaskIndex(),
                        h.GetVideo(kNoIndex),
                        h.GetMaskVideo(kNoIndex),
                        h.GetShapeInfo(0, kNoIndex)->Position.PositionX,
                        h.GetDataSize()};
    };
    using Change = std::function<void(ILumetraUndo&)>;
    const std::pair<const char*, Change> undone[] = {
        {"step", [](ILumetraUndo& h) { h.AddSettings(Edit(), Picture(1), nullptr, {}); }},
        {"mask step",
         [](ILumetraUndo& h) {
             h.AddMaskVideo(Mask({0, 5, 0, 5}));
         }},
        {"shape state", [](ILumetraUndo& h) { h.AddShape(Moved(h, 0, 0.3), nullptr); }},
    };
    const std::pair<const char*, Change> changes[] = {
        {"step",
         [](ILumetraUndo& h) {
             h.AddSettings(Edit(), Picture(2), Mask({1, 3, 1, 3}), {});
         }},
        {"mask step",
         [](ILumetraUndo& h) {
             h.AddMaskVideo(Mask({2, 8, 2, 8}));
         }},
        {"shape state", [](ILumetraUndo& h) { h.AddShape(Moved(h, 0, 0.6), nullptr); }},
        {"reset", [](ILumetraUndo& h) { h.Reset(ResetSettings(kNoIndex)); }},
    };
    // Has a mask step and a shape with pixels on top of the opened image, so each kind of change
    // has an earlier state to return to.
    const auto opened = [&] {
        Ptr<ILumetraUndo> fresh = ILumetraUndo::Create(folder.Path(), NumberedNames());
        fresh->AddSettings(ResetStep(), Picture(0), nullptr, {});
        fresh->AddMaskVideo(Mask({4, 6, 4, 6}));
        fresh->AddShape(NewShape(), Picture(4));
        return fresh;
    };
    for (const auto& [undoneName, undo] : undone) {
        for (const auto& [changeName, change] : changes) {
            SCOPED_TRACE(std::string("an undone ") + undoneName + ", then a " + changeName);
            history = opened();
            undo(*history);
            // Where a redo must lead. The position after the undo, taken next, is where the
            // rollback must end.
            const Position done = positionOf(*history);
            history->Undo();
            const Position before = positionOf(*history);
            {
                const auto transaction = Transaction(false);
                change(*history);
            }
            EXPECT_TRUE(Same(positionOf(*history), before));
            EXPECT_TRUE(history->CanRedo());
            history->Redo();
            EXPECT_TRUE(Same(positionOf(*history), done));

            // An undo within the transaction leaves it open: the change that follows is taken back with the rest,
            // and so is the undo.
            history = opened();
            undo(*history);
            {
                const auto transaction = Transaction(false);
                history->Undo();
                change(*history);
            }
            // The transaction began before the undo, so the rollback returns to the undone change
            // itself, and nothing is left to redo.
            EXPECT_TRUE(Same(positionOf(*history), done)) << "after an undo within the transaction";
            EXPECT_FALSE(history->CanRedo()) << "after an undo within the transaction";

            // The yardstick for a commit: the same undo and change made without a transaction. The
            // rolled back history is undone first, so that both start from the same place.
            const Ptr<ILumetraUndo> plain = opened();
            undo(*plain);
            plain->Undo();
            change(*plain);
            history->Undo();
            {
                const auto transaction = Transaction();
                change(*history);
            }
            EXPECT_FALSE(history->CanRedo());
            // The sizes are compared too, so a commit must also free the frames of the step it cut
            // off.
            EXPECT_TRUE(Same(positionOf(*history), positionOf(*plain)));
        }
    }
}

TEST(ResetSettings, LoadsWhatItSaved)
{
    ResetSettings saved(3);
    saved.SetKeepCurrentMask(true);
    saved.SetToolId(ToolsId(Tool::CROP));
    // Starts with another index and no flags set, so the values checked below must come from the
    // loaded tree.
    ResetSettings loaded(0);
    Load(Save(saved), loaded);
    EXPECT_EQ(loaded.GetIndex(), 3U);
    EXPECT_TRUE(loaded.GetKeepCurrentMask() && !loaded.GetKeepSrcMask());
    EXPECT_EQ(loaded.GetToolId().GetCurrentToolID(), Tool::CROP);
}

} // namespace
} // namespace Dravik::Lumetra
