#pragma once

#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/ILumetraUndo.h>

#include <cstdint>
#include <map>

namespace Dravik::Lumetra::CoreUtil {

/// Reduced copies of the steps' pictures and masks. A preview keeps the frame's proportions and covers the requested
/// size; it is the caller's own to write to, and null where there is no frame.
///
/// Any thread may call: the history's lock guards the cache, and is not held while resizing. The owner registers the
/// cache for the history's drawer events.
class PreviewCache final : public DrawerEventHandler
{
public:
    /// The pointer itself is referred to, so that a replaced history is followed.
    explicit PreviewCache(const Ptr<ILumetraUndo>& history) : m_history(history) {}
    explicit PreviewCache(Ptr<ILumetraUndo>&&) = delete;

    /// `step` may be `kNoIndex` for the current one.
    Proc::FramePtr GetFramePreview(const Proc::ResizerFrameSize& size, std::uint32_t step);
    Proc::FramePtr GetMaskPreview(const Proc::ResizerFrameSize& size, std::uint32_t step);

    /// A preview of any frame; it is not kept.
    static Proc::FramePtr CreatePreview(const Proc::FramePtr& frame, const Proc::ResizerFrameSize& size);

private:
    struct Entry
    {
        std::uint64_t Revision;
        Proc::ResizerFrameSize Size;
        Proc::ConstFramePtr Preview;
    };

    /// The previews of one kind of frame by step, and how the history gives that kind.
    struct Shelf
    {
        Proc::FramePtr (ILumetraUndo::*GetFrame)(std::uint32_t) const;
        std::uint64_t (ILumetraUndo::*GetRevision)(std::uint32_t) const;
        std::map<std::uint32_t, Entry> Entries{};
    };

    Proc::FramePtr GetPreview(Shelf& shelf, const Proc::ResizerFrameSize& size, std::uint32_t step);
    void HandleFrame(const DrawerEventFrame& event) override;

    const Ptr<ILumetraUndo>& m_history;
    Shelf m_pictures{&ILumetraUndo::GetVideo, &ILumetraUndo::GetVideoRevision};
    Shelf m_masks{&ILumetraUndo::GetMaskVideo, &ILumetraUndo::GetMaskRevision};
};

} // namespace Dravik::Lumetra::CoreUtil
