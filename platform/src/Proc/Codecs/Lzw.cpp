#include "Proc/Codecs/Lzw.h"

#include <array>
#include <cstring>
#include <memory>

namespace Dravik::Proc::Codecs {
namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;
constexpr unsigned kFirst = 258; ///< The first code that stands for a string of more than one byte.
constexpr unsigned kLeastBits = 9;
constexpr unsigned kMostBits = 12;
constexpr unsigned kCodes = 1U << kMostBits;
/// The encoder starts afresh when the next code would be this, so that the decoder, one code behind, never needs more.
constexpr unsigned kFull = kCodes - 2;
constexpr unsigned kBitsPerByte = 8;

/// The widest code that `bits` bits hold.
constexpr unsigned Largest(unsigned bits)
{
    return (1U << bits) - 1;
}

/// Writes codes most significant bit first into memory that has room for them.
class BitWriter
{
public:
    explicit BitWriter(std::uint8_t* out) : m_out(out) {}

    void Put(unsigned code, unsigned width)
    {
        m_bits = m_bits << width | code;
        m_count += width;
        while (m_count >= kBitsPerByte) {
            m_count -= kBitsPerByte;
            *m_out++ = static_cast<std::uint8_t>(m_bits >> m_count);
        }
    }

    /// Pads the last byte with zeros; returns the end of what was written.
    std::uint8_t* Finish()
    {
        if (m_count > 0)
            *m_out++ = static_cast<std::uint8_t>(m_bits << (kBitsPerByte - m_count));
        return m_out;
    }

private:
    std::uint8_t* m_out;
    std::uint64_t m_bits = 0;
    unsigned m_count = 0;
};

/// The strings that the encoder has given codes, each as the code of its prefix and its last byte. Every slot is
/// stamped with the generation of the table that filled it, so that starting afresh clears nothing.
class StringTable
{
public:
    StringTable() { m_keys.fill(0); }

    /// The code of the string, or kNone.
    unsigned Find(unsigned prefix, unsigned byte)
    {
        const std::uint32_t key = Key(prefix, byte);
        for (m_slot = Hash(prefix, byte);; m_slot = (m_slot + 1) & kMask) {
            if (m_keys[m_slot] == key)
                return m_codes[m_slot];
            if (m_keys[m_slot] >> kKeyBits != m_stamp)
                return kNone;
        }
    }

    /// After Find has not found it.
    void Add(unsigned prefix, unsigned byte, unsigned code)
    {
        m_keys[m_slot] = Key(prefix, byte);
        m_codes[m_slot] = static_cast<std::uint16_t>(code);
    }

    void Clear()
    {
        if (++m_stamp == kStamps) {
            m_keys.fill(0);
            m_stamp = 1;
        }
    }

    static constexpr unsigned kNone = UINT16_MAX;

private:
    static constexpr unsigned kSlotBits = 13; // Twice the codes, so that a search ends soon.
    static constexpr unsigned kMask = (1U << kSlotBits) - 1;
    static constexpr unsigned kKeyBits = kMostBits + kBitsPerByte;
    static constexpr unsigned kStamps = 1U << (32 - kKeyBits);

    std::uint32_t Key(unsigned prefix, unsigned byte) const
    {
        return m_stamp << kKeyBits | prefix << kBitsPerByte | byte;
    }

    static unsigned Hash(unsigned prefix, unsigned byte)
    {
        constexpr std::uint32_t kGolden = 2654435761U;
        return (prefix << kBitsPerByte | byte) * kGolden >> (32 - kSlotBits);
    }

    std::array<std::uint32_t, 1U << kSlotBits> m_keys;
    std::array<std::uint16_t, 1U << kSlotBits> m_codes{};
    std::uint32_t m_stamp = 1;
    unsigned m_slot = 0;
};

/// Reads codes most significant bit first.
class BitReader
{
public:
    explicit BitReader(Bytes in) : m_in(Data(in)), m_end(Data(in) + in.size()) {}

    /// kNone when the data has ended.
    unsigned Get(unsigned width)
    {
        if (m_count < width) {
            Refill();
            if (m_count < width)
                return kNone;
        }
        const auto code = static_cast<unsigned>(m_bits >> (64 - width));
        m_bits <<= width;
        m_count -= width;
        return code;
    }

    static constexpr unsigned kNone = UINT32_MAX;

private:
    void Refill()
    {
        constexpr std::size_t kWord = sizeof(std::uint64_t);
        if (static_cast<std::size_t>(m_end - m_in) >= kWord) {
            std::uint64_t word = 0;
            std::memcpy(&word, m_in, kWord);
            // Whole bytes go in; the bits of a byte that did not fit come again, the same, with the next refill.
            m_bits |= __builtin_bswap64(word) >> m_count;
            m_in += (63 - m_count) / kBitsPerByte;
            m_count |= 64 - kBitsPerByte;
            return;
        }
        for (; m_count <= 64 - kBitsPerByte && m_in != m_end; m_count += kBitsPerByte)
            m_bits |= std::uint64_t{*m_in++} << (64 - kBitsPerByte - m_count);
    }

    const std::uint8_t* m_in;
    const std::uint8_t* m_end;
    std::uint64_t m_bits = 0; ///< The next bits, from the top.
    unsigned m_count = 0;
};

/// Copies forwards a byte at a time where the copy overlaps what it copies, as a string that repeats itself does.
void CopyForwards(std::uint8_t* out, const std::uint8_t* from, std::size_t size)
{
    if (static_cast<std::size_t>(out - from) >= size) {
        std::memcpy(out, from, size);
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        out[i] = from[i];
}

} // namespace

std::size_t MostLzwBytes(std::size_t size)
{
    // A code for each byte, a clear code for each table and the codes that begin and end.
    const std::size_t codes = size + size / (kFull - kFirst) + 4;
    return (codes * kMostBits + kBitsPerByte - 1) / kBitsPerByte;
}

std::size_t EncodeLzw(const std::uint8_t* in, std::size_t size, std::uint8_t* out)
{
    BitWriter writer(out);
    unsigned width = kLeastBits;
    writer.Put(kClear, width);
    if (size == 0) {
        writer.Put(kEnd, width);
        return static_cast<std::size_t>(writer.Finish() - out);
    }

    auto table = std::make_unique<StringTable>();
    unsigned next = kFirst;
    // After each code, the next one may need another bit, or the table may be full.
    const auto added = [&] {
        if (++next == kFull) {
            writer.Put(kClear, width);
            table->Clear();
            next = kFirst;
            width = kLeastBits;
        } else if (next > Largest(width)) {
            ++width;
        }
    };
    unsigned prefix = in[0];
    for (std::size_t i = 1; i < size; ++i) {
        const unsigned byte = in[i];
        const unsigned code = table->Find(prefix, byte);
        if (code != StringTable::kNone) {
            prefix = code;
            continue;
        }
        writer.Put(prefix, width);
        table->Add(prefix, byte, next);
        prefix = byte;
        added();
    }
    writer.Put(prefix, width);
    added();
    writer.Put(kEnd, width);
    return static_cast<std::size_t>(writer.Finish() - out);
}

bool DecodeLzw(Bytes in, std::uint8_t* out, std::size_t size)
{
    // A string is kept as where it stands in the output, which it is copied from. The string of a new code is the
    // previous one and the first byte of the next, which follows it there.
    struct String
    {
        std::size_t At;
        std::size_t Size;
    };
    // Each code is given its string before it can be used, so the table starts unset.
    const std::unique_ptr<String[]> strings(new String[kCodes]);
    BitReader reader(in);
    if (reader.Get(kLeastBits) != kClear)
        return false;
    std::size_t done = 0;
    while (done < size) {
        // After a clear code, which may come again.
        unsigned width = kLeastBits;
        unsigned next = kFirst;
        unsigned code = kClear;
        while (code == kClear)
            code = reader.Get(width);
        if (code >= kClear)
            return false;
        String previous{done, 1};
        out[done++] = static_cast<std::uint8_t>(code);
        while (done < size) {
            code = reader.Get(width);
            if (code == kClear)
                break;
            if (code == kEnd || code > next || next == kCodes) // Ended early, or damaged.
                return false;
            strings[next] = {previous.At, previous.Size + 1};
            if (++next > Largest(width) - 1 && width < kMostBits)
                ++width;
            if (code < kClear) {
                previous = {done, 1};
                out[done++] = static_cast<std::uint8_t>(code);
                continue;
            }
            const String& string = strings[code];
            const std::size_t count = std::min(string.Size, size - done);
            CopyForwards(out + done, out + string.At, count);
            previous = {done, string.Size};
            done += count;
        }
    }
    return true;
}

} // namespace Dravik::Proc::Codecs
