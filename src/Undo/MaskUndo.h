#pragma once

#include "Undo/FrameStorage.h"
#include "Undo/MaskCounter.h"
#include "Undo/TUndoImpl.h"

#include <Lumetra/ISavable.h>
#include <Lumetra/Settings/MaskInfo.h>

#include <optional>
#include <vector>

namespace Dravik::Lumetra {

class FrameClaims;

/// The history of the selection mask within one edit step.
///
/// The frame of item 0 is the live mask, or nothing while no pixel is selected. Every later item is a mask step, whose
/// frame is a clip of the rectangle that it changed: the content before the step while it is done, the content after it
/// while it is undone, and nothing where that was no mask at all. Undo and redo exchange clip and live content.
///
/// A stored frame is never written to: callers may hold it, and the store may have a record of it.
class MaskUndo final : public Tavrin::ISerializable, public ISavable
{
public:
    static constexpr char KEY[] = "Mask";

    /// The states up to the current one with pixels of their own, which outlive the history that they came from.
    struct Snapshot
    {
        std::vector<std::pair<MaskInfo, Proc::FramePtr>> States;
        MaskInfo Description;
        MaskCounter Counter;
        bool Saved = false;
    };

    /// An empty history, to be loaded.
    explicit MaskUndo(FrameStorage& frames) : m_frames(&frames) {}

    /// The history of a new step whose picture has this size. The mask may be null.
    MaskUndo(FrameStorage& frames, const Conf::FrameInfo& size, const Proc::FramePtr& mask, const MaskInfo& info);

    /// Makes `mask`, which differs only within `info.Rect`, the live mask; null clears. False if nothing was recorded.
    bool AddMask(MaskInfo info, const Proc::FramePtr& mask);
    /// Whether AddMask would record a step.
    bool Records(const MaskInfo& info, const Proc::FramePtr& mask) const
    {
        return !GetRecordedRect(info.Rect, mask).IsEmpty();
    }

    /// A step to the live mask `Mask` that changes `Info.Rect`.
    struct Change
    {
        MaskInfo Info;
        Proc::FramePtr Mask;
    };

    /// The step that brings back the state `index`, or for 0 clears the mask; nothing if it would record nothing. Its
    /// mask has pixels of its own, so that the states after the current one can be cut before it is added.
    std::optional<Change> GetResetChange(std::uint32_t index) const;

    bool CanUndo() const { return m_states.CanUndo(); }
    bool CanRedo() const { return m_states.CanRedo(); }
    void Undo();
    void Redo();
    /// Drops the states that could be redone, with their frames.
    void ClearRedo();
    /// Takes over the mask steps that the other history could redo, with their frames; this one has none to redo.
    void TakeRedoFrom(MaskUndo& other) { m_states.AppendRedo(other.m_states.TakeRedo()); }
    std::uint32_t GetCurrentIndex() const { return m_states.GetCurrentIndex(); }
    std::uint64_t GetCount() const { return m_states.GetCount(); }
    std::uint32_t GetLastFrameIndex() const { return m_states.GetLastFrameIndex(); }

    Proc::FramePtr GetMask() const { return LoadFrame(0); }
    bool HasMask() const { return m_frames->HasFrame(GetMaskFrameIndex()); }
    bool IsUnreadable() const { return m_frames->IsUnreadable(GetMaskFrameIndex()); }
    /// Whether exchanging the clip of the mask step `state` needs no record known to be damaged: neither the clip's nor
    /// the live mask's.
    bool CanExchange(std::uint32_t state) const
    {
        return !IsUnreadable() && !m_frames->IsUnreadable(m_states.GetItem(state).FrameIndex);
    }
    std::uint64_t GetRevision() const { return m_frames->GetRevision(GetMaskFrameIndex()); }
    const MaskInfo& GetMaskInfo() const { return m_description; }
    std::uint64_t GetPixelCount(const std::vector<std::uint8_t>& values) const
    {
        return m_counter.GetPixelCount(values);
    }

    /// Empties the store's slots of every state, for a history that is dropped without a redo cut.
    void FreeFrames();

    Snapshot TakeSnapshot() const;

    /// Becomes the history of the snapshot, and returns its number of states.
    std::uint64_t CopyFrom(const Snapshot& source);

    bool IsSaved() const override { return m_saved; }
    void SetSaved(bool saved) override { m_saved = saved; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

    template <class Visit>
    void VisitFrames(const Visit& visit) const
    {
        m_states.VisitFrames(visit);
    }

    /// Throws unless what was loaded is a sound history for a picture of this size.
    void CheckLoaded(FrameClaims& claims, const Conf::FrameInfo& size) const;

private:
    std::uint32_t GetMaskFrameIndex() const { return m_states.GetItem(0).FrameIndex; }
    Proc::CropInfo GetRecordedRect(const Proc::CropInfo& rect, const Proc::FramePtr& mask) const;
    Proc::FramePtr LoadFrame(std::uint32_t state) const;
    void ApplyClip(std::uint32_t state, Proc::FramePtr& mask) const;
    void ExchangeClip(std::uint32_t state);
    void SetMask(const Proc::FramePtr& mask, const MaskInfo& change);

    FrameStorage* m_frames;
    TUndoImpl<MaskInfo> m_states;
    MaskInfo m_description; ///< The bounds of the selected pixels, and what changed them last.
    MaskCounter m_counter;
    bool m_saved = false;
};

} // namespace Dravik::Lumetra
