// Writing an EXIF block, on its own or as the start of a TIFF file.
#include "Proc/Metadata/ExifDetail.h"

#include <span>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using namespace detail;

namespace {

constexpr std::uint16_t kJpegCompression = 6;

/// Tags of the EXIF directory that describe compressed data, as a JPEG file's: they are no TIFF file's business.
bool DescribesCompressedData(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 4> kNumbers{0x9101, 0x9102, 0xA002, 0xA003};
    return key.Home == Directory::Photo && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

/// The GPS references, texts of one letter that EXIF gives two characters, the terminator included, even when empty.
bool IsGpsReference(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 11> kNumbers{0x0001, 0x0003, 0x0009, 0x000A, 0x000C, 0x000E,
                                                     0x0010, 0x0013, 0x0015, 0x0017, 0x0019};
    return key.Home == Directory::Gps && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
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

} // namespace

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

    /// One value of the tag's own type in the first directory, or null.
    const Field* StatedInImage(const ExifTag& tag) const
    {
        const auto found = m_exif.m_fields.find(tag);
        const bool single = found != m_exif.m_fields.end() && found->second.Type == tag.Type &&
                            found->second.Value.size() == LayoutOf(tag.Type).ItemSize();
        return single ? &found->second : nullptr;
    }

    /// The thumbnail's directory must state a resolution: it states the first directory's, and where that has none,
    /// square pixels without a unit, as the first directory of a picture that states none does.
    std::size_t WriteThumbnail(Bytes thumbnail)
    {
        constexpr std::uint32_t kNoUnit = 1;
        constexpr std::uint32_t kInches = 2; // What a resolution without the unit's tag is in.
        const Field squarePixels{FieldType::Rational, Int(1, 4) + Int(1, 4)};
        const Field* x = StatedInImage(Tags::kXResolution);
        const Field* y = StatedInImage(Tags::kYResolution);
        const Field* unit = StatedInImage(Tags::kResolutionUnit);
        const bool stated = x && y;
        const Field statedUnit = stated && unit ? *unit : Field{FieldType::Short, Int(stated ? kInches : kNoUnit, 2)};

        m_toEnd = true;
        Entries entries;
        Add(entries, Tags::kCompression, {FieldType::Short, Int(kJpegCompression, 2)});
        Add(entries, Tags::kXResolution, stated ? *x : squarePixels);
        Add(entries, Tags::kYResolution, stated ? *y : squarePixels);
        Add(entries, Tags::kResolutionUnit, statedUnit);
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

std::string Exif::Write(Bytes thumbnail) const
{
    return Writer(*this, true).Write(thumbnail);
}

std::string Exif::WriteCompact(Bytes thumbnail) const
{
    return Writer(*this, false).Write(thumbnail);
}

std::string Exif::WriteTiff(const Exif& picture, const std::vector<std::uint64_t>& stripSizes) const
{
    Exif file = *this;
    file.EraseIf([](const ExifKey& key) { return DescribesStorage(key) || DescribesCompressedData(key); });
    // TIFF readers take a text to its first zero and warn of what follows it, or of a text without one. A GPS
    // reference keeps its count, which readers check.
    constexpr std::size_t kGpsReferenceSize = 2;
    for (auto& [key, field] : file.m_fields) {
        if (field.Type == FieldType::Ascii) {
            field.Value = field.Value.substr(0, field.Value.find('\0')) + '\0';
            if (IsGpsReference(key))
                field.Value.resize(std::max(field.Value.size(), kGpsReferenceSize), '\0');
        }
    }
    for (const auto& [key, field] : picture.m_fields)
        file.m_fields.insert_or_assign(key,
                                       Field{field.Type, Reordered(field.Value, field.Type, picture.m_order, m_order)});
    // The strips' offsets take as many bytes wherever the strips go, so a first try tells where the tags end.
    const std::size_t tagsSize = Writer(file, true).WriteTiff(stripSizes, 0).size();
    return Writer(file, true).WriteTiff(stripSizes, tagsSize);
}

} // namespace Dravik::Proc::Metadata
