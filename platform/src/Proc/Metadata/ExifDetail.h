// What the EXIF reader, writer and maker notes share: the layout of a block, and the tags and types they classify.
#pragma once

#include "Proc/Metadata/Exif.h"

#include <algorithm>
#include <array>

namespace Dravik::Proc::Metadata::detail {

inline constexpr Bytes kLittleEndianSignature{"II*\0", 4};
inline constexpr Bytes kBigEndianSignature{"MM\0*", 4};
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kEntrySize = 12;
inline constexpr std::size_t kInlineSize = 4; // A longer value stands outside its entry, which holds the offset.

inline constexpr std::uint16_t kThumbnailOffset = 0x0201;
inline constexpr std::uint16_t kThumbnailLength = 0x0202;

/// The tag of one directory that holds the offset of another.
struct Link
{
    ExifKey From;
    Directory To;
};

inline constexpr std::array kLinks{Link{{Directory::Image, 0x8769}, Directory::Photo},
                                   Link{{Directory::Image, 0x8825}, Directory::Gps},
                                   Link{{Directory::Photo, 0xA005}, Directory::Interoperability}};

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

bool LocatesPixels(const ExifKey& key);
bool DescribesStorage(const ExifKey& key);
TypeLayout LayoutOf(FieldType type);

std::uint64_t NoteEnd(Bytes block, std::uint64_t note, std::uint64_t size, Codecs::ByteOrder order);
bool IsPrivateDirectory(const ExifKey& key);
std::optional<std::uint64_t> PrivateDirectoryEnd(Bytes block, std::uint64_t offset, Codecs::ByteOrder order);

template <typename Fields>
bool HasPrivateDirectory(const Fields& fields)
{
    return std::ranges::any_of(fields, [](const auto& entry) { return IsPrivateDirectory(entry.first); });
}

} // namespace Dravik::Proc::Metadata::detail
