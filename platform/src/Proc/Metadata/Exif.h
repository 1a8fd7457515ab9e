#pragma once

#include "Proc/Codecs/Bytes.h"

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Dravik::Proc::Metadata {

using Codecs::Bytes;

enum class Directory : std::int32_t
{
    Image,
    Photo,
    Gps,
    Interoperability
};

enum class FieldType : std::int32_t
{
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SignedByte = 6,
    Undefined = 7,
    SignedShort = 8,
    SignedLong = 9,
    SignedRational = 10,
    Float = 11,
    Double = 12
};

struct ExifKey
{
    Directory Home;
    std::uint16_t Number;

    // NOLINTNEXTLINE(modernize-use-nullptr): the check takes the zero of the synthesised comparison for a pointer.
    auto operator<=>(const ExifKey&) const = default;
};

/// A tag with the type that the standard gives it.
struct ExifTag : ExifKey
{
    FieldType Type;
};

namespace Tags {
inline constexpr ExifTag kImageWidth{{Directory::Image, 0x0100}, FieldType::Long};
inline constexpr ExifTag kImageLength{{Directory::Image, 0x0101}, FieldType::Long};
inline constexpr ExifTag kCompression{{Directory::Image, 0x0103}, FieldType::Short};
inline constexpr ExifTag kOrientation{{Directory::Image, 0x0112}, FieldType::Short};
inline constexpr ExifTag kXResolution{{Directory::Image, 0x011A}, FieldType::Rational};
inline constexpr ExifTag kYResolution{{Directory::Image, 0x011B}, FieldType::Rational};
inline constexpr ExifTag kResolutionUnit{{Directory::Image, 0x0128}, FieldType::Short};
inline constexpr ExifTag kXmp{{Directory::Image, 0x02BC}, FieldType::Byte};
inline constexpr ExifTag kIptc{{Directory::Image, 0x83BB}, FieldType::Undefined};
inline constexpr ExifTag kImageResources{{Directory::Image, 0x8649}, FieldType::Byte};
inline constexpr ExifTag kImageSourceData{{Directory::Image, 0x935C}, FieldType::Undefined};
inline constexpr ExifTag kMakerNote{{Directory::Photo, 0x927C}, FieldType::Undefined};
inline constexpr ExifTag kPixelXDimension{{Directory::Photo, 0xA002}, FieldType::Long};
inline constexpr ExifTag kPixelYDimension{{Directory::Photo, 0xA003}, FieldType::Long};
} // namespace Tags

/// Whether the tag holds the old picture itself, which no copy is to show: Photoshop's layers, and its resources with
/// their thumbnail.
inline bool HoldsOldPicture(const ExifKey& key)
{
    return key == Tags::kImageSourceData || key == Tags::kImageResources;
}

/// The tags of an EXIF block, without its thumbnail. Values keep their bytes and their byte order, known or not.
///
/// A camera's maker note is a private structure that often holds offsets from the start of the whole block, and cameras
/// store what it locates past its stated length, behind other values, in directories of its own. So that it stays
/// valid whoever made it, a block with a maker note keeps the bytes that it was read from at their offsets: only what
/// the standard directories locate is written anew, where it stood or after the kept bytes. A block whose first
/// directory points to a directory of the maker's own, which nobody else can lay out anew, is kept so too.
class Exif
{
public:
    /// Takes what is sound from a block that begins with a TIFF header.
    static Exif Parse(Bytes block);

    /// The tags of a TIFF file's first picture, without those of how its pixels are stored and without the blocks that
    /// travel on their own (XMP, IPTC, the colour profile). Whatever the file's size, no more than `kMostTiffExif`
    /// bytes of values are taken, and a maker note only where a block of that size can keep it at its offset.
    static Exif ParseTiff(Bytes file);

    /// The blocks that a TIFF file's first picture carries as tags (XMP, IPTC and the resources that hold IPTC),
    /// each of no more than `kMostTiffExif` bytes but the XMP, which may be as long as XMP gets.
    static Exif ParseTiffBlocks(Bytes file);

    /// As much as one JPEG segment holds.
    static constexpr std::size_t kMostTiffExif = 65535;

    /// The block, with `thumbnail` (a JPEG file) unless that is empty.
    std::string Write(Bytes thumbnail = {}) const;

    /// The block laid out anew around the maker note at its offset, which keeps of what lies past the note's stated
    /// length only the bytes up to where its own directory and values end: shorter than Write, where that does not fit.
    /// Directories of the maker's own are left out.
    std::string WriteCompact(Bytes thumbnail = {}) const;

    /// Whether Write keeps the bytes of the block around a maker note or a directory of the maker's own, which makes it
    /// longer than WriteCompact.
    bool KeepsBlock() const;

    /// The start of a TIFF file of one picture, whose strips of `stripSizes` follow it in order. The picture's own tags
    /// `picture` replace ours, and our tags of how pixels are stored are left out. The file takes our byte order,
    /// which a maker note may rely on.
    std::string WriteTiff(const Exif& picture, const std::vector<std::uint64_t>& stripSizes) const;

    bool IsEmpty() const { return m_fields.empty(); }
    bool Has(const ExifKey& key) const { return m_fields.contains(key); }
    bool HasDirectory(Directory directory) const;
    std::optional<FieldType> GetType(const ExifKey& key) const;
    std::optional<std::string> GetText(const ExifKey& key) const;

    /// The value as it stands in the block, whatever its type: empty when the tag is absent.
    std::string GetBytes(const ExifKey& key) const;

    /// The tag's first number, if that is finite.
    std::optional<double> GetNumber(const ExifKey& key) const;

    /// Throws Exception when the tag's type cannot hold the text.
    void SetText(const ExifTag& tag, std::string_view text);
    void SetNumber(const ExifTag& tag, std::uint32_t value) { SetText(tag, std::to_string(value)); }

    /// Takes `bytes` as the value, whatever the tag's type; for blocks of bytes that keep no byte order.
    void SetBytes(const ExifTag& tag, std::string bytes);

    /// The tags that have values, in order.
    std::vector<ExifKey> Keys() const
    {
        std::vector<ExifKey> keys;
        for (const auto& field : m_fields)
            keys.push_back(field.first);
        return keys;
    }

    void Erase(const ExifKey& key) { m_fields.erase(key); }
    void EraseIf(const std::function<bool(const ExifKey&)>& predicate);

private:
    /// Bytes from `From` up to `To`.
    struct Span
    {
        std::uint64_t From;
        std::uint64_t To;
    };
    struct Field
    {
        FieldType Type;
        std::string Value;
        std::string Beyond; ///< Of a maker note: the bytes after its value that belong to it.
    };
    class Reader;
    class Writer;

    std::map<ExifKey, Field> m_fields;
    Codecs::ByteOrder m_order = Codecs::ByteOrder::Little;
    std::uint32_t m_makerNoteOffset = 0;
    /// Around a maker note: the block it came from, up to the last byte that the standard directories do not locate,
    /// and with what they do locate set to zero. Those places are `m_free`, in order.
    std::string m_kept;
    std::vector<Span> m_free;
};

} // namespace Dravik::Proc::Metadata
