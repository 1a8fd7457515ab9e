#include "Undo/LumetraUndo.h"

#include "CoreUtil/SessionKeys.h"
#include "Undo/LoadCheck.h"

#include <Dravik/Core/Files.h>
#include <Dravik/Core/ScopedFunctionCall.h>

#include <glog/logging.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kShapesKey[] = "Shape";
constexpr char kManagerKey[] = "UndoManager";
constexpr char kFramesKey[] = "Frames";
constexpr char kBackgroundsKey[] = "Background";

} // namespace

void LumetraUndo::CheckMemory()
{
    const std::scoped_lock lock(m_mutex);
    const std::uint64_t size = m_frames.GetDataSize();
    if (!m_frames.CanSwap() || size < m_swapThreshold)
        return;
    LOG(WARNING) << "Memory usage: " << size << ". Swap required";
    m_frames.SwapOutAllExcept({m_steps.HasCurrentItem() ? FrameOf(kNoIndex) : kNoIndex});
}

// The store keeps an entry for every frame that it has held, in the order that they came; the history names far fewer
// once many steps have been cut off, and so the saved history lists only those, renumbered.
void LumetraUndo::Serialize(const Tavrin::WriterPtr& writer) const
{
    const std::scoped_lock lock(m_mutex);
    std::vector<bool> named(m_frames.GetCount());
    const auto name = [&](std::uint32_t index) {
        if (index < named.size())
            named[index] = true;
    };
    m_steps.VisitFrames(name);
    m_shapes.VisitFrames(name);
    m_backgrounds.VisitFrames(name);
    const Core::ScopedFunctionCall renumbered([&] { m_frames.SetSavedEntries(named); },
                                              [&] { m_frames.SetSavedEntries({}); });

    writer->Set(kShapesKey, m_shapes);
    writer->Set(kManagerKey, *m_manager);
    writer->Set(kFramesKey, m_frames);
    writer->Set(kBackgroundsKey, m_backgrounds);
    m_steps.Serialize(writer, [&](std::uint32_t index) { return m_frames.GetSavedIndex(index); });
}

void LumetraUndo::Deserialize(const Tavrin::ReaderPtr& reader)
{
    RequireStored(reader != nullptr, "node");
    const std::scoped_lock lock(m_mutex);
    m_steps.Deserialize(reader, {{}, kNoIndex, MaskUndo(m_frames)});
    reader->Get(kFramesKey, m_frames);
    reader->Get(kBackgroundsKey, m_backgrounds);
    reader->Get(kShapesKey, m_shapes);
    CheckLoaded();

    // Last: the manager finds its participants by name, and the events of its steps let handlers look at the history.
    reader->Get(kManagerKey, *m_manager);
    m_drawableInfo = GetVideoInfo(kNoIndex);
}

void LumetraUndo::RenameRecords(Core::Property& history, const RecordRenamer& rename)
{
    if (const std::shared_ptr<Core::Property> frames = history.FindChild(kFramesKey))
        FrameStorage::RenameRecords(*frames, rename);
}

RecordFolder::Names LumetraUndo::RecordsOfDump(const ioPath& dump)
{
    if (!dump.exists())
        return {};
    try {
        const Ptr<IBlob> content = Core::ReadFile(dump);
        return RecordsOfDumpText({reinterpret_cast<const char*>(content->GetBytes().data()), content->GetSize()});
    } catch (const std::exception& error) {
        LOG(WARNING) << dump << ": " << GetDescription(error);
        return {};
    }
}

RecordFolder::Names LumetraUndo::RecordsOfDumpText(std::string_view dump)
{
    RecordFolder::Names records;
    try {
        Core::Property tree = Core::PropertySerializer::FromJson(dump);
        if (const std::shared_ptr<Core::Property> history = tree.FindChild(Settings::UNDO))
            RenameRecords(*history, [&](const std::string& name) {
                if (std::string record = ioPath(name).filename().utf8string(); IsPlainFileName(record))
                    records.insert(std::move(record));
                return name;
            });
    } catch (const std::exception& error) {
        LOG(WARNING) << "A session dump cannot be read: " << GetDescription(error);
    }
    return records;
}

/// Package and effect indices are left alone: the library itself writes some that lie past the end.
void LumetraUndo::CheckLoaded() const
{
    RequireStored(m_steps.HasCurrentItem(), "step position");
    FrameClaims claims(m_frames);
    for (const Steps::UndoItem& step : m_steps.GetItems()) {
        claims.ClaimPicture(step.FrameIndex);
        step.SubHistory.CheckLoaded(claims, m_frames.GetFrameInfo(step.FrameIndex));
    }
    m_backgrounds.CheckLoaded(claims);
    m_shapes.CheckLoaded(claims);
}

} // namespace Dravik::Lumetra
