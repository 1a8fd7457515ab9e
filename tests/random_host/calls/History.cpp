// The calls of the history: undo, redo, reset, steps that the host adds or replaces, and transactions.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

void Host::UndoRedoCall(const HostCall& call)
{
    const bool undo = call.Kind == kUndo;
    const bool can = undo ? Object().CanUndo() : Object().CanRedo();
    const Outcome outcome = undo ? LUMETRA_HOST_CALL(editor->Undo()) : LUMETRA_HOST_CALL(editor->Redo());
    const Snapshot now = Observe();
    if (m_depth > 0) {
        m_tainted = true;
        m_last = now;
        m_lowestInTransaction = std::min(m_lowestInTransaction, now.Step);
        return;
    }
    const bool modelCan = undo ? m_current > 0 : m_current + 1 < m_positions.size();
    Expect(can == modelCan,
           undo ? "CanUndo is true exactly while steps are left" : "CanRedo is true exactly while steps are left",
           "the model has " + std::to_string(m_positions.size()) + " positions, at " + std::to_string(m_current));
    Expect(outcome.Errors.empty() && !outcome.Threw, "Undo and Redo of sound steps succeed", outcome.What);
    Expect(can || outcome.Frames.empty(), "at the ends of the history Undo and Redo raise no event");
    if (can)
        m_current += undo ? -1 : 1;
    Expect(now == m_positions[m_current],
           undo ? "an undo leads back to the earlier state" : "undo then redo gives the identical picture",
           "expected " + m_positions[m_current].Describe() + "\ngot      " + now.Describe());
    m_last = now;
}

void Host::UndoAllCall(const HostCall&)
{
    if (m_depth > 0)
        return;
    Say("// The whole history, undone and redone.");
    CheckWholeHistory(Object());
}

void Host::ResetCall(const HostCall& call)
{
    std::uint32_t index = call.A % 5 == 0 ? kNoIndex : call.B % (Object().GetCurrentIndex() + 2);
    LUMETRA_HOST_STATEMENT((Written{"index", index == kNoIndex ? "kNoIndex" : std::to_string(index)}),
                           ResetSettings settings(index));
    const bool keepSource = call.C % 2 == 1, keepCurrent = call.D % 2 == 1;
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(keepSource)), settings.SetKeepSrcMask(keepSource));
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(keepCurrent)), settings.SetKeepCurrentMask(keepCurrent));
    const Outcome outcome = LUMETRA_HOST_CALL(editor->Reset(settings));
    if (m_depth > 0)
        m_tainted = true;
    else
        ExpectReset(outcome, index, keepSource || keepCurrent);
    Settle(outcome);
    if (call.E % 4 == 0)
        ReplaceResetSource(index);
}

void Host::ReplaceResetSource(std::uint32_t index)
{
    if (m_depth > 0 || m_positions[m_current].Effective == m_positions[m_current].Step)
        return;
    const std::uint32_t source = index == kNoIndex ? 0 : index;
    while (m_current > 0 && m_positions[m_current].Step > source)
        Make(HostCall{.Kind = kUndo});
    if (m_positions[m_current].Step == source)
        Make(HostCall{.Kind = kReplaceCurrent, .A = 5, .B = source + 7, .C = 1});
}

void Host::BeginCall(const HostCall&)
{
    const Snapshot before = Observe();
    LUMETRA_HOST_CALL(editor->GetUndoTransactionManager().BeginTransaction());
    if (m_depth == 0) {
        m_outerPositions = m_positions;
        m_outerCurrent = m_current;
        m_tainted = false;
        m_inPlace = false;
        m_lowestInTransaction = before.Step;
    }
    m_begun.push_back(before);
    m_begunDrawable.push_back(Object().GetDrawableFrameInfo());
    m_last = before;
    ++m_depth;
    Expect(Observe() == before, "beginning a transaction changes nothing");
}

void Host::EndTransactionCall(const HostCall& call)
{
    const bool commit = call.Kind == kCommit;
    const Outcome outcome = commit ? LUMETRA_HOST_CALL(editor->GetUndoTransactionManager().CommitTransaction())
                                   : LUMETRA_HOST_CALL(editor->GetUndoTransactionManager().RollbackTransaction());
    if (m_depth == 0) {
        // Without a transaction there is nothing to end.
        Settle(outcome, false);
        return;
    }
    const Snapshot began = m_begun.back();
    m_begun.pop_back();
    const Conf::FrameInfo drawable = m_begunDrawable.back();
    m_begunDrawable.pop_back();
    if (!commit) {
        ExpectDrawable(drawable, "a rollback brings back the area that shapes are drawn on");
        m_drawable = drawable;
    }
    --m_depth;
    const Snapshot now = Observe();
    // Whatever moved inside, an undo or a redo too, a rollback shows what was shown when its transaction
    // began; only a change that makes no undo step, which no rollback can take back, may still show.
    if (!commit)
        Expect(m_inPlace ? now.Step == began.Step : now == began,
               "a rollback takes back the changes since its transaction began",
               "began at " + began.Describe() + "\nnow      " + now.Describe());
    m_last = now;
    if (m_depth > 0)
        return;
    const bool inPlace = std::exchange(m_inPlace, false);
    if (commit && m_tainted) {
        Relearn();
        // An undo inside made a step of what came before it, so the transaction may have left mask states
        // in several undo steps, from the lowest step it went back to on: none is in a position.
        for (std::uint32_t step = m_lowestInTransaction; step < m_last.Step; ++step)
            m_unknownMasks.insert(step);
        return;
    }
    if (inPlace) {
        // The positions are as many as at the begin, though the change in place may show in them.
        Relearn();
        Expect(m_current == m_outerCurrent && m_positions.size() == m_outerPositions.size(),
               "a rollback takes back the changes since its transaction began",
               "at the begin " + std::to_string(m_outerCurrent) + " of " + std::to_string(m_outerPositions.size()) +
                   " positions, now " + std::to_string(m_current) + " of " + std::to_string(m_positions.size()));
        return;
    }
    m_positions = m_outerPositions;
    m_current = m_outerCurrent;
    if (!commit) {
        // The outermost one leaves the whole history as it was, what could be redone included.
        CheckWholeHistory(Object());
        return;
    }
    if (now == m_positions[m_current]) {
        Expect(Object().CanRedo() == (m_current + 1 < m_positions.size()),
               "a commit without changes keeps what could be redone");
        return;
    }
    Expect(!Object().CanRedo(), "a new step leaves nothing to redo");
    // The mask states that the transaction gave its first step are in no position.
    const std::uint32_t first = m_positions[m_current].Step;
    LearnNewSteps(m_positions[m_current], 1);
    for (std::uint32_t step = first; step < m_last.Step; ++step)
        m_unknownMasks.insert(step);
}

void Host::AddSettingsCall(const HostCall& call)
{
    // A host often replaces the step that an undo has just gone back to, with something left to redo.
    if (call.Kind == kReplaceCurrent && call.C % 3 == 0)
        Make(HostCall{.Kind = kUndo});
    const Conf::FrameInfo size = Size();
    const bool replace = call.Kind == kReplaceCurrent;
    const std::uint32_t choice = call.A % 5;
    const std::uint32_t w = choice == 1 ? size.Width + 2 : size.Width, h = size.Height;
    const PixFmt format = m_options.Alpha ? PixFmt::Rgba : PixFmt::Rgb;
    const std::uint32_t seed = call.B % 1000 + 2;
    const Written formatText{"format", m_options.Alpha ? "PixFmt::Rgba" : "PixFmt::Rgb"};
    LUMETRA_HOST_STATEMENT(
        (LUMETRA_WRITTEN(choice), formatText, LUMETRA_WRITTEN(w), LUMETRA_WRITTEN(h), LUMETRA_WRITTEN(seed)),
        const FramePtr frame = choice == 3 ? nullptr : NoiseFrame(format, w, h, seed));
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(choice), LUMETRA_WRITTEN(w), LUMETRA_WRITTEN(h)),
                           const FramePtr mask = choice == 2   ? MakeMask(w + 1, h)
                                                 : choice == 4 ? MakeMask(w, h, {0, 5, 0, 5})
                                                               : nullptr);
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(choice)),
                           const MaskInfo info = choice == 4 ? MaskInfo({0, 5, 0, 5}, {}) : MaskInfo());
    // Now and then the step gives the picture a resolution of its own.
    const double resolution = call.D % 3 == 1 ? 72.0 + call.E % 300 : -1.0;
    const std::vector<Snapshot> before = m_positions;
    const std::size_t beforeCurrent = m_current;
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(replace), LUMETRA_WRITTEN(resolution)), {
        SettingsCore settings = editor->GetSettings(kNoIndex);
        if (resolution > 0)
            settings.SettingsPassThrough().SetResolution(resolution);
        replace ? editor->ReplaceCurrent(settings, frame, mask, info)
                : editor->AddSettings(settings, frame, mask, info);
    });
    if (!outcome.Refused() && resolution > 0 && m_depth == 0)
        ExpectResolution(resolution, replace);
    if (choice == 3)
        ExpectInvalidInput(outcome, "a step without a picture is refused with InvalidInput");
    else if (choice == 2)
        Expect(outcome.Threw && outcome.ThrownCode == LumetraError::MaskSizeMismatch,
               "a step whose mask has another size than its picture is refused with MaskSizeMismatch", outcome.What);
    else
        Expect(!outcome.Refused(), "a step with a picture and a mask of its size is recorded", outcome.What);
    if (replace && !outcome.Refused()) {
        // The model was wrong to see this as a step: the step is overwritten where it stands, and every
        // position that shows its picture shows the new one.
        RelearnInPlace("ReplaceCurrent adds no step");
        if (m_depth == 0)
            ExpectResetsShowTheirSteps(before, beforeCurrent);
        return;
    }
    Settle(outcome);
}

void Host::TrialCall(const HostCall& call)
{
    // A change tried in a transaction of its own and taken back, as a host tries an edit out: the rollback
    // must leave what could be redone before it.
    Make(HostCall{.Kind = kBegin});
    HostCall change = call;
    change.Kind = call.E % 3 == 0 ? kAddMask : call.E % 3 == 1 ? kAddShapes : kApplyEffect;
    Make(change);
    Make(HostCall{.Kind = kRollback});
}

} // namespace Dravik::Test::Random
