/*
 * Turns the stored bytes of a TIFF strip into samples and back, for uncompressed, LZW and Deflate
 * data. Decoding puts the bits in order, decompresses, then swaps bytes and sums differences in
 * place; encoding takes differences first and compresses after. Each decoder or encoder holds one
 * coding and keeps its libdeflate state and scratch buffers between calls, so one object serves
 * many strips but not two threads at once.
 */
#include "Proc/Codecs/TiffStrips.h"

#include "Proc/Codecs/Lzw.h"

#include <libdeflate.h>
#include <tiffio.h>

#include <cstring>
#include <new>

namespace Dravik::Proc::Codecs {
namespace {

bool IsDeflate(std::uint16_t compression)
{
    // Both tag values stand for the same zlib stream, so one path serves them.
    return compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
}

/// Each sample becomes its sum with the ones to its left in the row.
template <class Sample>
void Accumulate(Sample* samples, std::size_t count, std::size_t rowSamples, std::size_t step)
{
    // The end test is for equality, so count must be a whole multiple of rowSamples. Sums wrap at
    // the sample's width: in 8 bits, 250 followed by a difference of 10 gives 4.
    for (Sample* row = samples; row != samples + count; row += rowSamples)
        for (std::size_t i = step; i < rowSamples; ++i)
            row[i] = static_cast<Sample>(row[i] + row[i - step]);
}

libdeflate_decompressor* NewInflater(std::uint16_t compression)
{
    if (!IsDeflate(compression))
        return nullptr;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        throw std::bad_alloc();
    return inflater;
}

libdeflate_compressor* NewDeflater(std::uint16_t compression, int level)
{
    if (!IsDeflate(compression))
        return nullptr;
    libdeflate_compressor* deflater = libdeflate_alloc_compressor(level);
    // libdeflate also returns null for a level outside its range, so a bad level ends in this
    // exception too.
    if (!deflater)
        throw std::bad_alloc();
    return deflater;
}

} // namespace

bool StripCoding::Decodable(std::uint16_t compression, std::uint16_t predictor, std::uint16_t bits)
{
    const bool coding = compression == COMPRESSION_NONE || compression == COMPRESSION_LZW || IsDeflate(compression);
    // Undo sums only 8-bit and 16-bit samples, hence the limit on bits when there is a predictor.
    return coding && (predictor == PREDICTOR_NONE || (predictor == PREDICTOR_HORIZONTAL && (bits == 8 || bits == 16)));
}

StripDecoder::StripDecoder(const StripCoding& coding)
    : m_coding(coding), m_inflater(NewInflater(coding.Compression), libdeflate_free_decompressor)
{}

StripDecoder::~StripDecoder() = default;

bool StripDecoder::Decode(Bytes stored, std::uint8_t* out, std::size_t size, std::size_t room)
{
    // The bits of every stored byte are turned round before anything else, whatever the coding, as libtiff does: so
    // samples of fewer bits than a byte come in the order of the file's pixels, and codes as they were written.
    if (m_coding.Reversed && m_coding.Compression != COMPRESSION_NONE) {
        // Works on a copy, so the caller's stored bytes stay as they are.
        m_reversed.assign(stored.begin(), stored.end());
        TIFFReverseBits(m_reversed.data(), static_cast<tmsize_t>(m_reversed.size()));
        stored = AsBytes(m_reversed.data(), m_reversed.size());
    }
    switch (m_coding.Compression) {
    case COMPRESSION_NONE:
        if (stored.size() < size)
            return false;
        std::memcpy(out, stored.data(), size);
        if (m_coding.Reversed)
            TIFFReverseBits(out, static_cast<tmsize_t>(size));
        break;
    case COMPRESSION_LZW:
        if (!DecodeLzw(stored, out, size))
            return false;
        break;
    // Relies on the constructor having made an inflater, which it does only for the Deflate
    // codings.
    default: { // Deflate.
        std::size_t decoded = 0;
        // The stream may decode to more than size as long as it fits in room, so out must have
        // room bytes. Because decoded is passed, a short result still counts as success and needs
        // its own test.
        if (libdeflate_zlib_decompress(m_inflater.get(), stored.data(), stored.size(), out, room, &decoded) !=
                LIBDEFLATE_SUCCESS ||
            decoded < size)
            return false;
    }
    }
    Undo(out, size);
    return true;
}

void StripDecoder::Undo(std::uint8_t* out, std::size_t size) const
{
    if (m_coding.SampleBytes == 1) {
        if (m_coding.Predicted)
            Accumulate(out, size, m_coding.RowBytes, m_coding.Samples);
        return;
    }
    auto* samples = reinterpret_cast<std::uint16_t*>(out);
    const std::size_t count = size / sizeof(std::uint16_t);
    // Swapping must precede summing, or carries go the wrong way: differences 0x00FF and 0x0001
    // sum to 0x0100, but unswapped they read 0xFF00 and 0x0100 and wrap to 0.
    if (m_coding.Swapped)
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = __builtin_bswap16(samples[i]);
    if (m_coding.Predicted)
        Accumulate(samples, count, m_coding.RowBytes / sizeof(std::uint16_t), m_coding.Samples);
}

StripEncoder::StripEncoder(const StripCoding& coding, int level)
    : m_coding(coding), m_deflater(NewDeflater(coding.Compression, level), libdeflate_free_compressor)
{}

StripEncoder::~StripEncoder() = default;

// Overwrites rows with the differences when predicting, so the caller can't use them as pixels
// afterwards.
void StripEncoder::Encode(std::uint8_t* rows, std::size_t size, std::vector<std::uint8_t>& out)
{
    if (m_coding.Predicted) {
        // From the right, so that each difference is taken from the sample as it was.
        const std::size_t step = m_coding.Samples;
        // With a step of 1, the row 10 12 15 becomes 10 2 3; the first step bytes stay whole.
        for (std::uint8_t* row = rows; row != rows + size; row += m_coding.RowBytes)
            for (std::size_t i = m_coding.RowBytes - 1; i >= step; --i)
                row[i] = static_cast<std::uint8_t>(row[i] - row[i - step]);
    }
    if (m_coding.Compression == COMPRESSION_NONE) {
        out.assign(rows, rows + size);
        return;
    }
    const bool lzw = m_coding.Compression == COMPRESSION_LZW;
    const std::size_t room = lzw ? MostLzwBytes(size) : libdeflate_zlib_compress_bound(m_deflater.get(), size);
    // The buffer only grows, so strips of like size share one allocation.
    if (room > m_room) {
        m_coded.reset(new std::uint8_t[room]); // Not zeroed.
        m_room = room;
    }
    const std::size_t coded = lzw ? EncodeLzw(rows, size, m_coded.get())
                                  : libdeflate_zlib_compress(m_deflater.get(), rows, size, m_coded.get(), room);
    out.assign(m_coded.get(), m_coded.get() + coded);
}

} // namespace Dravik::Proc::Codecs
