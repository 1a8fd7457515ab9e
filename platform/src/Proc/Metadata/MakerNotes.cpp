// Where a maker note and a directory of the maker's own end, and whether a block is kept around them.
#include "Proc/Metadata/ExifDetail.h"

#include <vector>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using namespace detail;

namespace {

std::optional<ByteOrder> SignatureOrder(Bytes bytes)
{
    if (bytes.starts_with(kLittleEndianSignature))
        return ByteOrder::Little;
    return bytes.starts_with(kBigEndianSignature) ? std::optional(ByteOrder::Big) : std::nullopt;
}

ByteOrder Opposite(ByteOrder order)
{
    return order == ByteOrder::Big ? ByteOrder::Little : ByteOrder::Big;
}

/// A directory that a maker note may be: where it stands, and from where the offsets in it count.
struct NoteDirectory
{
    std::uint64_t Offset = 0;
    std::uint64_t Base = 0;
    ByteOrder Order = ByteOrder::Little;
};

/// The end of the directory with its values, or nothing unless it is sound and each value that stands outside its
/// entries lies after them and inside the block. That also tells which of the possible layouts a camera chose. A note
/// may hold directories of its own, as Nikon's holds that of its preview, which the end takes in with the preview that
/// they locate: cameras put them past the note's stated length too. Those are followed `depth` levels down.
std::optional<std::uint64_t> DirectoryEnd(Bytes block, const NoteDirectory& directory, int depth = 1)
{
    constexpr std::uint32_t kMostEntries = 1000;
    constexpr std::uint32_t kLastType = 13; // The offset of a directory, which stands in its entry.
    constexpr std::uint32_t kDirectoryType = 13;

    const auto& [offset, base, order] = directory;
    if (!Holds(block, offset, 2))
        return std::nullopt;
    const std::uint32_t count = ReadInt(block, offset, 2, order);
    const std::uint64_t entries = offset + 2;
    const std::uint64_t valuesFrom = entries + kEntrySize * count;
    if (count == 0 || count > kMostEntries || !Holds(block, entries, valuesFrom - entries))
        return std::nullopt;
    std::uint64_t end = Holds(block, valuesFrom, 4) ? valuesFrom + 4 : valuesFrom; // Not every camera links a next one.
    std::optional<std::uint64_t> previewAt;
    std::optional<std::uint64_t> previewSize;
    for (std::uint64_t entry = entries; entry < valuesFrom; entry += kEntrySize) {
        const std::uint32_t type = ReadInt(block, entry + 2, 2, order);
        if (type == 0 || type > kLastType)
            return std::nullopt;
        const std::uint32_t items = ReadInt(block, entry + 4, 4, order);
        const std::uint64_t size = LayoutOf(static_cast<FieldType>(type)).ItemSize() * items;
        const std::uint32_t slot = ReadInt(block, entry + 8, 4, order);
        const std::uint64_t value = base + slot;
        const auto number = static_cast<std::uint16_t>(ReadInt(block, entry, 2, order));
        if (number == kThumbnailOffset && items == 1)
            previewAt = value;
        if (number == kThumbnailLength && items == 1)
            previewSize = slot;
        // An offset of one number may be that of a directory of the note's own, behind the values.
        if (items == 1 && (type == kDirectoryType || type == static_cast<std::uint32_t>(FieldType::Long)) &&
            depth > 0 && value >= valuesFrom) {
            if (const std::optional<std::uint64_t> below = DirectoryEnd(block, {value, base, order}, depth - 1))
                end = std::max(end, *below);
        }
        if (size <= kInlineSize)
            continue;
        if (value < valuesFrom || !Holds(block, value, size))
            return std::nullopt;
        end = std::max(end, value + size);
    }
    if (previewAt && previewSize && Holds(block, *previewAt, *previewSize))
        end = std::max(end, *previewAt + *previewSize);
    return end;
}

} // namespace

namespace detail {

/// Where the maker note at `note` ends: past its stated size when its directory and values say so. Cameras put the
/// directory after a header of their own, and count offsets from the block, from the note or from a TIFF header in it.
std::uint64_t NoteEnd(Bytes block, std::uint64_t note, std::uint64_t size, ByteOrder order)
{
    constexpr std::array<std::uint64_t, 8> kHeaderSizes{0, 6, 8, 10, 12, 14, 16, 18};
    std::vector<NoteDirectory> candidates;
    for (const std::uint64_t header : kHeaderSizes) {
        const std::uint64_t at = note + header;
        const std::optional<ByteOrder> own =
            Holds(block, at, kHeaderSize) ? SignatureOrder(block.substr(at)) : std::nullopt;
        if (own) {
            candidates.push_back({at + ReadInt(block, at + 4, 4, *own), at, *own});
            continue;
        }
        for (const ByteOrder each : {order, Opposite(order)})
            for (const std::uint64_t base : {std::uint64_t{0}, note})
                candidates.push_back({at, base, each});
    }
    for (const NoteDirectory& candidate : candidates)
        if (const std::optional<std::uint64_t> end = DirectoryEnd(block, candidate))
            return std::max(*end, note + size);
    return note + size;
}

/// Tags of the first directory that hold the offset of a directory of the maker's own, which the standard does not
/// describe: its values can only stay where they are, and the tag with them.
bool IsPrivateDirectory(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 4> kNumbers{0x0190, 0x8290, 0x888A, 0xFE00};
    return key.Home == Directory::Image && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

/// The end of the directory at `offset` with its values, wherever they lie: nothing unless the block holds it all.
std::optional<std::uint64_t> PrivateDirectoryEnd(Bytes block, std::uint64_t offset, ByteOrder order)
{
    if (offset < kHeaderSize || !Holds(block, offset, 2))
        return std::nullopt;
    const std::uint64_t entries = offset + 2;
    const std::uint64_t valuesFrom = entries + kEntrySize * ReadInt(block, offset, 2, order);
    if (!Holds(block, entries, valuesFrom - entries))
        return std::nullopt;
    std::uint64_t end = Holds(block, valuesFrom, 4) ? valuesFrom + 4 : valuesFrom;
    for (std::uint64_t entry = entries; entry < valuesFrom; entry += kEntrySize) {
        const std::uint64_t size = LayoutOf(static_cast<FieldType>(ReadInt(block, entry + 2, 2, order))).ItemSize() *
                                   ReadInt(block, entry + 4, 4, order);
        const std::uint64_t value = ReadInt(block, entry + 8, 4, order);
        if (size <= kInlineSize)
            continue;
        if (!Holds(block, value, size))
            return std::nullopt;
        end = std::max(end, value + size);
    }
    return end;
}

} // namespace detail

bool Exif::KeepsBlock() const
{
    const auto note = m_fields.find(Tags::kMakerNote);
    const bool pinned = note != m_fields.end() && note->second.Value.size() > kInlineSize;
    if (m_kept.empty())
        return false;
    if (!pinned && m_makerNoteOffset == 0) // Kept for a directory of the maker's own alone.
        return HasPrivateDirectory(m_fields);
    return pinned && Holds(m_kept, m_makerNoteOffset, note->second.Value.size()) &&
           m_kept.compare(m_makerNoteOffset, note->second.Value.size(), note->second.Value) == 0;
}

} // namespace Dravik::Proc::Metadata
