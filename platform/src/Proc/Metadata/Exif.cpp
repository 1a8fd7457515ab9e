// The values of an EXIF block in their text form and as numbers, and the tags that locate or describe pixels.
#include "Proc/Metadata/ExifDetail.h"

#include <charconv>
#include <utility>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using namespace detail;

namespace detail {

/// Strips, tiles, sub-images and thumbnails: they locate pixels of the old file and would dangle in a new one.
bool LocatesPixels(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 7> kNumbers{0x0111, 0x0117,           0x0144,          0x0145,
                                                    0x014A, kThumbnailOffset, kThumbnailLength};
    // The same number can stand for another tag in another directory, so the directory is tested
    // too.
    return key.Home == Directory::Image && std::ranges::find(kNumbers, key.Number) != kNumbers.end();
}

/// Tags that say how the pixels of a TIFF file are stored. Only the file that holds those pixels can give them.
bool DescribesStorage(const ExifKey& key)
{
    constexpr std::array<std::uint16_t, 39> kNumbers{
        0x00FE, 0x00FF, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010A, 0x0115, 0x0116,
        0x0118, 0x0119, 0x011C, 0x0122, 0x0123, 0x0124, 0x0125, 0x012D, 0x013D, 0x0140, 0x0142, 0x0143, 0x014C,
        0x0152, 0x0153, 0x0154, 0x0155, 0x015B, 0x0200, 0x0203, 0x0205, 0x0211, 0x0212, 0x0213, 0x0214, 0x8773};
    // Takes in the tags that locate pixels, so a caller that reads a TIFF file needs only this
    // test. Orientation (0x0112) and the resolution tags are not in the list and so are kept.
    return key.Home == Directory::Image &&
           (LocatesPixels(key) || std::ranges::find(kNumbers, key.Number) != kNumbers.end());
}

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
        // Range would shift a 64-bit number by 64 bits here, which the language leaves undefined.
        // IsNumeric keeps this type away from the functions below that call Range and Max.
        return {8};
    }
    // A type number read from a file may be none of the above. Its word size of 0 gives an item
    // size of 0, and the reader skips the value.
    return {};
}

} // namespace detail

namespace {

/// Integers and fractions have a text form; values of the remaining types are given and taken as their bytes.
bool IsNumeric(FieldType type)
{
    return type != FieldType::Ascii && type != FieldType::Undefined && type != FieldType::Float &&
           type != FieldType::Double;
}

// The index counts words, not items: the first fraction has words 0 and 1, the second begins at
// word 2.
std::int64_t ReadWord(Bytes value, std::size_t index, const TypeLayout& layout, ByteOrder order)
{
    const std::int64_t word = ReadInt(value, index * layout.WordSize, layout.WordSize, order);
    // Undoes two's complement: a signed byte 0xFF is read as 255, above the maximum of 127, and
    // becomes 255 - 256 = -1.
    return layout.Signed && word > layout.Max() ? word - layout.Range() : word;
}

std::string NumbersToText(Bytes value, const TypeLayout& layout, ByteOrder order)
{
    std::string text;
    for (std::size_t i = 0; i < value.size() / layout.WordSize; ++i) {
        // The separator depends on the word's place in its item. Fractions alternate, as in "51/1
        // 30/1", while for one-word items the remainder is 0 each time and gives a space.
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
        // On a text that is no number this leaves the end at the start and the word at 0. The
        // bytes appended below do no harm, since the failed result discards the whole value.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), word);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        value += IntBytes(static_cast<std::uint64_t>(word), layout.WordSize, order);
        // The range test comes after parsing in 64 bits, so "70000" for a Short is refused rather
        // than cut to 16 bits.
        return error == std::errc() && word >= layout.Min() && word <= layout.Max();
    };
    // A whole number may stand for a fraction: "72" is stored as 72/1.
    const auto takeDenominator = [&] {
        if (Consume(text, "/")) {
            return takeWord();
        }
        value += IntBytes(1, layout.WordSize, order);
        return true;
    };
    // At least one number must be there, and one must follow each space taken, so an empty text
    // and "1 " both fail.
    do {
        if (!takeWord() || (layout.Words == 2 && !takeDenominator()))
            return {};
    } while (Consume(text, " "));
    // Text left over refuses the value as a whole, as the "/2" of "1/2" does for a Short.
    return text.empty() ? value : std::string();
}

} // namespace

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
    // A text ends at its first zero byte, or at the end of the value when it has none.
    return field.Type == FieldType::Ascii ? field.Value.substr(0, field.Value.find('\0')) : field.Value;
}

std::optional<double> Exif::GetNumber(const ExifKey& key) const
{
    // An absent tag is taken as Undefined, which is not numeric, so this one test also guards the
    // lookup below.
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
    // The terminator makes an empty text a value of one byte, which passes the test for emptiness
    // below.
    if (tag.Type == FieldType::Ascii)
        value += '\0';
    // Bytes given for a Float or Double must fill whole items: six bytes are no Float. This comes
    // before the map is touched, so a refused text leaves the old value in place.
    if (value.empty() || value.size() % layout.ItemSize() != 0)
        Fail("\"" + std::string(text) + "\" does not fit the type of the EXIF tag");
    // Only the key part of the tag goes into the map. The new field has an empty Beyond, so
    // replacing a maker note drops the bytes kept after the old one.
    m_fields.insert_or_assign(tag, Field{tag.Type, std::move(value)});
}

// Unlike GetText, this keeps the terminator of a text and leaves numbers as binary words in the
// block's byte order.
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
    // The reader follows the links between directories without storing them, so a directory is
    // there only as long as one of its tags is.
    return std::ranges::any_of(m_fields, [&](const auto& entry) { return entry.first.Home == directory; });
}

void Exif::EraseIf(const std::function<bool(const ExifKey&)>& predicate)
{
    std::erase_if(m_fields, [&](const auto& entry) { return predicate(entry.first); });
}

} // namespace Dravik::Proc::Metadata
