#include "Proc/Metadata/Exif.h"

#include "Proc/Metadata/Xmp.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <span>
#include <utility>

#include <glog/logging.h>

namespace Dravik::Proc::Metadata {

using namespace Codecs;

namespace {

constexpr Bytes kLittleEndianSignature{"II*\0", 4};
constexpr Bytes kBigEndianSignature{"MM\0*", 4};
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 12;
constexpr std::size_t kInlineSize = 4; // A longer value stands outside its entry, which holds the offset.

constexpr std::uint16_t kThumbnailOffset = 0x0201;
constexpr std::uint16_t kThumbnailLength = 0x0202;
constexpr std::uint16_t kJpegCompression = 6;

/// The most that a block keeps of the one it was read from: one JPEG segment's worth, rounded up to an even size.
constexpr std::uint64_t kMostKept = Exif::kMostTiffExif + 1;

/// The tag of one directory that holds the offset of another.
struct Link
{
    ExifKey From;
    Directory To;
};

constexpr std::array kLinks{Link{{Directory::Image, 0x8769}, Directory::Photo},
                            Link{{Directory::Image, 0x8825}, Directory::Gps},
                            Link{{Directory::Photo, 0xA005}, Directory::Interoperability}};

/// Strips, tiles, sub-images and thumbnails: they locate pixels of the old file and would dangle in a new one.
bool LocatesPixels(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 7> kNumbers{0x0111, 0x0117,           0x0144,          0x0145,
                                                    0x014A, kThumbnailOffset, kThumbnailLength};
    return key.Home == Directory::Image && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

/// Tags that say how the pixels of a TIFF file are stored. Only the file that holds those pixels can give them.
bool DescribesStorage(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 39> kNumbers{
        0x00FE, 0x00FF, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010A, 0x0115, 0x0116,
        0x0118, 0x0119, 0x011C, 0x0122, 0x0123, 0x0124, 0x0125, 0x012D, 0x013D, 0x0140, 0x0142, 0x0143, 0x014C,
        0x0152, 0x0153, 0x0154, 0x0155, 0x015B, 0x0200, 0x0203, 0x0205, 0x0211, 0x0212, 0x0213, 0x0214, 0x8773};
    return key.Home == Directory::Image &&
           (LocatesPixels(key) || std::ranges::find(kNumbers, key.Number) != kNumbers.end());
}

/// Tags of the EXIF directory that describe compressed data, as a JPEG file's: they are no TIFF file's business.
bool DescribesCompressedData(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 4> kNumbers{0x9101, 0x9102, 0xA002, 0xA003};
    return key.Home == Directory::Photo && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

/// A value is a list of items, each made of one word or, for a fraction, two.
struct TypeLayout
{
    std::size_t WordSize = 0;
    std::size_t Words = 1;
    bool Signed = false;

    std::size_t ItemSize() const { return WordSize * Words; }
    std::int64_t Range() const { return std::int64_t{1} << (8 * WordSize); }
    std::int64_t Min() const { return Signed ? -Range() / 2 : 0; }
    std::int64_t Max() const { return Min() + Range() - 1; }
};

/// Of size 0 for an unknown type.
TypeLayout LayoutOf(FieldType type)
{
    switch (type) {
    case FieldType::Byte:
    case FieldType::Ascii:
    case FieldType::Undefined:
        return {1};
    case FieldType::Short:
        return {2};
    case FieldType::Long:
    case FieldType::Float:
        return {4};
    case FieldType::Rational:
        return {4, 2};
    case FieldType::SignedByte:
        return {1, 1, true};
    case FieldType::SignedShort:
        return {2, 1, true};
    case FieldType::SignedLong:
        return {4, 1, true};
    case FieldType::SignedRational:
        return {4, 2, true};
    case FieldType::Double:
        return {8};
    }
    return {};
}

/// Integers and fractions have a text form; values of the remaining types are given and taken as their bytes.
bool IsNumeric(FieldType type)
{
    return type != FieldType::Ascii && type != FieldType::Undefined && type != FieldType::Float &&
           type != FieldType::Double;
}

std::int64_t ReadWord(Bytes value, std::size_t index, const TypeLayout& layout, ByteOrder order)
{
    const std::int64_t word = ReadInt(value, index * layout.WordSize, layout.WordSize, order);
    return layout.Signed && word > layout.Max() ? word - layout.Range() : word;
}

std::string NumbersToText(Bytes value, const TypeLayout& layout, ByteOrder order)
{
    std::string text;
    for (std::size_t i = 0; i < value.size() / layout.WordSize; ++i) {
        if (i > 0)
            text += i % layout.Words == 0 ? ' ' : '/';
        text += std::to_string(ReadWord(value, i, layout, order));
    }
    return text;
}

/// Empty unless the whole text is a list of numbers that fit the layout.
std::string NumbersFromText(std::string_view text, const TypeLayout& layout, ByteOrder order)
{
    std::string value;
    const auto takeWord = [&] {
        std::int64_t word = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), word);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        value += IntBytes(static_cast<std::uint64_t>(word), layout.WordSize, order);
        return error == std::errc() && word >= layout.Min() && word <= layout.Max();
    };
    const auto takeDenominator = [&] {
        if (Consume(text, "/")) {
            return takeWord();
        }
        value += IntBytes(1, layout.WordSize, order);
        return true;
    };
    do {
        if (!takeWord() || (layout.Words == 2 && !takeDenominator()))
            return {};
    } while (Consume(text, " "));
    return text.empty() ? value : std::string();
}

/// The same value in the other byte order when `from` and `to` differ.
std::string Reordered(std::string value, FieldType type, ByteOrder from, ByteOrder to)
{
    const std::size_t word = LayoutOf(type).WordSize;
    for (std::size_t at = 0; from != to && word > 1 && at + word <= value.size(); at += word)
        std::reverse(value.begin() + static_cast<std::ptrdiff_t>(at),
                     value.begin() + static_cast<std::ptrdiff_t>(at + word));
    return value;
}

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
/// entries lies after them and inside the block. That also tells which of the possible layouts a camera chose.
std::optional<std::uint64_t> DirectoryEnd(Bytes block, const NoteDirectory& directory)
{
    constexpr std::uint32_t kMostEntries = 1000;
    constexpr std::uint32_t kLastType = 13; // The offset of a directory, which stands in its entry.

    const auto& [offset, base, order] = directory;
    if (!Holds(block, offset, 2))
        return std::nullopt;
    const std::uint32_t count = ReadInt(block, offset, 2, order);
    const std::uint64_t entries = offset + 2;
    const std::uint64_t valuesFrom = entries + kEntrySize * count;
    if (count == 0 || count > kMostEntries || !Holds(block, entries, valuesFrom - entries))
        return std::nullopt;
    std::uint64_t end = Holds(block, valuesFrom, 4) ? valuesFrom + 4 : valuesFrom; // Not every camera links a next one.
    for (std::uint64_t entry = entries; entry < valuesFrom; entry += kEntrySize) {
        const std::uint32_t type = ReadInt(block, entry + 2, 2, order);
        if (type == 0 || type > kLastType)
            return std::nullopt;
        const std::uint64_t size =
            LayoutOf(static_cast<FieldType>(type)).ItemSize() * ReadInt(block, entry + 4, 4, order);
        const std::uint64_t value = base + ReadInt(block, entry + 8, 4, order);
        if (size <= kInlineSize)
            continue;
        if (value < valuesFrom || !Holds(block, value, size))
            return std::nullopt;
        end = std::max(end, value + size);
    }
    return end;
}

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

/// XMP, IPTC and the resources that hold IPTC: in a TIFF file they are tags, elsewhere blocks of their own.
bool IsOwnBlock(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 3> kNumbers{0x02BC, 0x83BB, 0x8649};
    return key.Home == Directory::Image && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

bool IsNotExif(const ExifKey& key)
{
    return DescribesStorage(key) || IsOwnBlock(key);
}

bool IsNotOwnBlock(const ExifKey& key)
{
    return !IsOwnBlock(key);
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

template <typename Fields>
bool HasPrivateDirectory(const Fields& fields)
{
    return std::ranges::any_of(fields, [](const auto& entry) { return IsPrivateDirectory(entry.first); });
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

class Exif::Writer
{
public:
    /// With `keep`, the bytes kept around a maker note are where they were.
    Writer(const Exif& exif, bool keep) : m_exif(exif), m_keep(keep && exif.KeepsBlock()) {}

    std::string Write(Bytes thumbnail)
    {
        Begin();
        // Every directory is written after what it points to, but the thumbnail comes last, linked afterwards.
        const Entries image = Collect(Directory::Image);
        const std::size_t first = WriteDirectory(image, 0, true);
        if (!thumbnail.empty())
            m_block.replace(first + 2 + kEntrySize * image.size(), 4, Int(WriteThumbnail(thumbnail), 4));
        return Finish(first);
    }

    /// Without the strips, which are to follow at `stripsAt`: each on from the one before.
    std::string WriteTiff(const std::vector<std::uint64_t>& stripSizes, std::uint64_t stripsAt)
    {
        constexpr ExifKey kStripOffsets{Directory::Image, 0x0111};
        constexpr ExifKey kStripByteCounts{Directory::Image, 0x0117};

        Begin();
        Field offsets{FieldType::Long};
        Field counts{FieldType::Long};
        std::uint64_t end = stripsAt;
        for (const std::uint64_t size : stripSizes) {
            offsets.Value += Int(end, 4);
            counts.Value += Int(size, 4);
            end += size;
        }
        if (end > UINT32_MAX)
            Fail("the picture is too large for a TIFF file");
        Entries image = Collect(Directory::Image);
        Add(image, kStripOffsets, offsets);
        Add(image, kStripByteCounts, counts);
        return Finish(WriteDirectory(image, 0, true));
    }

private:
    using Entries = std::map<std::uint16_t, std::string>; // Readers expect them in the order of their tags.

    std::string Int(std::uint64_t value, std::size_t size) const { return IntBytes(value, size, m_exif.m_order); }

    void Begin()
    {
        if (m_keep) {
            m_block = m_exif.m_kept;
            m_free = m_exif.m_free;
            m_noteOffset = m_exif.m_makerNoteOffset;
        } else {
            m_block.resize(kHeaderSize);
            PinMakerNote();
        }
        m_block.replace(0, kLittleEndianSignature.size(),
                        m_exif.m_order == ByteOrder::Big ? kBigEndianSignature : kLittleEndianSignature);
    }

    std::string Finish(std::size_t firstDirectory)
    {
        return m_block.replace(kLittleEndianSignature.size(), 4, Int(firstDirectory, 4));
    }

    void PinMakerNote()
    {
        const auto note = m_exif.m_fields.find(Tags::kMakerNote);
        if (note == m_exif.m_fields.end() || note->second.Value.size() <= kInlineSize)
            return;
        m_noteOffset = std::max<std::size_t>(m_exif.m_makerNoteOffset, kHeaderSize);
        m_block.resize(m_noteOffset);
        m_block += note->second.Value;
        m_block += note->second.Beyond;
        m_free = {{kHeaderSize, m_noteOffset}};
    }

    /// Puts bytes at an even offset: in the first free place that holds them, else at the end. Taking the first place
    /// makes a block written again from this one come out the same: each value finds its own place again, since
    /// nothing before it held it the first time. That holds as long as the same values come in the same order, which
    /// is why what only a file has (its first directory, which lists how its pixels are stored, those values and the
    /// thumbnail) goes `toEnd`: every save passes through the text form, which has none of them.
    std::size_t Place(Bytes bytes, bool toEnd)
    {
        for (Span& free : toEnd || m_toEnd ? std::span<Span>() : std::span<Span>(m_free)) {
            const std::uint64_t offset = free.From + free.From % 2;
            if (offset + bytes.size() <= free.To) {
                m_block.replace(offset, bytes.size(), bytes);
                free.From = offset + bytes.size();
                return offset;
            }
        }
        const std::size_t offset = m_block.size() + m_block.size() % 2;
        m_block.resize(offset);
        m_block += bytes;
        return offset;
    }

    void Add(Entries& entries, const ExifKey& key, const Field& field)
    {
        std::string slot = field.Value;
        if (slot.size() > kInlineSize)
            slot = Int(key == Tags::kMakerNote ? m_noteOffset : Place(field.Value, DescribesStorage(key)), 4);
        slot.resize(kInlineSize);
        const std::size_t count = field.Value.size() / LayoutOf(field.Type).ItemSize();
        entries[key.Number] =
            Int(key.Number, 2) + Int(static_cast<std::uint64_t>(field.Type), 2) + Int(count, 4) + slot;
    }

    Entries Collect(Directory directory)
    {
        Entries entries;
        // A directory of the maker's own stays only where the block stays as it was.
        for (const auto& [key, field] : m_exif.m_fields)
            if (key.Home == directory && (m_keep || !IsPrivateDirectory(key)))
                Add(entries, key, field);
        for (const Link& link : kLinks)
            if (const Entries below = link.From.Home == directory ? Collect(link.To) : Entries(); !below.empty())
                Add(entries, link.From, {FieldType::Long, Int(WriteDirectory(below, 0), 4)});
        return entries;
    }

    std::size_t WriteDirectory(const Entries& entries, std::size_t next, bool toEnd = false)
    {
        std::string bytes = Int(entries.size(), 2);
        for (const auto& entry : entries)
            bytes += entry.second;
        return Place(bytes + Int(next, 4), toEnd);
    }

    std::size_t WriteThumbnail(Bytes thumbnail)
    {
        constexpr std::uint32_t kNominalDpi = 72;
        constexpr std::uint32_t kInches = 2;
        const Field resolution{FieldType::Rational, Int(kNominalDpi, 4) + Int(1, 4)};

        m_toEnd = true;
        Entries entries;
        Add(entries, Tags::kCompression, {FieldType::Short, Int(kJpegCompression, 2)});
        Add(entries, Tags::kXResolution, resolution);
        Add(entries, Tags::kYResolution, resolution);
        Add(entries, Tags::kResolutionUnit, {FieldType::Short, Int(kInches, 2)});
        Add(entries, {Directory::Image, kThumbnailOffset}, {FieldType::Long, Int(Place(thumbnail, true), 4)});
        Add(entries, {Directory::Image, kThumbnailLength}, {FieldType::Long, Int(thumbnail.size(), 4)});
        return WriteDirectory(entries, 0);
    }

    const Exif& m_exif;
    bool m_keep;
    std::string m_block;
    std::vector<Span> m_free; // Where values may go before the end, in order.
    bool m_toEnd = false;     // While the thumbnail is written.
    std::size_t m_noteOffset = 0;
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

std::string Exif::Write(Bytes thumbnail) const
{
    return Writer(*this, true).Write(thumbnail);
}

std::string Exif::WriteCompact(Bytes thumbnail) const
{
    return Writer(*this, false).Write(thumbnail);
}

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

std::string Exif::WriteTiff(const Exif& picture, const std::vector<std::uint64_t>& stripSizes) const
{
    Exif file = *this;
    file.EraseIf([](const ExifKey& key) { return DescribesStorage(key) || DescribesCompressedData(key); });
    // TIFF readers take a text to its first zero and warn of what follows it, or of a text without one.
    for (auto& [key, field] : file.m_fields)
        if (field.Type == FieldType::Ascii)
            field.Value = field.Value.substr(0, field.Value.find('\0')) + '\0';
    for (const auto& [key, field] : picture.m_fields)
        file.m_fields.insert_or_assign(key,
                                       Field{field.Type, Reordered(field.Value, field.Type, picture.m_order, m_order)});
    // The strips' offsets take as many bytes wherever the strips go, so a first try tells where the tags end.
    const std::size_t tagsSize = Writer(file, true).WriteTiff(stripSizes, 0).size();
    return Writer(file, true).WriteTiff(stripSizes, tagsSize);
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

std::optional<FieldType> Exif::GetType(const ExifKey& key) const
{
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? std::nullopt : std::optional(found->second.Type);
}

std::optional<std::string> Exif::GetText(const ExifKey& key) const
{
    if (!Has(key))
        return std::nullopt;
    const Field& field = m_fields.at(key);
    if (IsNumeric(field.Type))
        return NumbersToText(field.Value, LayoutOf(field.Type), m_order);
    return field.Type == FieldType::Ascii ? field.Value.substr(0, field.Value.find('\0')) : field.Value;
}

std::optional<double> Exif::GetNumber(const ExifKey& key) const
{
    if (!IsNumeric(GetType(key).value_or(FieldType::Undefined)))
        return std::nullopt;
    const Field& field = m_fields.at(key);
    const TypeLayout layout = LayoutOf(field.Type);
    const std::int64_t denominator = layout.Words == 2 ? ReadWord(field.Value, 1, layout, m_order) : 1;
    if (denominator == 0)
        return std::nullopt;
    return static_cast<double>(ReadWord(field.Value, 0, layout, m_order)) / static_cast<double>(denominator);
}

void Exif::SetText(const ExifTag& tag, std::string_view text)
{
    const TypeLayout layout = LayoutOf(tag.Type);
    std::string value = IsNumeric(tag.Type) ? NumbersFromText(text, layout, m_order) : std::string(text);
    if (tag.Type == FieldType::Ascii)
        value += '\0';
    if (value.empty() || value.size() % layout.ItemSize() != 0)
        Fail("\"" + std::string(text) + "\" does not fit the type of the EXIF tag");
    m_fields.insert_or_assign(tag, Field{tag.Type, std::move(value)});
}

std::string Exif::GetBytes(const ExifKey& key) const
{
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? std::string() : found->second.Value;
}

void Exif::SetBytes(const ExifTag& tag, std::string bytes)
{
    m_fields.insert_or_assign(tag, Field{tag.Type, std::move(bytes)});
}

bool Exif::HasDirectory(Directory directory) const
{
    return std::ranges::any_of(m_fields, [&](const auto& entry) { return entry.first.Home == directory; });
}

void Exif::EraseIf(const std::function<bool(const ExifKey&)>& predicate)
{
    std::erase_if(m_fields, [&](const auto& entry) { return predicate(entry.first); });
}

} // namespace Dravik::Proc::Metadata
