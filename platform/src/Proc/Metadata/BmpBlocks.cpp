#include "Proc/Metadata/Blocks.h"

namespace Dravik::Proc::Metadata {

using namespace Codecs;

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kFileSizeAt = 2;

// The fifth info header, the first that may hold a profile, and where it says so: its colour space is "embedded",
// and the profile's offset counts from the start of the info header.
constexpr std::size_t kV5HeaderSize = 124;
constexpr std::size_t kColourSpaceAt = 56;
constexpr std::size_t kIntentAt = 108;
constexpr std::size_t kProfileOffsetAt = 112;
constexpr std::size_t kProfileSizeAt = 116;
constexpr std::uint32_t kEmbedded = 0x4D424544; // "MBED"
constexpr std::uint32_t kPictures = 4;          // The rendering intent that suits photographs.

std::uint32_t Int(Bytes bytes, std::uint64_t offset)
{
    return ReadInt(bytes, offset, 4, ByteOrder::Little);
}

std::string Le(std::uint64_t value)
{
    return IntBytes(value, 4, ByteOrder::Little);
}

} // namespace

void ReadBmpBlocks(Bytes file, Blocks& blocks)
{
    const Bytes info = Slice(file, kFileHeaderSize, Int(file, kFileHeaderSize));
    if (info.size() >= kV5HeaderSize && Int(info, kColourSpaceAt) == kEmbedded)
        blocks.IccProfile = Slice(file, kFileHeaderSize + Int(info, kProfileOffsetAt), Int(info, kProfileSizeAt));
}

Ptr<IBlob> EmbedInBmp(Bytes image, const Blocks& blocks)
{
    // Of what fits the picture, only the profile goes in, and only one for colour: our BMP files are never grey.
    const std::string profile = FitToPicture(blocks, 0, 0, false).IccProfile;
    if (profile.empty())
        return nullptr;
    // Our encoder's header is shorter; what the fifth adds is zero, but for the profile.
    const std::size_t pixelsAt = Int(image, kPixelOffsetAt);
    std::string info(Slice(image, kFileHeaderSize, Int(image, kFileHeaderSize)));
    info.resize(kV5HeaderSize, '\0');
    const Bytes pixels = image.substr(std::min(pixelsAt, image.size()));
    info.replace(0, 4, Le(kV5HeaderSize))
        .replace(kColourSpaceAt, 4, Le(kEmbedded))
        .replace(kIntentAt, 4, Le(kPictures))
        .replace(kProfileOffsetAt, 4, Le(kV5HeaderSize + pixels.size()))
        .replace(kProfileSizeAt, 4, Le(profile.size()));
    const std::uint64_t size = kFileHeaderSize + info.size() + pixels.size() + profile.size();
    if (size > UINT32_MAX)
        Fail("the picture and its colour profile are too large for a BMP file");
    std::string header(image.substr(0, kFileHeaderSize));
    header.replace(kFileSizeAt, 4, Le(size)).replace(kPixelOffsetAt, 4, Le(kFileHeaderSize + kV5HeaderSize));
    return Concatenate({header, info, pixels, profile});
}

} // namespace Dravik::Proc::Metadata
