#pragma once

#include "Proc/Codecs/Bytes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace Dravik::Proc::Codecs {

/// How the samples of the strips or tiles of a TIFF file are coded. Strips are coded each on its own, so these coders
/// work on any thread, where libtiff's handle serves one thread at a time.
struct StripCoding
{
    std::uint16_t Compression = 1; ///< As the tag gives it.
    bool Predicted = false;        ///< Whether each sample is stored as its difference from the one to its left.
    std::size_t SampleBytes = 1;   ///< 1 or 2.
    std::size_t Samples = 1;       ///< In a pixel of one strip: 1 for each plane of planar files.
    bool Swapped = false;          ///< Whether two-byte samples are in the other byte order than this machine's.
    std::size_t RowBytes = 0;      ///< Of a row of a strip or tile.
    bool Reversed = false;         ///< Whether each stored byte has its least significant bit first.

    /// Whether StripDecoder reads the coding that the tags name; if not, libtiff does.
    static bool Decodable(std::uint16_t compression, std::uint16_t predictor, std::uint16_t bits);
};

class StripDecoder
{
public:
    explicit StripDecoder(const StripCoding& coding);
    StripDecoder(const StripDecoder&) = delete;
    StripDecoder& operator=(const StripDecoder&) = delete;
    ~StripDecoder();

    /// Decodes the first `size` bytes of samples, whole rows, from a strip's `stored` bytes into `out`, which has room
    /// for `room` bytes: a whole strip or tile, which may hold more rows than the picture. False when the data is
    /// damaged or too short, for libtiff to try and to tell what is wrong.
    [[nodiscard]] bool Decode(Bytes stored, std::uint8_t* out, std::size_t size, std::size_t room);

private:
    void Undo(std::uint8_t* out, std::size_t size) const;

    StripCoding m_coding;
    std::vector<std::uint8_t> m_reversed; ///< The stored bytes of a strip, each turned round, for the coders to read.
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> m_inflater;
};

/// For 8-bit samples, as this program writes them.
class StripEncoder
{
public:
    /// `level` is deflate's, for that coding.
    StripEncoder(const StripCoding& coding, int level);
    StripEncoder(const StripEncoder&) = delete;
    StripEncoder& operator=(const StripEncoder&) = delete;
    ~StripEncoder();

    /// Codes `size` bytes of whole rows, which it may change on the way, into `out`.
    void Encode(std::uint8_t* rows, std::size_t size, std::vector<std::uint8_t>& out);

private:
    StripCoding m_coding;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> m_deflater;
    /// Room for the most that a strip can take, of which only the pages that the coding fills are ever touched.
    std::unique_ptr<std::uint8_t[]> m_coded;
    std::size_t m_room = 0;
};

} // namespace Dravik::Proc::Codecs
