/*
 * Converts text between UTF-16 and UTF-8 in either byte order, and tells the order of UTF-16 text
 * from its first two bytes. Both conversions go character by character through a char32_t:
 * Utf16ToUtf8 joins surrogates and hands the result to AppendUtf8, while Utf8ToUtf16 takes checked
 * characters from NextUtf8 and splits the large ones. A malformed character makes the whole
 * conversion return nothing, never a partial text. No state is kept between calls.
 */
#include "Proc/Metadata/Utf16.h"

namespace Dravik::Proc::Metadata {

using namespace Codecs;

namespace {

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr char32_t kByteOrderMark = 0xFEFF;

// Checks nothing itself: the caller must pass no surrogate and nothing above kLastCharacter.
// U+20AC, for one, becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    constexpr unsigned kContinuation = 0x80;
    constexpr unsigned kSixBits = 0x3F;
    const auto put = [&out](unsigned byte) { out += static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | c >> 6);
        put(kContinuation | (c & kSixBits));
    } else if (c < kFirstSupplementary) {
        put(0xE0 | c >> 12);
        put(kContinuation | (c >> 6 & kSixBits));
        put(kContinuation | (c & kSixBits));
    } else {
        put(0xF0 | c >> 18);
        put(kContinuation | (c >> 12 & kSixBits));
        put(kContinuation | (c >> 6 & kSixBits));
        put(kContinuation | (c & kSixBits));
    }
}

/// The character that starts at `at`, and moves past it; nothing for a byte that starts none or a character that
/// UTF-8 does not allow (a surrogate, one beyond the last, or one in more bytes than it needs).
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80         ? 1
                               : lead >> 5 == 0x6  ? 2
                               : lead >> 4 == 0xE  ? 3
                               : lead >> 3 == 0x1E ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    // The shift leaves the payload bits of the lead: 0x0F for three bytes, so E2 gives 2. A single
    // byte is taken whole, as the same shift would cut 0x41 to 1.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next >> 6 != 0x2)
            return std::nullopt;
        c = c << 6 | (next & 0x3F);
    }
    // The least character for each length, indexed by it. C0 80 decodes to 0, below the 0x80 that
    // two bytes require, and is refused.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, kFirstSupplementary};
    if (c < kLeast[length] || c > kLastCharacter || (c >= kHighSurrogates && c < kSurrogatesEnd))
        return std::nullopt;
    at += length;
    return c;
}

} // namespace

std::optional<std::string> Utf16ToUtf8(Bytes text, ByteOrder order)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    // A byte-order mark is not dropped: it comes out as the character U+FEFF.
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        char32_t c = ReadInt(text, at, 2, order);
        // What follows the zero is not looked at, so a broken surrogate there does no harm to the
        // result.
        if (c == 0)
            break;
        if (c >= kLowSurrogates && c < kSurrogatesEnd)
            return std::nullopt;
        if (c >= kHighSurrogates && c < kLowSurrogates) {
            // Moves to the second half of the pair; the loop's own step then passes it. At the end
            // of the text the 0 fails the range check.
            at += 2;
            const char32_t low = Holds(text, at, 2) ? ReadInt(text, at, 2, order) : 0;
            if (low < kLowSurrogates || low >= kSurrogatesEnd)
                return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = kFirstSupplementary + ((c - kHighSurrogates) << 10) + (low - kLowSurrogates);
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::string> Utf8ToUtf16(std::string_view text, ByteOrder order)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> c = NextUtf8(text, at);
        if (!c)
            return std::nullopt;
        // NextUtf8 lets no surrogate through, so a single unit cannot be taken for half a pair.
        if (*c < kFirstSupplementary) {
            out += IntBytes(*c, 2, order);
        } else {
            const char32_t offset = *c - kFirstSupplementary;
            out += IntBytes(kHighSurrogates + (offset >> 10), 2, order);
            out += IntBytes(kLowSurrogates + (offset & 0x3FF), 2, order);
        }
    }
    return out;
}

std::optional<ByteOrder> Utf16Order(Bytes text)
{
    if (text.size() < 2)
        return std::nullopt;
    // At most one order can match, so it does not matter which is tried first: 3C 00 reads as
    // 0x3C00 in big-endian order and as 0x3C in little-endian.
    for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        const std::uint32_t first = ReadInt(text, 0, 2, order);
        if (first == kByteOrderMark || (first > 0 && first < 0x100))
            return order;
    }
    return std::nullopt;
}

} // namespace Dravik::Proc::Metadata
