/*
 * Turns PGM files into grey frames and back. Decoding takes the header's numbers off the front of
 * one shrinking view, checks the claimed size against what is left, then sends each sample through
 * a table built from the header's maximum. Both text and binary samples are read, but encoding
 * writes binary of one byte a sample.
 */
#include "Proc/Codecs/Codec.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace Dravik::Proc::Codecs {
namespace {

/// Takes the next decimal number off the front, after any white space and comments.
std::uint32_t TakeNumber(Bytes& rest)
{
    // Loops because another comment may follow the white space; a comment without a line end takes
    // the rest of the file.
    do {
        rest.remove_prefix(std::min(rest.size(), rest.starts_with('#') ? rest.find_first_of("\r\n") : 0));
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t\r\n\v\f")));
    } while (rest.starts_with('#'));

    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // A number too large for 32 bits fails here too.
    if (error != std::errc())
        Fail(rest.empty() ? kCutOff : "the PGM file has something else where a number belongs");
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return number;
}

/// The byte for each sample from 0 to `max`.
std::vector<std::uint8_t> MakeLevels(std::uint32_t max)
{
    // Keeps the table at 65536 entries at most.
    if (max == 0 || max > UINT16_MAX)
        Fail("the PGM file's largest value is out of range");
    std::vector<std::uint8_t> levels(max + 1);
    for (std::uint32_t sample = 0; sample <= max; ++sample)
        levels[sample] = ToByte(sample, max);
    return levels;
}

} // namespace

FramePtr DecodePgm(Bytes file, const DecodeTarget& /*target*/)
{
    const bool asText = file.starts_with("P2");
    Bytes rest = file.substr(2);
    const std::uint32_t width = TakeNumber(rest);
    const std::uint32_t height = TakeNumber(rest);
    const std::uint32_t max = TakeNumber(rest);
    const std::vector<std::uint8_t> levels = MakeLevels(max);

    // One white-space byte ends the header. As text, a sample is at least such a byte and a digit.
    const std::uint64_t sampleSize = asText || max > UINT8_MAX ? 2 : 1;
    // A binary 4 by 3 picture with a maximum of 1000 needs 2 * 4 * 3 + 1 = 25 bytes.
    CheckClaimedSize(width, height, sampleSize * width * height + (asText ? 0 : 1), rest);

    FramePtr frame = NewFrame(width, height, PixFmt::Gray);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = frame->GetWritablePlane().Row(y);
        const std::uint64_t start = 1 + sampleSize * width * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Text samples are consumed in file order, whereas binary ones are found by offset and
            // leave the view alone.
            const std::uint32_t sample =
                asText ? TakeNumber(rest) : ReadInt(rest, start + sampleSize * x, sampleSize, ByteOrder::Big);
            // A sample above the stated maximum would index past the table, so it counts as the
            // maximum.
            row[x] = levels[std::min(sample, max)];
        }
    }
    return frame;
}

Ptr<IBlob> EncodePgm(const IDataVideo& frame, const EncodeOptions& /*options*/)
{
    const std::string header =
        "P5\n" + std::to_string(frame.GetWidth()) + " " + std::to_string(frame.GetHeight()) + "\n255\n";
    // The pieces only view the header and rows, so both must outlive the joining.
    std::vector<Bytes> pieces{header};
    for (std::uint32_t y = 0; y < frame.GetHeight(); ++y)
        pieces.push_back(AsBytes(frame.GetPlane().Row(y), frame.GetWidth()));
    return Concatenate(pieces);
}

} // namespace Dravik::Proc::Codecs
