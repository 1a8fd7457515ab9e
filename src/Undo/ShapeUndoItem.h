#pragma once

#include "Undo/TUndoImpl.h"

#include <Lumetra/IDrawerEventHandler.h>
#include <Lumetra/ISavable.h>
#include <Lumetra/IUndoManager.h>

#include <string>
#include <vector>

namespace Dravik::Lumetra {

class FrameClaims;

/// The states of one shape. State 0 is a hidden copy, which is what undoing the shape's creation goes back to.
/// Handles to the states get out, so a state is replaced by a changed clone rather than changed.
class ShapeUndoItem final : public IMultiUndoItem, public ISavable, public Tavrin::ISerializable
{
public:
    using State = TUndoImpl<ShapeInfo>::UndoItem;

    /// An empty history, to be loaded.
    ShapeUndoItem(IDrawerEventHandler& events, std::string name) : m_events(events), m_name(std::move(name)) {}

    /// The history of a new shape, whose `Index` is set: so far only the hidden copy that undoing its creation goes
    /// back to. `Add` the shape itself.
    ShapeUndoItem(IDrawerEventHandler& events, const State& first);

    const State& GetState(std::uint32_t state = kNoIndex) const { return m_states.GetItem(state); }
    const ShapeInfo& GetShape() const { return GetState().Value; }
    std::uint32_t GetCurrentIndex() const { return m_states.GetCurrentIndex(); }

    void Add(State state);
    void ReplaceShape(ShapeInfo shape) { m_states.GetItem().Value = std::move(shape); }
    void SetFrameIndex(std::uint32_t state, std::uint32_t index) { m_states.GetItem(state).FrameIndex = index; }

    /// Has the host measure the text, if this is a text without a measured size.
    void RefreshShapeItem();

    void Undo() override;
    void Redo() override;
    const std::string& GetName() const override { return m_name; }
    void ClearRedo() override { m_states.ClearRedo(); }
    bool Mark() override;
    bool ReturnToMark() override;
    void DropMark() override { m_marks.pop_back(); }
    std::uint32_t GetLastFrameIndex() const override { return m_states.GetLastFrameIndex(); }

    bool IsSaved() const override { return GetShape()->IsSaved(); }
    void SetSaved(bool saved) override;
    /// The current state is now the saved one, and no other state is: a file holds one state of the shape.
    void SaveHere();

    void Serialize(const Tavrin::WriterPtr& writer) const override { m_states.Serialize(writer); }
    /// As Serialize, with each frame index as `savedIndex` gives it.
    template <class SavedIndex>
    void SaveStates(const Tavrin::WriterPtr& writer, const SavedIndex& savedIndex) const
    {
        m_states.Serialize(writer, savedIndex);
    }
    template <class Visit>
    void VisitFrames(const Visit& visit) const
    {
        m_states.VisitFrames(visit);
    }
    void Deserialize(const Tavrin::ReaderPtr& reader) override { m_states.Deserialize(reader); }

    /// Throws unless what was loaded is a sound history of the shape with this `Index`.
    void CheckLoaded(FrameClaims& claims, std::int32_t index) const;
    bool NamesFrame(std::uint32_t index) const;

private:
    bool ReturnsToSavedHidden() const;
    void NotifyMoved(ChangeCode code, IToolsId::Value tool);

    IDrawerEventHandler& m_events;
    std::string m_name;
    TUndoImpl<ShapeInfo> m_states;
    std::vector<TUndoImpl<ShapeInfo>> m_marks; ///< One for each open transaction, the newest last.
};

} // namespace Dravik::Lumetra
