/*
 * Reads BMP files into frames and writes frames as BMP files. Decoding first parses the headers,
 * which fix the size, row order, compression and either a palette or channel masks; only then can
 * the frame be allocated. Rows then take one of three paths: packed palette indices, bit fields,
 * or run-length codes that also end up as palette indices. Encoding builds the headers as a
 * string, checks that the size fits the format, and copies the rows from the bottom up, with 32
 * bits per pixel for a frame with alpha and 24 otherwise.
 */
#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/Resolution.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace Dravik::Proc::Codecs {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;

// The info header has grown over time; its size tells which one a file has.
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kAlphaHeaderSize = 56; // The first to include an alpha mask.
constexpr std::uint32_t kOs2HeaderSize = 64;   // Longer, but without masks.
constexpr std::uint32_t kV4HeaderSize = 108;

enum class Compression : std::int32_t
{
    None = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6
};

using Masks = std::array<std::uint32_t, 4>; // Red, green, blue, alpha.
constexpr Masks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr Masks kMasks888{0xFF0000, 0x00FF00, 0x0000FF, 0};
constexpr Masks kMasks8888{0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

std::uint32_t Int(Bytes bytes, std::uint64_t offset, std::size_t size)
{
    return ReadInt(bytes, offset, size, ByteOrder::Little);
}

/// Rows are padded to whole 32-bit words.
std::uint64_t RowSize(std::uint64_t width, std::uint64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

/// One channel of a pixel that is given by bit fields.
class BitField
{
public:
    // The mask 0x03E0 gives a shift of 5 and a maximum of 31. A mask of zero is kept apart because
    // it has 32 trailing zeros, and shifting a 32-bit value that far is undefined.
    explicit BitField(std::uint32_t mask) : m_shift(mask == 0 ? 0 : std::countr_zero(mask)), m_max(mask >> m_shift) {}

    std::uint8_t From(std::uint32_t pixel) const
    {
        const std::uint32_t value = pixel >> m_shift & m_max;
        // An eight-bit channel needs no scaling, and an absent one yields 0 without reaching
        // ToByte with a maximum of 0.
        return m_max == UINT8_MAX || m_max == 0 ? static_cast<std::uint8_t>(value) : ToByte(value, m_max);
    }

private:
    // Must be declared before m_max, whose initialiser uses it.
    int m_shift;
    std::uint32_t m_max;
};

// Decodes one file. It keeps a view of the pixel data, not a copy, so the file's bytes must
// outlive it.
class Decoder
{
public:
    Decoder(Bytes file, const DecodeTarget& target)
    {
        ReadHeaders(file);
        // A run covers up to 255 pixels with two bytes; skipping, which few files use, covers more.
        constexpr std::uint64_t kMostRlePixelsPerByte = 1024;
        const std::uint64_t pixels = std::uint64_t{m_width} * m_height;
        // Comes before NewFrame, so that the claimed dimensions are checked before memory is
        // allocated for them.
        CheckClaimedSize(m_width, m_height, IsRle() ? pixels / kMostRlePixelsPerByte : pixels * m_bits / 8, m_pixels);

        m_frame = NewFrame(m_width, m_height, target.For(m_masks.back() != 0));
        m_layout = m_frame->GetFormatDescription();
    }

    FramePtr Decode()
    {
        if (IsRle()) {
            DecodeRuns();
            return m_frame;
        }
        for (std::uint32_t y = 0; y < m_height; ++y) {
            // The slice leaves out the padding, so a file that ends without the padding of its
            // last row still decodes. At width 3 and 24 bits, rows start 12 bytes apart but 9 are
            // taken.
            const Bytes row = Slice(m_pixels, y * RowSize(m_width, m_bits), (std::uint64_t{m_width} * m_bits + 7) / 8);
            if (HasPalette())
                StoreIndices(row, 0, y, m_width, m_width);
            else
                StoreBitFields(row, y);
        }
        return m_frame;
    }

private:
    bool HasPalette() const { return m_bits <= 8; }
    bool IsRle() const { return m_compression == Compression::Rle8 || m_compression == Compression::Rle4; }

    bool IsSupported() const
    {
        switch (m_compression) {
        case Compression::None:
            // That is 1, 2, 4, 8, 16, 24 or 32 bits; zero has no single bit set and is refused.
            return m_bits == 24 || (std::has_single_bit(m_bits) && m_bits <= 32);
        case Compression::Rle8:
            return m_bits == 8;
        case Compression::Rle4:
            return m_bits == 4;
        case Compression::BitFields:
        case Compression::AlphaBitFields:
            return m_bits == 16 || m_bits == 24 || m_bits == 32;
        }
        // Reached by numbers from the file that match no enumerator.
        return false;
    }

    void ReadHeaders(Bytes file)
    {
        const std::uint32_t pixelOffset = Int(file, 10, 4);
        // Slice fails if the pixels would start past the end of the file, so the substr for
        // m_pixels below cannot go out of range. The headers end where the pixels begin, which
        // also bounds the palette and masks.
        const Bytes headers = Slice(file, 0, std::max(pixelOffset, kFileHeaderSize)).substr(kFileHeaderSize);
        m_pixels = file.substr(pixelOffset);

        // The header's first field is its own size, counted from that field.
        const Bytes info = Slice(headers, 0, Int(headers, 0, 4));
        const bool core = info.size() == kCoreHeaderSize;
        // The 16-bit height of a core header is zero-extended and so never negative; such a file
        // is always bottom-up.
        const auto height = static_cast<std::int32_t>(core ? Int(info, 6, 2) : Int(info, 8, 4));
        m_width = Int(info, 4, core ? 2 : 4);
        // Widened first, because the lowest 32-bit integer has no positive counterpart of the same
        // width.
        m_height = static_cast<std::uint32_t>(std::abs(std::int64_t{height}));
        m_topDown = height < 0;
        m_bits = Int(info, core ? 10 : 14, 2);
        m_compression = info.size() >= kInfoHeaderSize ? static_cast<Compression>(Int(info, 16, 4)) : Compression::None;
        if (!IsSupported())
            Fail("this kind of BMP file is not supported");
        if (HasPalette())
            ReadPalette(headers.substr(info.size()), core ? 3 : 4);
        else
            ReadMasks(headers, info.size() >= kAlphaHeaderSize && info.size() != kOs2HeaderSize);
    }

    /// Indices past the end of a short palette are black.
    void ReadPalette(Bytes entries, std::size_t entrySize)
    {
        // An entry has 3 bytes, or 4 of which the last is ignored. They stay in file order: blue,
        // green, red.
        for (std::size_t i = 0; i < std::min(m_palette.size(), entries.size() / entrySize); ++i)
            entries.copy(reinterpret_cast<char*>(m_palette[i].data()), 3, i * entrySize);
    }

    /// The masks follow the 40 bytes of the plain info header, whether a longer header counts them as its own or not.
    void ReadMasks(Bytes headers, bool headerHasAlpha)
    {
        if (m_compression == Compression::None) {
            m_masks = m_bits == 16 ? kMasks555 : kMasks888;
            return;
        }
        // With three masks the alpha mask stays zero, which tells the constructor that the file
        // has no alpha.
        const std::size_t count = headerHasAlpha || m_compression == Compression::AlphaBitFields ? 4 : 3;
        for (std::size_t i = 0; i < count; ++i)
            m_masks[i] = Int(headers, kInfoHeaderSize + 4 * i, 4);
    }

    /// `y` counts rows in the order of the file.
    std::uint8_t* Row(std::uint32_t y) { return m_frame->GetWritablePlane().Row(m_topDown ? y : m_height - 1 - y); }

    void StoreBitFields(Bytes row, std::uint32_t y)
    {
        const BitField red(m_masks[0]);
        const BitField green(m_masks[1]);
        const BitField blue(m_masks[2]);
        const BitField alpha(m_masks[3]);
        const PixFmtDescription layout = m_layout;
        const std::size_t size = m_bits / 8;
        std::uint8_t* out = Row(y);
        // The bit count is 16, 24 or 32 here, so the row is a whole number of pixels and the last
        // read ends exactly at its end.
        for (std::size_t at = 0; at < row.size(); at += size, out += layout.BytesPerPixel) {
            const std::uint32_t pixel = Int(row, at, size);
            StorePixel(layout, out, red.From(pixel), green.From(pixel), blue.From(pixel), alpha.From(pixel));
        }
    }

    /// Stores `count` pixels from packed palette indices that repeat after `period`. Encoders let runs reach into the
    /// padding of a row, so what falls outside is dropped.
    void StoreIndices(Bytes packed, std::uint64_t x, std::uint32_t y, std::uint32_t count, std::uint32_t period)
    {
        std::uint8_t* row = Row(y);
        for (std::uint64_t i = 0; i < count && x + i < m_width; ++i) {
            const std::uint64_t bit = (i < period ? i : i % period) * m_bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted down by 4
            // and pixel 1 by 0; at 1 bit, pixel 10 is in byte 1, shifted by 5.
            const unsigned index = Data(packed)[bit / 8] >> (8 - m_bits - bit % 8) & ((1U << m_bits) - 1);
            const auto& [blue, green, red] = m_palette[index];
            StorePixel(m_layout, row + (x + i) * m_layout.BytesPerPixel, red, green, blue);
        }
    }

    void DecodeRuns()
    {
        // What the second byte means when the first, the count, is zero. Codes from 3 up announce
        // literal indices.
        enum Escape : std::uint8_t
        {
            EndOfRow,
            EndOfPicture,
            Skip
        };

        for (std::uint32_t y = 0; y < m_height; ++y) // Pixels that are skipped have the first colour.
            StoreIndices(Bytes("\0", 1), 0, y, m_width, 1);
        std::uint64_t at = 0;
        std::uint64_t x = 0;
        // Also ends when the rows are full, so a missing end-of-picture code does no harm then.
        // Testing y before each code keeps Row within the frame, even after a skip that jumps
        // below the last row.
        for (std::uint32_t y = 0; y < m_height;) {
            const std::uint32_t count = Int(m_pixels, at++, 1);
            const std::uint32_t code = Int(m_pixels, at++, 1);
            if (count > 0) {
                // The code byte itself is the packed data: one index at 8 bits, two at 4 bits. A
                // 4-bit run of 5 with code 0x12 gives 1, 2, 1, 2, 1.
                StoreIndices(m_pixels.substr(at - 1), x, y, count, 8 / m_bits);
                x += count;
            } else if (code == EndOfRow) {
                x = 0;
                ++y;
            } else if (code == EndOfPicture) {
                return;
            } else if (code == Skip) {
                x += Int(m_pixels, at++, 1);
                y += Int(m_pixels, at++, 1);
            } else { // That many indices follow, padded to whole 16-bit words.
                // Five 4-bit indices take 20 bits, which rounds up to two words, so 4 bytes are
                // consumed.
                const Bytes literal = Slice(m_pixels, at, (std::uint64_t{code} * m_bits + 15) / 16 * 2);
                StoreIndices(literal, x, y, code, code);
                x += code;
                at += literal.size();
            }
        }
    }

    Bytes m_pixels;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_bits = 0;
    bool m_topDown = false;
    Compression m_compression = Compression::None;
    Masks m_masks{};
    std::array<std::array<std::uint8_t, 3>, 256> m_palette{};
    FramePtr m_frame;
    PixFmtDescription m_layout{};
};

} // namespace

FramePtr DecodeBmp(Bytes file, const DecodeTarget& target)
{
    return Decoder(file, target).Decode();
}

Ptr<IBlob> EncodeBmp(const IDataVideo& frame, const EncodeOptions& options)
{
    constexpr std::uint32_t kSrgb = 0x73524742;
    constexpr std::uint32_t kPlanes = 1;

    const PixFmtDescription layout = frame.GetFormatDescription();
    const std::uint32_t bits = layout.HasAlpha() ? 32 : 24;
    const std::uint32_t infoSize = layout.HasAlpha() ? kV4HeaderSize : kInfoHeaderSize;
    const std::uint32_t pixelOffset = kFileHeaderSize + infoSize;
    const std::uint64_t rowSize = RowSize(frame.GetWidth(), bits);
    const std::uint64_t fileSize = pixelOffset + rowSize * frame.GetHeight();
    // The header stores the file size in 32 bits, so a larger one would be truncated.
    if (fileSize > UINT32_MAX)
        Fail("the picture is too large for a BMP file");

    std::string headers = "BM";
    const auto put = [&headers](std::size_t size, std::initializer_list<std::uint64_t> values) {
        for (const std::uint64_t value : values)
            headers += IntBytes(value, size, ByteOrder::Little);
    };
    const auto compression = static_cast<std::uint64_t>(layout.HasAlpha() ? Compression::BitFields : Compression::None);
    const std::uint32_t perMetre = WholeDots(options.Dpi / kMetresPerInch);
    // The positive height marks the rows as bottom-up, which the copying loop below must match.
    put(4, {fileSize, 0, pixelOffset, infoSize, frame.GetWidth(), frame.GetHeight()});
    put(2, {kPlanes, bits});
    put(4, {compression, fileSize - pixelOffset, perMetre, perMetre, 0, 0});
    if (layout.HasAlpha())
        put(4, {kMasks8888[0], kMasks8888[1], kMasks8888[2], kMasks8888[3], kSrgb});
    // Fills the rest of the longer header with zeros, from 74 to 122 bytes; without alpha the 54
    // bytes are already complete.
    headers.resize(pixelOffset);

    Ptr<IBlob> file = MakeRef<Buffer>(fileSize);
    std::uint8_t* out = std::ranges::copy(headers, file->GetWritableBytes().data()).out;
    // Testing before the decrement lets the unsigned y reach row 0 and stop, and handles a height
    // of 0.
    for (std::uint32_t y = frame.GetHeight(); y-- > 0; out += rowSize) { // The bottom row comes first.
        CopyRow(frame, y, true, out, options.ClearTransparent);
        // The buffer starts uninitialised, so the padding must be cleared explicitly.
        std::fill(out + frame.GetPlane().Width, out + rowSize, 0);
    }
    return file;
}

} // namespace Dravik::Proc::Codecs
