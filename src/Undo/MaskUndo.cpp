#include "Undo/MaskUndo.h"

#include "CoreUtil/MaskPixels.h"
#include "Undo/LoadCheck.h"

#include <glog/logging.h>

namespace Dravik::Lumetra {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;

constexpr char kSavedKey[] = "IsSaved";
constexpr char kCounterKey[] = "MaskCounter";
constexpr char kDescriptionKey[] = "MaskInfo";

FramePtr DeepCopy(const FramePtr& frame)
{
    return frame ? frame->Copy(Proc::CopyMode::Deep) : nullptr;
}

/// A view of what the mask has of the rectangle, or null when that is nothing.
FramePtr ViewOf(const FramePtr& mask, const CropInfo& rect)
{
    const CropInfo inside = mask ? rect.Intersected(mask->GetRect()) : CropInfo();
    return inside.IsEmpty() ? nullptr : mask->View(inside);
}

/// The bounds of the non-zero pixels within `region`.
CropInfo FindSelection(const FramePtr& mask, const CropInfo& region)
{
    const FramePtr view = ViewOf(mask, region);
    const CropInfo found = view ? Proc::FindNonZeroRect(*view) : CropInfo::Empty();
    if (found.IsEmpty())
        return CropInfo::Empty();
    return {region.Left + found.Left, region.Left + found.Right, region.Top + found.Top, region.Top + found.Bottom};
}

} // namespace

MaskUndo::MaskUndo(FrameStorage& frames, const Conf::FrameInfo& size, const FramePtr& mask, const MaskInfo& info)
    : m_frames(&frames), m_description({size.Width, 0, size.Height, 0}, info.InfoEx)
{
    m_states.Add({{CropInfo::Whole(size), info.InfoEx}, frames.Add(nullptr)});
    if (mask)
        SetMask(mask, m_states.GetItem().Value);
}

FramePtr MaskUndo::LoadFrame(std::uint32_t state) const
{
    FramePtr frame = m_frames->GetFrame(m_states.GetItem(state).FrameIndex);
    RequireStored(!frame || frame->GetPixelFormat() == PixFmt::Gray, "mask format");
    return frame;
}

/// Only the old selection and the changed rectangle can hold selected pixels, so only they are counted.
void MaskUndo::SetMask(const FramePtr& mask, const MaskInfo& change)
{
    CropInfo region = m_description.Rect;
    region.Align(change.Rect);
    m_description = {FindSelection(mask, region), change.InfoEx};

    const FramePtr selection = ViewOf(mask, m_description.Rect);
    m_counter = selection ? MaskCounter(selection->GetPlane()) : MaskCounter();
    m_frames->ReplaceFrame(GetMaskFrameIndex(), selection ? mask : nullptr);

    if (mask) {
        LOG(INFO) << "Mask size: " << m_description.Rect;
        LOG(INFO) << "Mask pixel count: " << m_counter.GetPixelCount();
    }
}

/// What a step to `mask` that changes `rect` records; empty when it records nothing.
CropInfo MaskUndo::GetRecordedRect(const CropInfo& rect, const FramePtr& mask) const
{
    if (rect.IsEmpty() || (!mask && !HasMask()))
        return CropInfo::Empty();
    // Clearing changes the whole selection, whatever rectangle the caller has in mind.
    return mask ? rect.Intersected(mask->GetRect()) : m_description.Rect;
}

bool MaskUndo::AddMask(MaskInfo info, const FramePtr& mask)
{
    info.Rect = GetRecordedRect(info.Rect, mask);
    if (info.Rect.IsEmpty())
        return false;

    FramePtr clip = DeepCopy(ViewOf(GetMask(), info.Rect));
    SetMask(mask, info);
    m_states.Add({std::move(info), m_frames->Add(std::move(clip))});
    return true;
}

/// Takes `mask`, which is null or has pixels of its own, to the other side of a step.
void MaskUndo::ApplyClip(std::uint32_t state, FramePtr& mask) const
{
    const FramePtr clip = LoadFrame(state);
    if (!clip) {
        mask = nullptr;
        return;
    }
    if (!mask) {
        const CropInfo& whole = m_states.GetItem(0).Value.Rect;
        mask = Proc::DataVideoFF::Create(PixFmt::Gray, {whole.Width(), whole.Height()}, Proc::Color::Black());
    }

    const CropInfo target = m_states.GetItem(state).Value.Rect.Intersected(mask->GetRect());
    if (const FramePtr fitting = ViewOf(clip, {0, target.Width(), 0, target.Height()}))
        Proc::CopyDataVideo(*fitting, *mask, target.Left, target.Top);
}

void MaskUndo::ExchangeClip(std::uint32_t state)
{
    auto& step = m_states.GetItem(state);
    const FramePtr before = GetMask();
    const bool clears = !m_frames->HasFrame(step.FrameIndex);
    // Clearing takes the whole selection away. A step to redo that a replaced step handed over was made on another
    // mask, whose selection may have lain elsewhere: the clip keeps all that this one loses.
    if (clears)
        step.Value.Rect.Align(m_description.Rect);
    FramePtr after = clears ? nullptr : DeepCopy(before);
    ApplyClip(state, after);

    m_frames->ReplaceFrame(step.FrameIndex, DeepCopy(ViewOf(before, step.Value.Rect)));
    SetMask(after, step.Value);
}

void MaskUndo::Undo()
{
    if (!CanUndo())
        return;
    ExchangeClip(GetCurrentIndex());
    m_states.Undo();
    m_description.InfoEx = m_states.GetItem().Value.InfoEx;
}

void MaskUndo::Redo()
{
    if (!CanRedo())
        return;
    ExchangeClip(GetCurrentIndex() + 1);
    m_states.Redo();
}

std::optional<MaskUndo::Change> MaskUndo::GetResetChange(std::uint32_t index) const
{
    const MaskInfo& target = m_states.GetItem(index).Value;
    const std::uint32_t current = GetCurrentIndex();
    // State 0 may hold the mask that the step began with, which 0 clears all the same.
    if ((index == current && index != 0) || index == kNoIndex)
        return std::nullopt;

    const FramePtr live = GetMask();
    FramePtr mask;
    if (index != 0) {
        mask = DeepCopy(live);
        for (std::uint32_t state = current; state > index; --state)
            ApplyClip(state, mask);
        for (std::uint32_t state = current + 1; state <= index; ++state)
            ApplyClip(state, mask);
    }

    Change change{m_description, mask};
    if (mask) {
        const CropInfo changed = CoreUtil::FindDifference(*mask, live.get());
        change.Info = {changed.IsEmpty() ? m_description.Rect : changed, target.InfoEx};
    }
    change.Info.Rect = GetRecordedRect(change.Info.Rect, mask);
    if (change.Info.Rect.IsEmpty())
        return std::nullopt;
    return change;
}

// The frames go with the states: the store's tail that a redo cut removes does not reach those below frames that stay.
void MaskUndo::ClearRedo()
{
    for (const auto& state : m_states.TakeRedo())
        m_frames->ReplaceFrame(state.FrameIndex, nullptr);
}

void MaskUndo::FreeFrames()
{
    for (const auto& state : m_states.GetItems())
        m_frames->ReplaceFrame(state.FrameIndex, nullptr);
}

MaskUndo::Snapshot MaskUndo::TakeSnapshot() const
{
    Snapshot snapshot{{}, m_description, m_counter, m_saved};
    for (std::uint32_t state = 0; state < m_states.GetDoneCount(); ++state)
        snapshot.States.emplace_back(m_states.GetItem(state).Value, DeepCopy(LoadFrame(state)));
    return snapshot;
}

std::uint64_t MaskUndo::CopyFrom(const Snapshot& source)
{
    m_states = {};
    for (const auto& [info, frame] : source.States)
        m_states.Add({info, m_frames->Add(frame)});
    m_description = source.Description;
    m_counter = source.Counter;
    m_saved = source.Saved;
    return m_states.GetCount();
}

void MaskUndo::Serialize(const Tavrin::WriterPtr& writer) const
{
    m_states.Serialize(writer, [this](std::uint32_t index) { return m_frames->GetSavedIndex(index); });
    writer->Set(kSavedKey, m_saved);
    writer->Set(kCounterKey, m_counter);
    writer->Set(kDescriptionKey, m_description);
}

void MaskUndo::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kDescriptionKey, m_description);
    reader->Read(kCounterKey, m_counter);
    reader->Read(kSavedKey, m_saved);
    m_states.Deserialize(reader);
}

void MaskUndo::CheckLoaded(FrameClaims& claims, const Conf::FrameInfo& size) const
{
    RequireStored(m_states.HasCurrentItem(), "mask position");
    RequireStored(m_states.GetItem(0).Value.Rect == CropInfo::Whole(size), "mask size");
    for (const auto& state : m_states.GetItems())
        claims.ClaimMask(state.FrameIndex);

    // Painters and helpers take the bounds to lie within the mask.
    const CropInfo& bounds = m_description.Rect;
    const CropInfo whole = CropInfo::Whole(m_frames->GetFrameInfo(GetMaskFrameIndex()));
    RequireStored(bounds.IsEmpty() || (HasMask() && bounds.Intersected(whole) == bounds), "mask bounds");
}

} // namespace Dravik::Lumetra
