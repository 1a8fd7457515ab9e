#pragma once

#include "Undo/BackgroundStorage.h"
#include "Undo/FrameStorage.h"
#include "Undo/MaskUndo.h"
#include "Undo/ShapeUndo.h"
#include "Undo/UndoManager.h"

#include <Lumetra/ILumetraUndo.h>

namespace Dravik::Lumetra {

/// Owns the parts of a history and holds its lock around every call into them.
///
/// An argument may refer to a state that the call's own redo cut destroys, so arguments are copied before the cut.
class LumetraUndo final : public ILumetraUndo, public RefCountImpl
{
public:
    /// From this many bytes in memory on, frames are swapped out.
    static constexpr std::uint64_t kSwapThreshold = std::uint64_t{250} * 1024 * 1024;

    /// The ledger is the session's (see `RecordFolder`, also for `held`), if it has one.
    LumetraUndo(const ioPath& folder, const FileNameGenerator& generator, std::uint64_t swapThreshold = kSwapThreshold,
                const ioPath& ledger = {}, HoldCheck held = {});
    ~LumetraUndo() override;

    // Steps: LumetraUndo.cpp.
    void AddSettings(const SettingsCore& settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                     const MaskInfo& maskInfo) override;
    void ReplaceCurrent(const SettingsCore& settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                        const MaskInfo& maskInfo) override;
    std::uint64_t GetCount() const override { return Locked(m_steps)->GetCount(); }
    std::uint32_t GetCurrentIndex() const override { return Locked(m_steps)->GetCurrentIndex(); }
    const SettingsCore& GetSettings(std::uint32_t step) const override { return Locked(m_steps)->GetItem(step).Value; }
    Proc::FramePtr GetVideo(std::uint32_t step) const override { return Locked(m_frames)->GetFrame(FrameOf(step)); }
    Proc::FramePtr GetVideoOriginal() const override { return GetVideo(0); }
    Conf::FrameInfo GetVideoInfo(std::uint32_t step) const override
    {
        return Locked(m_frames)->GetFrameInfo(FrameOf(step));
    }
    std::uint64_t GetVideoRevision(std::uint32_t step) const override
    {
        return Locked(m_frames)->GetRevision(FrameOf(step));
    }
    std::uint32_t GetPackageIndex(const std::string& packageName) const override;
    std::uint32_t FindSettings(const EffectsSettings& effects) const override;
    bool IsModified() const override;
    bool IsSaved() const override;
    void SetSaved(bool saved) override;
    void SetDrawableFrameInfo(const Conf::FrameInfo& info) override;
    const Conf::FrameInfo& GetDrawableFrameInfo() const override { return m_drawableInfo; }

    // Masks and resets: LumetraUndoReset.cpp.
    void AddMask(const Proc::FramePtr& mask, const MaskInfo& info) override;
    void AddMaskVideo(const Proc::FramePtr& mask) override;
    void ResetMask(std::uint32_t maskIndex) override;
    void Reset(const ResetSettings& settings) override;
    std::uint32_t GetCurrentMaskIndex() const override { return LockedMasks(kNoIndex)->GetCurrentIndex(); }
    Proc::FramePtr GetMaskVideo(std::uint32_t step) const override { return LockedMasks(step)->GetMask(); }
    bool HasMask(std::uint32_t step) const override { return LockedMasks(step)->HasMask(); }
    const MaskInfo& GetMaskInfo(std::uint32_t step) const override { return LockedMasks(step)->GetMaskInfo(); }
    std::uint64_t GetMaskRevision(std::uint32_t step) const override { return LockedMasks(step)->GetRevision(); }
    std::uint64_t GetMaskPixelCount(const std::vector<std::uint8_t>& values) const override;

    // Storage: LumetraUndoStorage.cpp.
    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;
    void CheckMemory() override;
    void SetStorageFailureHandler(std::function<void(const std::exception_ptr& error)> handler) override
    {
        Locked(m_storageFailureHandler)->swap(handler);
    }
    void ConfirmSessionSaved() override { Locked(m_frames)->ConfirmIndex(); }
    std::uint64_t GetDataSize() const override { return m_frames.GetDataSize(); }
    void SetDataOutputFactory(DataOutputFactory factory) override
    {
        Locked(m_frames)->SetDataOutputFactory(std::move(factory));
    }
    void SetSynchronous(bool synchronous) override { Locked(m_frames)->SetSynchronous(synchronous); }
    void MergeForeground() override {}
    Proc::FramePtr GetBackgroundVideo(const ioPath& file) override { return Locked(m_backgrounds)->GetFrame(file); }
    void TidyFolder() const { Locked(m_frames)->TidyFolder(); }

    /// Renames the records of a stored history, as `FrameStorage::RenameRecords` does.
    static void RenameRecords(Core::Property& history, const RecordRenamer& rename);

    /// The records that a session dump names, each as loading finds it in the folder; none when the dump cannot be
    /// read, or is none.
    static RecordFolder::Names RecordsOfDump(const ioPath& dump);
    /// The same, of a dump's text.
    static RecordFolder::Names RecordsOfDumpText(std::string_view dump);

    bool CanUndo() const override;
    bool CanRedo() const override;

    // The manager takes the lock itself.
    void Undo() override { m_manager->Undo(); }
    void Redo() override { m_manager->Redo(); }
    IUndoManager* GetUndoManager() const override { return m_manager.get(); }
    IUndoTransactionManager& GetUndoTransactionManager() override { return *m_manager; }
    void RegisterEventHandler(IDrawerEventHandler* handler) override { m_manager->RegisterDrawerEventHandler(handler); }
    void UnregisterEventHandler(IDrawerEventHandler* handler) override
    {
        m_manager->UnregisterDrawerEventHandler(handler);
    }
    std::recursive_mutex& GetMutex() const override { return m_mutex; }

    // Shapes.
    void AddShape(const ShapeInfo& shape, const Proc::FramePtr& frame) override
    {
        Locked(m_shapes)->AddShape(shape, frame);
    }
    void AddShapes(const std::vector<ShapeInfo>& shapes) override { Locked(m_shapes)->AddShapes(shapes); }
    void ChangeShape(const ShapeInfo& shape) override { Locked(m_shapes)->ChangeShape(shape); }
    bool RemoveShapes(ShapeType kinds) override { return Locked(m_shapes)->RemoveShapes(kinds); }
    void RefreshShapeItems() override { Locked(m_shapes)->RefreshShapeItems(); }
    std::uint64_t GetShapeCount(ShapeType kinds) const override { return Locked(m_shapes)->GetShapeCount(kinds); }
    std::uint64_t GetVisibleShapeCount(ShapeType kinds) const override
    {
        return Locked(m_shapes)->GetVisibleShapeCount(kinds);
    }
    std::vector<ShapeInfo> GetShapes(ShapeType kinds) const override { return Locked(m_shapes)->GetShapes(kinds); }
    std::vector<ShapeInfo> GetVisibleShapes(ShapeType kinds) const override
    {
        return Locked(m_shapes)->GetVisibleShapes(kinds);
    }
    std::uint32_t GetShapeCurrentIndex(std::uint32_t shape) const override
    {
        return Locked(m_shapes)->GetShapeCurrentIndex(shape);
    }
    const ShapeInfo& GetShapeInfo(std::uint32_t shape, std::uint32_t state) const override
    {
        return Locked(m_shapes)->GetShapeInfo(shape, state);
    }
    Proc::FramePtr GetShapeVideo(std::uint32_t shape, std::uint32_t state) const override
    {
        return Locked(m_shapes)->GetShapeVideo(shape, state);
    }
    std::uint32_t GetShapeFrameIndex(std::uint32_t shape, std::uint32_t state) const override
    {
        return Locked(m_shapes)->GetShapeFrameIndex(shape, state);
    }

private:
    using Steps = TUndoImpl<SettingsCore, MaskUndo>;

    /// The steps as the undo manager sees them: one state for each step, and one for each mask step within it.
    class Participant final : public IMultiUndoItem
    {
    public:
        explicit Participant(LumetraUndo& history) : m_history(history) {}

        void Undo() override { m_history.StepBack(); }
        void Redo() override { m_history.StepForward(); }
        const std::string& GetName() const override;
        void ClearRedo() override;
        bool Mark() override;
        bool ReturnToMark() override;
        void DropMark() override;
        std::uint32_t GetLastFrameIndex() const override;

    private:
        LumetraUndo& m_history;
    };

    /// Points to a part, with the lock held until the end of the expression. In `Locked(part)->Call(argument)` the
    /// lock is taken before the argument is evaluated.
    template <class Part>
    struct LockedPtr
    {
        std::scoped_lock<std::recursive_mutex> Lock;
        Part& Target;

        Part* operator->() const { return &Target; }
    };

    template <class Part>
    LockedPtr<Part> Locked(Part& part) const
    {
        return {std::scoped_lock(m_mutex), part};
    }

    LockedPtr<const MaskUndo> LockedMasks(std::uint32_t step) const
    {
        return {std::scoped_lock(m_mutex), MasksOf(step)};
    }

    /// Throws `LumetraError::InvalidInput` unless the frame is null or a mask.
    static void RequireMaskFormat(const Proc::FramePtr& mask);

    /// Throws `LumetraError::MaskSizeMismatch` unless the mask is null or of the picture's size.
    static void RequireMaskSize(const Proc::FramePtr& mask, const Conf::FrameInfo& picture);

    IDrawerEventHandler& GetEventSink() override { return m_manager->GetEventSink(); }

    // The rest needs the lock held.
    std::uint32_t FrameOf(std::uint32_t step) const { return m_steps.GetItem(step).FrameIndex; }
    const MaskUndo& MasksOf(std::uint32_t step) const { return m_steps.GetItem(step).SubHistory; }
    MaskUndo& CurrentMasks() { return m_steps.GetItem().SubHistory; }

    Steps::UndoItem StoreStep(SettingsCore settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                              const MaskInfo& maskInfo);
    bool KeepsSavedState(const EffectsSettings& effects) const;
    void KeepResetsToReplaced();
    /// Marks the present state saved or not and leaves the other states' marks, as a state found equal to the saved
    /// one needs.
    void MarkSaved(bool saved);
    bool IsPictureShared(std::uint32_t index) const;
    bool TellStorageFailure(const std::exception_ptr& error);
    void RequireReadable(std::uint32_t step) const;
    bool CanStepBack(std::size_t moves) const;
    bool CanStepForward(std::size_t moves) const;
    bool IsUnreadable(std::uint32_t step) const
    {
        return m_frames.IsUnreadable(FrameOf(step)) || MasksOf(step).IsUnreadable();
    }
    void StepBack();
    void StepForward();
    void AddResetStep(const ResetSettings& settings, std::uint32_t source);
    void ResetForeground(bool keepInUse);
    void CheckLoaded() const;
    void NotifyToolChanged(IToolsId::Value tool, std::int32_t site);
    void NotifyChanged(ChangeCode code);

    /// What a rollback brings back of the parts that the history object owns, beside the shapes, which mark
    /// themselves.
    struct Mark
    {
        Steps History;
        BackgroundStorage::Contents Backgrounds;
        Conf::FrameInfo DrawableInfo;
        std::size_t Shapes = 0;
        std::uint64_t Changes = 0;
    };

    const std::uint64_t m_swapThreshold;
    mutable std::recursive_mutex m_mutex;
    std::function<void(const std::exception_ptr&)> m_storageFailureHandler; ///< Outlives the swap thread.
    FrameStorage m_frames;
    Steps m_steps;
    Participant m_participant{*this};
    const Ptr<UndoManager> m_manager;
    ShapeUndo m_shapes;
    BackgroundStorage m_backgrounds;
    Conf::FrameInfo m_drawableInfo = kNoFrameInfo;
    std::uint64_t m_changes = 0; ///< Counts the changes of the steps, so that a rollback knows whether it has to tell.
    std::vector<Mark> m_marks;   ///< One for each open transaction, the newest last.
};

} // namespace Dravik::Lumetra
