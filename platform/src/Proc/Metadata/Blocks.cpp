#include "Proc/Metadata/Blocks.h"

#include "Proc/Codecs/Formats.h"
#include "Proc/Metadata/Xmp.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Exception.h>

#include <glog/logging.h>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using Codec = Conf::IFormatCodecVideo;

namespace {

constexpr std::size_t kIccHeaderSize = 128;
constexpr std::size_t kIccColorSpace = 16;

bool IsWholeProfile(Bytes profile)
{
    return profile.size() >= kIccHeaderSize && ReadInt(profile, 0, 4, ByteOrder::Big) <= profile.size();
}

void ReadWebpBlocks(Bytes file, Blocks& blocks)
{
    constexpr std::size_t kFileHeaderSize = 12;
    constexpr std::size_t kChunkHeaderSize = 8;

    for (std::size_t at = kFileHeaderSize; Holds(file, at, kChunkHeaderSize);) {
        const Bytes type = file.substr(at, 4);
        const Bytes data = Slice(file, at + kChunkHeaderSize, ReadInt(file, at + 4, 4, ByteOrder::Little));
        if (type == "EXIF")
            blocks.Tags = ParseExif(data);
        else if (type == "ICCP")
            blocks.IccProfile = data;
        else if (type == "XMP ")
            blocks.Xmp = data;
        at += kChunkHeaderSize + data.size() + data.size() % 2;
    }
}

std::string_view CodecOf(Bytes file)
{
    const Format* format = RecogniseFormat(file);
    return format ? format->CodecId : std::string_view();
}

} // namespace

Blocks ReadBlocks(Bytes file)
{
    Blocks blocks;
    try {
        const std::string_view codec = CodecOf(file);
        if (codec == Codec::CODEC_ID_MJPEG)
            ReadJpegBlocks(file, blocks);
        else if (codec == Codec::CODEC_ID_PNG)
            ReadPngBlocks(file, blocks);
        else if (codec == Codec::CODEC_ID_TIFF)
            ReadTiffBlocks(file, blocks);
        else if (codec == Codec::CODEC_ID_WEBP)
            ReadWebpBlocks(file, blocks);
    } catch (const Exception&) { // NOLINT(bugprone-empty-catch): reporting a damaged file is the loader's job.
    }
    if (!IsWholeProfile(blocks.IccProfile))
        blocks.IccProfile.clear();
    RemoveXmpThumbnails(blocks.Xmp);
    RemoveXmpThumbnails(blocks.XmpExtension);
    return blocks;
}

void LeaveOut(LeftOut& leftOut, std::string sentence)
{
    LOG(WARNING) << sentence;
    leftOut.push_back(std::move(sentence));
}

Ptr<IBlob> EmbedBlocks(Bytes image, const Blocks& blocks, Bytes thumbnail, LeftOut& leftOut)
{
    const std::string_view codec = CodecOf(image);
    if (codec == Codec::CODEC_ID_MJPEG)
        return EmbedInJpeg(image, blocks, thumbnail, leftOut);
    if (codec == Codec::CODEC_ID_PNG)
        return EmbedInPng(image, blocks);
    if (codec == Codec::CODEC_ID_TIFF)
        return EmbedInTiff(image, blocks);
    return nullptr;
}

Exif ParseExif(Bytes block)
{
    Consume(block, kExifPrefix);
    return Exif::Parse(block);
}

Blocks FitToPicture(Blocks blocks, std::uint32_t width, std::uint32_t height, bool grey)
{
    const auto update = [&blocks](const ExifTag& tag, std::string_view xmpProperty, std::uint32_t size) {
        if (blocks.Tags.Has(tag))
            blocks.Tags.SetNumber(tag, size);
        ReplaceXmpNumber(blocks.Xmp, xmpProperty, std::to_string(size));
        ReplaceXmpNumber(blocks.XmpExtension, xmpProperty, std::to_string(size));
    };
    update(Tags::kImageWidth, "tiff:ImageWidth", width);
    update(Tags::kImageLength, "tiff:ImageLength", height);
    update(Tags::kPixelXDimension, "exif:PixelXDimension", width);
    update(Tags::kPixelYDimension, "exif:PixelYDimension", height);
    blocks.Tags.Erase(Tags::kCompression); // That was the old file's.

    if (!IsWholeProfile(blocks.IccProfile) || Slice(blocks.IccProfile, kIccColorSpace, 4) != (grey ? "GRAY" : "RGB "))
        blocks.IccProfile.clear();
    return blocks;
}

void AddPictureSize(Exif& tags, std::uint32_t width, std::uint32_t height)
{
    if (!tags.HasDirectory(Directory::Photo))
        return;
    for (const auto& [tag, size] : {std::pair{Tags::kPixelXDimension, width}, {Tags::kPixelYDimension, height}})
        if (!tags.Has(tag))
            tags.SetNumber(tag, size);
}

} // namespace Dravik::Proc::Metadata
