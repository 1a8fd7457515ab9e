#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>
#include <Lumetra/Indices.h>
#include <Lumetra/Settings/MaskInfo.h>
#include <Lumetra/Settings/SettingsCore.h>
#include <Lumetra/ToolsId.h>

#include <cstdint>

namespace Dravik::Lumetra {

class IDrawerEventHandler;

/// Says where `ILumetraUndoBase::Reset` goes back to, and what it takes along.
class LUMETRA_API ResetSettings : public virtual Tavrin::ISerializable
{
public:
    explicit ResetSettings(std::uint32_t index) : m_index(index) {}

    /// The step to go back to. `kNoIndex` resets everything: back to the opened image, with every shape hidden. A
    /// reset to a step hides the cut-outs (`ForegroundInfo`) instead; the newest stays in use when the source's mask is
    /// kept.
    std::uint32_t GetIndex() const { return m_index; }
    void SetIndex(std::uint32_t index) { m_index = index; }

    /// The new step takes over the mask history of the step gone back to.
    bool GetKeepSrcMask() const { return m_keepSrcMask; }
    void SetKeepSrcMask(bool keep) { m_keepSrcMask = keep; }

    /// The new step starts with the present mask, provided that the mask has the size of the picture gone back to.
    /// At the current step the present mask is the source's: keeping either leaves the selection as it is.
    bool GetKeepCurrentMask() const { return m_keepCurrentMask; }
    void SetKeepCurrentMask(bool keep) { m_keepCurrentMask = keep; }

    /// The tool that the new step is recorded under.
    const IToolsId& GetToolId() const { return m_toolId; }
    void SetToolId(const IToolsId& tool) { m_toolId.SetCurrentTool(tool); }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::uint32_t m_index;
    bool m_keepSrcMask = false;
    bool m_keepCurrentMask = false;
    ToolsId m_toolId{IToolsId::Value::NONE};
};

/// Groups changes into one undo step, and holds their drawer events back until it is complete.
///
/// A transaction begun inside an open one joins it. Its commit leaves the changes to the outer transaction, and its
/// rollback takes back only what happened since it began; the outermost commit makes the step. An undo within a
/// transaction first makes a step of the changes before it, and what follows it joins the transaction; so does a redo,
/// which can only follow an undo, since a change drops what could be redone. At the ends of the history either does
/// nothing, as outside a transaction, and makes no step. A transaction belongs to the history, not to a thread, and
/// does not keep the history locked.
class LUMETRA_API IUndoTransactionManager
{
public:
    virtual ~IUndoTransactionManager() = default;

    virtual void BeginTransaction() = 0;

    /// Makes one undo step of the changes. Without any, no step is made and the events wait for the next one.
    virtual void CommitTransaction() = 0;

    /// Takes back what happened since the matching begin and makes no step: changes, undos and redos, replaced steps
    /// and shapes changed in place. The outermost rollback leaves the history as it was when the transaction began,
    /// with its pictures, masks, shapes and saved state: what could be redone then can be redone again. A shape made
    /// within the transaction stays, hidden, as one whose creation is undone does (see ILumetraShape), so it still
    /// counts in `GetShapeCount` but in no count of visible shapes.
    virtual void RollbackTransaction() = 0;

    /// Handlers are not owned: unregister one before destroying it.
    virtual void RegisterDrawerEventHandler(IDrawerEventHandler* handler) = 0;
    virtual void UnregisterDrawerEventHandler(IDrawerEventHandler* handler) = 0;
};

namespace RAII {

/// A transaction that lasts for a scope. It ends as `commit` says, also when an exception leaves the scope. What a
/// handler throws at that point is logged and dropped.
class LUMETRA_API UndoTransactionGuard
{
public:
    UndoTransactionGuard(IUndoTransactionManager& manager, bool commit);
    ~UndoTransactionGuard();

    UndoTransactionGuard(const UndoTransactionGuard&) = delete;
    UndoTransactionGuard& operator=(const UndoTransactionGuard&) = delete;

private:
    IUndoTransactionManager& m_manager;
    bool m_commit;
};

} // namespace RAII

/// Undo and redo, and the recording of steps.
///
/// The history keeps the frames that it is given, not copies: do not write to them afterwards. A mask has the format
/// `PixFmt::Gray` and may be null. A null picture or a mask of another format throws `LumetraError::InvalidInput`, and
/// a mask of another size than its picture `LumetraError::MaskSizeMismatch`; the history stays as it was.
class LUMETRA_API ILumetraUndoBase
{
public:
    virtual ~ILumetraUndoBase() = default;

    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;

    /// At the ends of the history these do nothing and raise no event.
    virtual void Undo() = 0;
    virtual void Redo() = 0;

    /// Goes back to an earlier picture by adding a step that shows it, so a reset can itself be undone. A reset to the
    /// current step, or with `kNoIndex` at the opened image's step 0, makes no new step: it records only a mask step
    /// that clears the selection (unless a mask is kept) and the hiding of the shapes that ResetSettings names, and
    /// nothing when there is nothing to clear or hide.
    virtual void Reset(const ResetSettings& settings) = 0;

    virtual IUndoTransactionManager& GetUndoTransactionManager() = 0;

    /// The bytes of pixels that the history holds in memory.
    virtual std::uint64_t GetDataSize() const = 0;

    /// Drops whatever could be redone and appends a step. Its mask, if any, is its first mask state: the mask index
    /// starts at 0.
    virtual void AddSettings(const SettingsCore& settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                             const MaskInfo& maskInfo) = 0;

    /// Overwrites the current step. This cannot be undone, and what could be redone stays. Of the step's mask steps,
    /// those done go with the old step, while those that could be redone stay and redo on the new mask.
    virtual void ReplaceCurrent(const SettingsCore& settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                                const MaskInfo& maskInfo) = 0;
};

} // namespace Dravik::Lumetra
