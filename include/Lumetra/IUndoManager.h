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

    /// Keeps a copy of the present states, for a rollback to come back to. Copies nest, one for each open transaction;
    /// a participant registered within a transaction is marked once for each that is open. Returns false when the
    /// participant keeps no copies: a rollback then undoes the states that it gained within the transaction instead.
    virtual bool Mark() { return false; }

    /// Comes back to the states of the newest copy, which is dropped, and raises the events of what that changed.
    /// Returns whether anything changed.
    virtual bool ReturnToMark() { return false; }

    /// Drops the newest copy and keeps the present states.
    virtual void DropMark() {}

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

    /// Drops everything that could be redone, with its frames. Within a transaction a rollback brings them back.
    virtual void ClearRedo() = 0;
};

} // namespace Dravik::Lumetra
