/*
 * Keeps a list that pairs each background's path with its frame's index in the frame store. A
 * request finds the index by path, or decodes the file and adds it, then takes the frame from the
 * store and swaps out the background used before. The list is saved with the indices of the saved
 * frame index, and loading appends what it reads.
 */
#include "Undo/BackgroundStorage.h"

#include "Undo/LoadCheck.h"
#include "Undo/TUndoImpl.h"

#include <Dravik/Tavrin/ImageLoader.h>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

constexpr char kItemsKey[] = "Items";
constexpr char kPathKey[] = "Path";
constexpr char kIndexKey[] = "Index";

Proc::FramePtr Decode(const ioPath& file)
{
    Core::PerformanceTimer timer;
    const Tavrin::ImageLoader loader(timer, Proc::SettingsColorspaceConverter({PixFmt::Bgr, PixFmt::Bgra}, true));
    Ptr<const Conf::IFormatCodecVideo> codec;
    return loader.LoadFrame(nullptr, file, codec, nullptr);
}

} // namespace

Proc::FramePtr BackgroundStorage::GetFrame(const ioPath& file)
{
    const std::uint32_t index = FindOrDecode(file);
    // Comes before the swap, so if decoding or reading throws, the previous background is still
    // the one in use. With `LastIndex` 4, a request for index 7 swaps out 4; a second one for 7
    // swaps nothing.
    Proc::FramePtr frame = m_frames.GetFrame(index);
    if (m_contents.LastIndex != kNoIndex && m_contents.LastIndex != index)
        m_frames.SwapOut({m_contents.LastIndex});
    m_contents.LastIndex = index;
    return frame;
}

std::uint32_t BackgroundStorage::FindOrDecode(const ioPath& file)
{
    if (const auto item = std::ranges::find(m_contents.Items, file, &Item::Path); item != m_contents.Items.end())
        return item->Index;
    // `Decode` runs before the list grows, so a file that fails leaves no item and is tried again
    // on the next request.
    m_contents.Items.push_back({file, m_frames.Add(Decode(file))});
    return m_contents.Items.back().Index;
}

std::uint32_t BackgroundStorage::GetMaxIndex() const
{
    std::uint32_t last = kNoIndex;
    for (const Item& item : m_contents.Items)
        last = MaxFrameIndex(last, item.Index);
    return last;
}

void BackgroundStorage::Serialize(const Tavrin::WriterPtr& writer) const
{
    const Ptr<Tavrin::ISerializerList> list = writer->CreateList(kItemsKey);
    for (const Item& item : m_contents.Items) {
        const Tavrin::WriterPtr node = list->AddItem();
        node->Set(kPathKey, item.Path.utf8string());
        // Frames left out of a save shift the later ones down: if frames 0 and 2 of three are
        // kept, index 2 is saved as 1.
        node->Set(kIndexKey, m_frames.GetSavedIndex(item.Index));
    }
}

void BackgroundStorage::Deserialize(const Tavrin::ReaderPtr& reader)
{
    const Ptr<const Tavrin::ISerializerList> list = reader->GetList(kItemsKey);
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i) {
        const Tavrin::ReaderPtr node = list->GetItem(i);
        m_contents.Items.push_back({node->Get(kPathKey, ""), node->Get(kIndexKey, kNoIndex)});
    }
}

bool BackgroundStorage::NamesFrame(std::uint32_t index) const
{
    return std::ranges::find(m_contents.Items, index, &Item::Index) != m_contents.Items.end();
}

void BackgroundStorage::CheckLoaded(FrameClaims& claims) const
{
    for (const Item& item : m_contents.Items)
        claims.ClaimPicture(item.Index);
}

} // namespace Dravik::Lumetra
