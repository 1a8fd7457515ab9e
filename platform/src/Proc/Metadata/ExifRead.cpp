// Reading an EXIF block, and the tags of a TIFF file, classic or BigTIFF.
#include "Proc/Metadata/ExifDetail.h"

#include "Proc/Metadata/Xmp.h"

#include <set>
#include <utility>

#include <glog/logging.h>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using namespace detail;

namespace {

/// The most that a block keeps of the one it was read from: one JPEG segment's worth, rounded up to an even size.
constexpr std::uint64_t kMostKept = Exif::kMostTiffExif + 1;

/// XMP, IPTC and the resources that hold IPTC: in a TIFF file they are tags, elsewhere blocks of their own.
bool IsOwnBlock(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 3> kNumbers{0x02BC, 0x83BB, 0x8649};
    return key.Home == Directory::Image && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

/// Photoshop's layers may be far longer than the tags that a TIFF file gives: they must not take their place.
bool IsNotExif(const ExifKey& key)
{
    return DescribesStorage(key) || IsOwnBlock(key) || HoldsOldPicture(key);
}

bool IsNotOwnBlock(const ExifKey& key)
{
    return !IsOwnBlock(key);
}

/// The directories of a BigTIFF file that hold its tags, laid out anew in the classic layout that the reader takes:
/// entries of twelve bytes where BigTIFF has twenty, counts and offsets of four bytes where it has eight. Eight-byte
/// numbers become four-byte ones where they fit, and are left out where they do not. The tags that locate the pixels
/// or a directory of the maker's own are left out too: their offsets count in the file, which is not this block.
class ClassicLayout
{
public:
    ClassicLayout(Bytes file, ByteOrder order) : m_file(file), m_order(order) {}

    /// Nothing unless the file is a BigTIFF file.
    static std::optional<std::string> Of(Bytes file)
    {
        constexpr Bytes kLittle{"II+\0\x08\0\0\0", 8};
        constexpr Bytes kBig{"MM\0+\0\x08\0\0", 8};
        constexpr std::size_t kFirstAt = 8;
        const bool big = file.starts_with(kBig);
        if (!big && !file.starts_with(kLittle))
            return std::nullopt;
        ClassicLayout layout(file, big ? ByteOrder::Big : ByteOrder::Little);
        layout.m_block = std::string(big ? kBigEndianSignature : kLittleEndianSignature) + std::string(4, '\0');
        const std::uint64_t first = layout.Long(kFirstAt);
        const std::size_t at = first == 0 ? 0 : layout.WriteDirectory(Directory::Image, first);
        return layout.m_block.replace(kLittleEndianSignature.size(), 4, IntBytes(at, 4, layout.m_order));
    }

private:
    static constexpr std::size_t kBigEntrySize = 20;
    static constexpr std::size_t kBigInlineSize = 8;
    static constexpr std::uint16_t kLong8 = 16;
    static constexpr std::uint16_t kSignedLong8 = 17;
    static constexpr std::uint16_t kDirectory8 = 18;

    /// An unsigned integer of eight bytes; 0 past the end of the file.
    std::uint64_t Long(std::uint64_t offset) const
    {
        if (!Holds(m_file, offset, kBigInlineSize))
            return 0;
        const std::uint64_t first = ReadInt(m_file, offset, 4, m_order);
        const std::uint64_t second = ReadInt(m_file, offset + 4, 4, m_order);
        return m_order == ByteOrder::Big ? first << 32 | second : second << 32 | first;
    }

    /// The bytes, at an even offset of the block.
    std::size_t Append(Bytes bytes)
    {
        m_block.resize(m_block.size() + m_block.size() % 2);
        const std::size_t at = m_block.size();
        m_block += bytes;
        return at;
    }

    /// Writes the directory at `offset` of the file, after what it links to and its values, and returns where it
    /// stands; 0 when it is read already or lies outside the file. The next directory is another picture's.
    std::size_t WriteDirectory(Directory directory, std::uint64_t offset)
    {
        if (std::exchange(m_visited.at(static_cast<std::size_t>(directory)), true) || !Holds(m_file, offset, 8))
            return 0;
        std::string entries;
        std::uint64_t kept = 0;
        const std::uint64_t count = Long(offset);
        for (std::uint64_t i = 0, entry = offset + 8; i < count && Holds(m_file, entry, kBigEntrySize);
             ++i, entry += kBigEntrySize) {
            if (std::optional<std::string> classic = Entry(directory, entry)) {
                entries += *classic;
                ++kept;
            }
        }
        return Append(IntBytes(kept, 2, m_order) + entries + IntBytes(0, 4, m_order));
    }

    /// The entry in the classic layout, with its value written out when it does not fit in it.
    std::optional<std::string> Entry(Directory directory, std::uint64_t entry)
    {
        const auto number = static_cast<std::uint16_t>(ReadInt(m_file, entry, 2, m_order));
        auto type = static_cast<std::uint16_t>(ReadInt(m_file, entry + 2, 2, m_order));
        const std::uint64_t count = Long(entry + 4);
        const std::uint64_t slot = entry + 4 + kBigInlineSize;
        const ExifKey key{directory, number};
        const auto field = [&](std::uint16_t fieldType, std::uint64_t fieldCount, Bytes value) {
            std::string slotBytes = std::string(value.size() <= kInlineSize ? value : Bytes());
            if (value.size() > kInlineSize)
                slotBytes = IntBytes(Append(value), 4, m_order);
            slotBytes.resize(kInlineSize, '\0');
            return IntBytes(number, 2, m_order) + IntBytes(fieldType, 2, m_order) + IntBytes(fieldCount, 4, m_order) +
                   slotBytes;
        };

        const auto link = std::ranges::find(kLinks, key, &Link::From);
        if (link != kLinks.end()) {
            const std::uint64_t below =
                type == kLong8 || type == kDirectory8 ? Long(slot) : ReadInt(m_file, slot, 4, m_order);
            const std::size_t at = WriteDirectory(link->To, below);
            if (at == 0)
                return std::nullopt;
            return field(static_cast<std::uint16_t>(FieldType::Long), 1, IntBytes(at, 4, m_order));
        }
        if (DescribesStorage(key) || IsPrivateDirectory(key))
            return std::nullopt;

        const bool wide = type == kLong8 || type == kSignedLong8 || type == kDirectory8;
        const std::size_t itemSize = wide ? kBigInlineSize : LayoutOf(static_cast<FieldType>(type)).ItemSize();
        // Longer values would be left out of the tags anyway.
        if (itemSize == 0 || count == 0 || count > 3 * Exif::kMostTiffExif / itemSize)
            return std::nullopt;
        const std::uint64_t size = itemSize * count;
        const std::uint64_t at = size <= kBigInlineSize ? slot : Long(slot);
        if (!Holds(m_file, at, size))
            return std::nullopt;
        if (!wide)
            return field(type, count, m_file.substr(at, size));
        std::string narrow;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t value = Long(at + i * kBigInlineSize);
            const bool fits =
                type == kSignedLong8 ? value + (std::uint64_t{1} << 31) <= UINT32_MAX : value <= UINT32_MAX;
            if (!fits)
                return std::nullopt;
            narrow += IntBytes(value, 4, m_order);
        }
        type = static_cast<std::uint16_t>(type == kSignedLong8 ? FieldType::SignedLong : FieldType::Long);
        return field(type, count, narrow);
    }

    Bytes m_file;
    ByteOrder m_order;
    std::string m_block;
    std::array<bool, 4> m_visited{};
};

} // namespace

class Exif::Reader
{
public:
    /// Takes values of no more than `budget` bytes in all, and a maker note only with what lies before `reach`: it
    /// keeps its offset, so that much comes before it in the block. Of a whole TIFF file, `skip` leaves out the tags
    /// that are no EXIF.
    Reader(Bytes block, Exif& exif, std::uint64_t budget, std::uint64_t reach, bool (*skip)(const ExifKey&))
        : m_block(block), m_exif(exif), m_budget(budget), m_reach(reach), m_skip(skip)
    {}

    void Read()
    {
        const std::uint64_t image = Int(4, 4);
        MarkThumbnail(ReadDirectory(Directory::Image, image));
        MarkPixels(image);
        ExtendMakerNote();
        KeepBlock();
        DropPrivateDirectoriesNotKept();
        if (m_overBudget)
            LOG(WARNING) << "EXIF values are left out: together they are too long";
    }

private:
    std::uint32_t Int(std::uint64_t offset, std::size_t size) const
    {
        return ReadInt(m_block, offset, size, m_exif.m_order);
    }

    /// Each directory is read once, so offsets cannot form a loop. Returns the offset of the next one, or 0.
    std::uint64_t ReadDirectory(Directory directory, std::uint64_t offset)
    {
        // A camera may point one directory at another that is read already, as a Kodak back points its
        // interoperability directory at the first: that is no directory of its own.
        if (std::exchange(m_visited.at(static_cast<std::size_t>(directory)), true) || !Holds(m_block, offset, 2) ||
            !m_directories.insert(offset).second)
            return 0;
        m_used.insert(offset);
        MarkDirectory(offset);
        std::uint64_t entry = offset + 2;
        for (std::uint32_t left = Int(offset, 2); left > 0 && Holds(m_block, entry, kEntrySize); --left) {
            ReadEntry(directory, entry);
            entry += kEntrySize;
        }
        return Holds(m_block, entry, 4) ? Int(entry, 4) : 0;
    }

    void ReadEntry(Directory directory, std::uint64_t entry)
    {
        const ExifKey key{directory, static_cast<std::uint16_t>(Int(entry, 2))};
        const auto type = static_cast<FieldType>(Int(entry + 2, 2));
        const std::uint64_t size = LayoutOf(type).ItemSize() * Int(entry + 4, 4);
        const std::uint64_t slot = entry + kEntrySize - kInlineSize;

        const auto link = std::ranges::find(kLinks, key.Number, [](const Link& known) { return known.From.Number; });
        if (link != kLinks.end()) {
            ReadDirectory(link->To, Int(slot, 4));
            return;
        }
        const std::uint64_t offset = size > kInlineSize ? Int(slot, 4) : slot;
        if (size > kInlineSize) {
            m_used.insert(offset);
            Mark(offset, size);
        }
        if (size == 0 && type == FieldType::Ascii && !m_skip(key) && !m_exif.Has(key)) {
            // Some cameras give an empty text without its terminator. It is still a value, unlike an empty list.
            m_exif.m_fields.emplace(key, Field{type, std::string(1, '\0')});
            return;
        }
        if (size == 0 || !Holds(m_block, offset, size) || m_skip(key) || m_exif.Has(key))
            return;
        if (size > m_budget) {
            m_overBudget = true;
            return;
        }
        m_budget -= size;
        m_exif.m_fields.emplace(key, Field{type, std::string(m_block.substr(offset, size))});
        if (key == Tags::kMakerNote && size > kInlineSize) // A shorter one stands in its entry, wherever that goes.
            m_exif.m_makerNoteOffset = static_cast<std::uint32_t>(offset);
    }

    /// The thumbnail's directory is not kept, but what it locates is in use.
    void MarkThumbnail(std::uint64_t offset)
    {
        if (offset == 0 || !Holds(m_block, offset, 2))
            return;
        m_used.insert(offset);
        MarkDirectory(offset);
        MarkPixels(offset);
        std::uint64_t entry = offset + 2;
        for (std::uint32_t left = Int(offset, 2); left > 0 && Holds(m_block, entry, kEntrySize); --left) {
            const std::uint64_t size =
                LayoutOf(static_cast<FieldType>(Int(entry + 2, 2))).ItemSize() * Int(entry + 4, 4);
            if (size > kInlineSize || Int(entry, 2) == kThumbnailOffset)
                m_used.insert(Int(entry + kEntrySize - kInlineSize, 4));
            if (size > kInlineSize)
                Mark(Int(entry + kEntrySize - kInlineSize, 4), size);
            entry += kEntrySize;
        }
    }

    /// A value that does not fit the block is damaged, and what it would cover is left as it is.
    void Mark(std::uint64_t offset, std::uint64_t size)
    {
        if (size > 0 && Holds(m_block, offset, size))
            m_located.push_back({offset, offset + size});
    }

    /// As much of it as the block holds.
    void MarkDirectory(std::uint64_t offset)
    {
        const std::uint64_t size = 2 + kEntrySize * Int(offset, 2) + 4;
        Mark(offset, std::min<std::uint64_t>(size, m_block.size() - offset));
    }

    /// What the directory at `offset` locates in pairs of lists, one of offsets and one of lengths: strips, tiles and
    /// a thumbnail. The block is not to keep the old pixels.
    void MarkPixels(std::uint64_t offset)
    {
        constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 3> kPairs{
            {{0x0111, 0x0117}, {0x0144, 0x0145}, {kThumbnailOffset, kThumbnailLength}}};
        if (offset == 0 || !Holds(m_block, offset, 2))
            return;
        std::map<std::uint16_t, std::vector<std::uint64_t>> lists;
        std::uint64_t entry = offset + 2;
        for (std::uint32_t left = Int(offset, 2); left > 0 && Holds(m_block, entry, kEntrySize); --left) {
            const auto number = static_cast<std::uint16_t>(Int(entry, 2));
            if (std::ranges::any_of(kPairs,
                                    [&](const auto& pair) { return pair.first == number || pair.second == number; }))
                lists[number] = Numbers(entry);
            entry += kEntrySize;
        }
        for (const auto& [offsets, sizes] : kPairs)
            for (std::size_t i = 0; i < std::min(lists[offsets].size(), lists[sizes].size()); ++i)
                Mark(lists[offsets][i], lists[sizes][i]);
    }

    /// The numbers of an entry of whole numbers of two or four bytes; none for another type or a value out of reach.
    std::vector<std::uint64_t> Numbers(std::uint64_t entry) const
    {
        const auto type = static_cast<FieldType>(Int(entry + 2, 2));
        if (type != FieldType::Short && type != FieldType::Long)
            return {};
        const std::size_t size = LayoutOf(type).WordSize;
        const std::uint64_t count = Int(entry + 4, 4);
        const std::uint64_t at = count * size > kInlineSize ? Int(entry + kEntrySize - kInlineSize, 4) : entry + 8;
        if (!Holds(m_block, at, count * size))
            return {};
        std::vector<std::uint64_t> numbers(count);
        for (std::uint64_t i = 0; i < count; ++i)
            numbers[i] = Int(at + i * size, size);
        return numbers;
    }

    /// Takes the bytes after the maker note up to where its directory and values end, but not into anything else
    /// that the block locates. Looking no further than that makes the choice the same in a block that Write made: there
    /// the note and these bytes are followed by what Write put after them, or by the end, at an even offset.
    void ExtendMakerNote()
    {
        const auto note = m_exif.m_fields.find(Tags::kMakerNote);
        const std::uint64_t offset = m_exif.m_makerNoteOffset;
        if (note == m_exif.m_fields.end() || offset < kHeaderSize) // Write would move it.
            return;
        const std::uint64_t stated = offset + note->second.Value.size();
        if (stated > m_reach) {
            LOG(WARNING) << "The maker note lies too far into the file to be kept";
            m_exif.m_fields.erase(note);
            return;
        }
        const auto next = m_used.lower_bound(stated);
        const std::uint64_t limit =
            std::min<std::uint64_t>({next == m_used.end() ? m_block.size() : *next, m_block.size(), m_reach});
        std::string known(m_block.substr(0, limit));
        known.resize(limit + limit % 2); // As Write pads it.
        const std::uint64_t end = NoteEnd(known, offset, note->second.Value.size(), m_exif.m_order);
        note->second.Beyond = known.substr(stated, end + end % 2 - stated);
    }

    /// Keeps the block around a maker note up to the last byte that the standard directories do not locate: the note
    /// may locate it, from anywhere in the note and in any way. What they locate is set to zero, to be written anew:
    /// the old thumbnail and values that are left out must not stay in a copy. A single byte after a value of odd
    /// length is its padding and counts as located, which makes a block that Write made keep as much again. A block
    /// with a directory of the maker's own is kept so too, with or without a note.
    void KeepBlock()
    {
        const auto note = m_exif.m_fields.find(Tags::kMakerNote);
        const bool pinned = note != m_exif.m_fields.end() && m_exif.m_makerNoteOffset >= kHeaderSize;
        if (!pinned && !HasPrivateDirectory(m_exif.m_fields))
            return;
        // Without a note, an empty one at the start of the block stands for it.
        const std::uint64_t offset = pinned ? m_exif.m_makerNoteOffset : kHeaderSize;
        const std::uint64_t noteEnd = pinned ? offset + note->second.Value.size() : kHeaderSize;
        const std::uint64_t limit = std::min<std::uint64_t>(m_block.size(), m_reach);

        std::ranges::sort(m_located, {}, &Span::From);
        std::vector<Span> located;
        for (Span span : m_located) {
            span = {std::max(span.From, kHeaderSize), std::min(span.To, limit)};
            if (!located.empty() && span.From <= located.back().To)
                located.back().To = std::max(located.back().To, span.To);
            else if (span.From < span.To)
                located.push_back(span);
        }
        std::vector<Span> free; // Located and not the note.
        for (const Span& span : located)
            for (const Span part :
                 {Span{span.From, std::min(span.To, offset)}, Span{std::max(span.From, noteEnd), span.To}})
                if (part.From < part.To)
                    free.push_back(part);

        std::uint64_t end = noteEnd;
        std::uint64_t from = kHeaderSize;
        const auto keep = [&](std::uint64_t to) {
            if (to > from && !(to - from == 1 && from % 2 == 1))
                end = std::max(end, to);
        };
        for (const Span& span : free) {
            keep(span.From);
            from = span.To;
        }
        keep(limit);

        const std::uint64_t size = end + end % 2;
        if (size > kMostKept) {
            LOG(WARNING) << "The EXIF block is too long to keep around its maker note, which may lose what it stores"
                            " past its stated length";
            return;
        }
        m_exif.m_kept = m_block.substr(0, size);
        m_exif.m_kept.resize(size);
        std::erase_if(free, [&](const Span& span) { return span.From >= size; });
        for (Span& span : free) {
            span.To = std::min(span.To, size);
            std::fill(m_exif.m_kept.begin() + static_cast<std::ptrdiff_t>(span.From),
                      m_exif.m_kept.begin() + static_cast<std::ptrdiff_t>(span.To), '\0');
        }
        m_exif.m_free = std::move(free);
    }

    /// A directory of the maker's own that the kept bytes do not hold whole would be lost in a copy, and its tag
    /// would point at something else.
    void DropPrivateDirectoriesNotKept()
    {
        std::erase_if(m_exif.m_fields, [&](const auto& entry) {
            const auto& [key, field] = entry;
            if (!IsPrivateDirectory(key))
                return false;
            const std::optional<std::uint64_t> end =
                field.Type == FieldType::Long && field.Value.size() == 4
                    ? PrivateDirectoryEnd(m_block, ReadInt(field.Value, 0, 4, m_exif.m_order), m_exif.m_order)
                    : std::nullopt;
            if (end && *end <= m_exif.m_kept.size())
                return false;
            LOG(WARNING) << "The EXIF directory of tag " << key.Number
                         << " cannot be kept where it is, and is left out";
            return true;
        });
    }

    Bytes m_block;
    Exif& m_exif;
    std::uint64_t m_budget; // Without it, many entries sharing one long value would multiply the block's size.
    std::uint64_t m_reach;
    bool (*m_skip)(const ExifKey&);
    bool m_overBudget = false;
    std::array<bool, kLinks.size() + 1> m_visited{};
    std::set<std::uint64_t> m_used;        // Where the directories and the values that stand outside them begin.
    std::set<std::uint64_t> m_directories; // Where the standard directories that are read begin.
    std::vector<Span> m_located;           // What the directories and the values that stand outside them cover.
};

Exif Exif::Parse(Bytes block)
{
    Exif exif;
    const bool big = block.starts_with(kBigEndianSignature);
    if (block.size() >= kHeaderSize && (big || block.starts_with(kLittleEndianSignature))) {
        exif.m_order = big ? ByteOrder::Big : ByteOrder::Little;
        Reader(block, exif, 2 * block.size(), block.size(), LocatesPixels).Read();
    }
    return exif;
}

Exif Exif::ParseTiff(Bytes file)
{
    if (const std::optional<std::string> classic = ClassicLayout::Of(file))
        return ParseTiff(*classic);
    Exif exif;
    const bool big = file.starts_with(kBigEndianSignature);
    if (file.size() >= kHeaderSize && (big || file.starts_with(kLittleEndianSignature))) {
        exif.m_order = big ? ByteOrder::Big : ByteOrder::Little;
        Reader(file, exif, kMostTiffExif, kMostTiffExif, IsNotExif).Read();
    }
    return exif;
}

Exif Exif::ParseTiffBlocks(Bytes file)
{
    if (const std::optional<std::string> classic = ClassicLayout::Of(file))
        return ParseTiffBlocks(*classic);
    // XMP of any length is one tag, while the others go into one JPEG segment.
    const auto most = [](const ExifKey& key) { return key == Tags::kXmp ? kMostXmp : kMostTiffExif; };
    Exif exif;
    const bool big = file.starts_with(kBigEndianSignature);
    if (file.size() >= kHeaderSize && (big || file.starts_with(kLittleEndianSignature))) {
        exif.m_order = big ? ByteOrder::Big : ByteOrder::Little;
        Reader(file, exif, kMostXmp + 2 * kMostTiffExif, 0, IsNotOwnBlock).Read();
    }
    std::erase_if(exif.m_fields, [&](const auto& entry) {
        if (entry.second.Value.size() <= most(entry.first))
            return false;
        LOG(WARNING) << "A metadata block of " << entry.second.Value.size() << " bytes in a TIFF file is left out";
        return true;
    });
    return exif;
}

} // namespace Dravik::Proc::Metadata
