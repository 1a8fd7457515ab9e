#pragma once

#include <Dravik/Core/RefCount.h>
#include <Lumetra/ILumetraUndoBase.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

/// Something with states of its own that takes part in undo steps: the list of edits, or one shape.
class LUMETRA_API IMultiUndoItem
{
public:
    virtual ~IMultiUndoItem() = default;

    /// Go back or forward by one state.
    virtual void Undo() = 0;
    virtual void Redo() = 0;

    /// The name that saved steps know this participant by; unique within a history.
    virtual const std::string& GetName() const = 0;

    /// Drops the states after the current one.
    virtual void ClearRedo() = 0;

    /// Sets the states after the current one aside, where nothing reaches them, in place of dropping them: for the
    /// redo cut of an open transaction, which a rollback takes back. ClearRedo meanwhile drops only newer ones.
    virtual void HoldRedo() { ClearRedo(); }

    /// Ends what HoldRedo began. With `restore`, the states after the current one are dropped and those set aside come
    /// back in their place; otherwise those set aside are dropped. Without a HoldRedo before, nothing happens.
    virtual void ReleaseRedo(bool /*restore*/) {}

    /// The highest stored frame that the states up to the current one need, or `kNoIndex`.
    virtual std::uint32_t GetLastFrameIndex() const = 0;
};

/// The list of undo steps, each naming the participants that changed in it. It also holds the current tool, which is
/// saved with the history; hold the history's lock to use that. Participants are not owned and must stay alive for as
/// long as the manager is used, and the manager must not be used once its history has gone.
class LUMETRA_API IUndoManager : public virtual IRefCountable,
                                 public virtual ILumetraUndoBase,
                                 public virtual IToolsId,
                                 public virtual Tavrin::ISerializable
{
public:
    /// Makes a participant known, so that saved steps can name it. Of two with one name the first is found.
    virtual void RegisterItem(IMultiUndoItem* item) = 0;

    /// Records that a participant has gained a state: as a step of its own, or as part of the open transaction.
    virtual void AddItem(IMultiUndoItem* item) = 0;

    /// Drops everything that could be redone, with its frames. Within a transaction the participants only hold their
    /// redo states, and the frames stay, until the transaction ends: a rollback brings them back, a commit drops them.
    virtual void ClearRedo() = 0;
};

} // namespace Dravik::Lumetra
