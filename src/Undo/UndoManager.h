#pragma once

#include "Undo/DrawerEventQueue.h"
#include "Undo/FrameStorage.h"

#include <Lumetra/IUndoManager.h>

#include <mutex>
#include <optional>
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

    /// What the first redo cut of an open transaction has set aside: the steps, where they followed, the participants
    /// then registered (the first ones, which hold their redo states), and the frames in [FramesBegin, FramesEnd) that
    /// the cut would have removed.
    struct HeldRedo
    {
        std::vector<Step> Steps;
        std::size_t DoneCount = 0;
        std::size_t Participants = 0;
        std::uint32_t FramesBegin = 0;
        std::uint32_t FramesEnd = 0;
    };

    void AppendStep(Step step);
    void RemoveFramesAbove(std::uint32_t last);
    void ReleaseHeldRedo(bool restore);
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
    /// For each open transaction, outermost first, how many participants were pending when it began.
    std::vector<std::size_t> m_openedAt;
    std::optional<HeldRedo> m_held; ///< From the first redo cut of a transaction to its end.
};

} // namespace Dravik::Lumetra
