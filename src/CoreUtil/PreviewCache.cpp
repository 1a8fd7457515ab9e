#include "CoreUtil/PreviewCache.h"

#include <Dravik/Proc/Effect.h>

namespace Dravik::Lumetra::CoreUtil {

namespace {

/// A shelf that holds more is emptied before the next preview goes in.
constexpr std::size_t kMaxEntries = 100;

/// A side shorter than this is enlarged to this and no further, whatever was asked for.
constexpr std::uint32_t kMinSide = 16;

} // namespace

Proc::FramePtr PreviewCache::GetFramePreview(const Proc::ResizerFrameSize& size, std::uint32_t step)
{
    return GetPreview(m_pictures, size, step);
}

Proc::FramePtr PreviewCache::GetMaskPreview(const Proc::ResizerFrameSize& size, std::uint32_t step)
{
    return GetPreview(m_masks, size, step);
}

Proc::FramePtr PreviewCache::CreatePreview(const Proc::FramePtr& frame, const Proc::ResizerFrameSize& size)
{
    if (!frame)
        return nullptr;

    // The side that has to shrink less decides, so that the other one overhangs the requested size.
    Proc::ResizerFrameSize target{Proc::ResizerFrameSize::AUTO, Proc::ResizerFrameSize::AUTO, size.AspectX,
                                  size.AspectY};
    if (std::uint64_t{size.Height} * frame->GetWidth() <= std::uint64_t{size.Width} * frame->GetHeight())
        target.Width = frame->GetWidth() < kMinSide ? kMinSide : size.Width;
    else
        target.Height = frame->GetHeight() < kMinSide ? kMinSide : size.Height;

    const Proc::SettingsResizer resizer(target, Proc::SettingsResizer::ResizeMode::DeriveSide);
    const Proc::FramePtr preview = Proc::RunEffect(resizer, frame);
    return preview->IsExclusive() ? preview : preview->Copy(Proc::CopyMode::Deep);
}

Proc::FramePtr PreviewCache::GetPreview(Shelf& shelf, const Proc::ResizerFrameSize& size, std::uint32_t step)
{
    const ILumetraUndo& history = *m_history;
    std::unique_lock lock(history.GetMutex());
    if (step == kNoIndex)
        step = history.GetCurrentIndex();

    const std::uint64_t revision = (history.*shelf.GetRevision)(step);
    const auto kept = shelf.Entries.find(step);
    if (kept != shelf.Entries.end() && kept->second.Revision == revision && kept->second.Size == size)
        return kept->second.Preview->Copy(Proc::CopyMode::Deep);
    const Proc::FramePtr frame = (history.*shelf.GetFrame)(step);

    // If the step changes meanwhile, the entry has an old revision and is never served.
    lock.unlock();
    const Proc::FramePtr preview = CreatePreview(frame, size);
    if (!preview)
        return nullptr;
    lock.lock();

    if (shelf.Entries.size() > kMaxEntries)
        shelf.Entries.clear();
    shelf.Entries.insert_or_assign(step, Entry{revision, size, preview});
    return preview->Copy(Proc::CopyMode::Deep);
}

void PreviewCache::HandleFrame(const DrawerEventFrame&)
{
    // Revisions keep stale previews from being served; this frees those that have most likely just become stale.
    const std::scoped_lock lock(m_history->GetMutex());
    const auto count = static_cast<std::uint32_t>(m_history->GetCount());
    const bool atLastStep = count > 0 && m_history->GetCurrentIndex() == count - 1;
    const std::uint32_t firstStale = atLastStep ? count - 1 : count;
    for (Shelf* shelf : {&m_pictures, &m_masks})
        shelf->Entries.erase(shelf->Entries.lower_bound(firstStale), shelf->Entries.end());
}

} // namespace Dravik::Lumetra::CoreUtil
