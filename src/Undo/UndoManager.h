#pragma once

#include "Undo/DrawerEventQueue.h"
#include "Undo/FrameStorage.h"

#include <Lumetra/IUndoManager.h>

#include <mutex>
#include <vector>

namespace Dravik::Lumetra {

/// The top of the history: which participants changed in which undo step. Every drawer event passes through its queue.
/// Hosts reach it directly, so it takes the history's lock itself.
class UndoManager final : public IUndoManager, public IUndoTransactionManager, public ToolsId, public RefCountImpl
{
public:
    UndoManager(FrameStorage& frames, std::recursive_mutex& mutex);

    /// Where the parts of the history raise their events.
    IDrawerEventHandler& GetEventSink() { return m_events; }

    void RegisterItem(IMultiUndoItem* item) override;
    void AddItem(IMultiUndoItem* item) override;
    void ClearRedo() override;

    /// Drops the participant's last `done` shares in the steps up to the current one and in the open transaction, and
    /// its first `undone` shares in the steps after, with the steps that are left empty. For states that a participant
    /// has lost without an undo, so that every step that remains moves something.
    void Forget(const IMultiUndoItem* item, std::size_t done, std::size_t undone);

    bool CanUndo() const override;
    bool CanRedo() const override;

    /// How many shares the participant has of the step that Undo, or Redo, would move over.
    std::size_t CountInNextUndo(const IMultiUndoItem* item) const;
    std::size_t CountInNextRedo(const IMultiUndoItem* item) const;
    void Undo() override;
    void Redo() override;
    IUndoTransactionManager& GetUndoTransactionManager() override { return *this; }

    // Pictures are the history's business; the manager holds none.
    std::uint64_t GetDataSize() const override { return 0; }
    void Reset(const ResetSettings&) override {}
    void AddSettings(const SettingsCore&, const Proc::FramePtr&, const Proc::FramePtr&, const MaskInfo&) override {}
    void ReplaceCurrent(const SettingsCore&, const Proc::FramePtr&, const Proc::FramePtr&, const MaskInfo&) override {}

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    void RegisterDrawerEventHandler(IDrawerEventHandler* handler) override { m_events.RegisterEventHandler(handler); }
    void UnregisterDrawerEventHandler(IDrawerEventHandler* handler) override
    {
        m_events.UnregisterEventHandler(handler);
    }

    void Serialize(const Tavrin::WriterPtr& writer) const override;

    /// The participants must have been registered.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    /// A participant appears once for each state that it gained.
    using Step = std::vector<IMultiUndoItem*>;

    /// The steps at the begin of an open transaction, for its rollback to come back to.
    struct Mark
    {
        std::vector<Step> Steps;
        std::size_t DoneCount = 0;
        Step Pending;
    };

    void AppendStep(Step step);
    void MarkParticipant(IMultiUndoItem* item, std::size_t times);
    void ClosePending();
    bool ReturnToMark(const Mark& mark);
    void MoveDeferred(std::int32_t site, const std::function<void()>& move);
    template <class Iterator>
    void MoveAll(Iterator first, Iterator last, void (IMultiUndoItem::*move)(), void (IMultiUndoItem::*back)());
    void RaiseUndoEvent(std::int32_t site);
    Step ReadStep(const Tavrin::ReaderPtr& reader) const;

    FrameStorage& m_frames;
    std::recursive_mutex& m_mutex;
    DrawerEventQueue m_events; ///< Deferring while a transaction is open and while an undo or a redo runs.
    std::vector<IMultiUndoItem*> m_participants;
    std::vector<Step> m_steps;
    std::size_t m_doneCount = 0; ///< The steps up to and including the current one.
    Step m_pending;
    std::vector<Mark> m_marks; ///< One for each open transaction, the outermost first.
    /// Participants that keep no marks of their own: a rollback undoes what they gained instead.
    std::vector<const IMultiUndoItem*> m_unmarked;
    bool m_moved = false; ///< An undo or a redo within the open transaction, which its commit must tell of.
};

} // namespace Dravik::Lumetra
