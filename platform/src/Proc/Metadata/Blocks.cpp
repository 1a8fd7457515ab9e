/*
 * Moves metadata between encoded images of different formats by way of the format-neutral Blocks.
 * ReadBlocks recognises the format from the bytes, hands the file to that format's reader and then
 * cleans what came back; EmbedBlocks chooses a writer in the same way. In between, FitToPicture
 * adapts the blocks to a newly encoded picture: sizes, text encoding, colour profile and the tags
 * EXIF requires. The WebP reader lives here, while the other formats have their own functions.
 */
#include "Proc/Metadata/Blocks.h"

#include "Proc/Codecs/Formats.h"
#include "Proc/Metadata/Utf16.h"
#include "Proc/Metadata/Xmp.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Exception.h>

#include <glog/logging.h>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using Codec = Conf::IFormatCodecVideo;

namespace {

constexpr std::size_t kIccHeaderSize = 128;
// Offset of the four-letter colour space signature within the profile header.
constexpr std::size_t kIccColorSpace = 16;

// What EXIF requires of its own directory, where a copy's lacks it: the version of the standard whose tags the names
// table lists, that of Flashpix, which has not changed, and the colour space, which a profile gives where there is one.
constexpr ExifTag kExifVersion{{Directory::Photo, 0x9000}, FieldType::Undefined};
constexpr Bytes kOurExifVersion = "0232";
constexpr ExifTag kFlashpixVersion{{Directory::Photo, 0xA000}, FieldType::Undefined};
constexpr Bytes kOurFlashpixVersion = "0100";
constexpr ExifTag kColorSpace{{Directory::Photo, 0xA001}, FieldType::Short};
constexpr std::uint32_t kSrgb = 1;
constexpr std::uint32_t kUncalibrated = 0xFFFF;

// Fills gaps only: values that the tags already state are kept, and no Photo directory is created
// for their sake.
void AddExifVersions(Exif& tags, bool profiled)
{
    if (!tags.HasDirectory(Directory::Photo))
        return;
    if (!tags.Has(kExifVersion))
        tags.SetBytes(kExifVersion, std::string(kOurExifVersion));
    if (!tags.Has(kFlashpixVersion))
        tags.SetBytes(kFlashpixVersion, std::string(kOurFlashpixVersion));
    if (!tags.Has(kColorSpace))
        tags.SetNumber(kColorSpace, profiled ? kUncalibrated : kSrgb);
}

/// Every format that takes XMP into a copy takes UTF-8, and some take only that.
void ToUtf8(std::string& xmp)
{
    const std::optional<ByteOrder> order = Utf16Order(xmp);
    if (!order)
        return;
    // Text that cannot be converted stays as it was.
    if (std::optional<std::string> converted = Utf16ToUtf8(xmp, *order))
        xmp = std::move(*converted);
}

bool IsWholeProfile(Bytes profile)
{
    // A profile states its own length in its first four bytes, so one that states 3144 but has
    // only 3000 was cut short. Extra bytes behind it are accepted. The header test comes first,
    // which guarantees that those four bytes exist.
    return profile.size() >= kIccHeaderSize && ReadInt(profile, 0, 4, ByteOrder::Big) <= profile.size();
}

void ReadWebpBlocks(Bytes file, Blocks& blocks)
{
    // "RIFF", the file's size and "WEBP" take four bytes each.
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
        // Chunks start at even offsets, and the stated size leaves out the padding byte: 5 bytes
        // of data advance by 8 + 5 + 1 = 14.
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
    // Declared outside the try block, so that what a reader stored before it threw still reaches
    // the checks below and the caller.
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
        else if (codec == Codec::CODEC_ID_BMP)
            ReadBmpBlocks(file, blocks);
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
    // Logged first, because the next line moves the text away.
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
    if (codec == Codec::CODEC_ID_BMP)
        return EmbedInBmp(image, blocks);
    // WebP ends up here too: its blocks are read but not written.
    return nullptr;
}

Exif ParseExif(Bytes block)
{
    Consume(block, kExifPrefix);
    return Exif::Parse(block);
}

// Works on its own copy, so a caller can go on using the blocks it passed. The BMP writer calls it
// for the profile alone, with a size of 0 by 0.
Blocks FitToPicture(Blocks blocks, std::uint32_t width, std::uint32_t height, bool grey)
{
    // The property names searched for below are single-byte text, so the packets must be UTF-8
    // before the sizes are replaced.
    ToUtf8(blocks.Xmp);
    ToUtf8(blocks.XmpExtension);
    const auto update = [&blocks](const ExifTag& tag, std::string_view xmpProperty, std::uint32_t size) {
        // Only corrects a size that is already stated; AddPictureSize is what adds missing ones.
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
    // They would show what the picture was, and readers that trust them decode them.
    blocks.Tags.EraseIf(HoldsOldPicture);

    // A profile must describe the kind of pixels it accompanies: an RGB profile is dropped from a
    // grey picture, and a CMYK one from either kind. Testing for wholeness first ensures that the
    // signature lies within the data. The trailing space in "RGB " is part of the signature.
    if (!IsWholeProfile(blocks.IccProfile) || Slice(blocks.IccProfile, kIccColorSpace, 4) != (grey ? "GRAY" : "RGB "))
        blocks.IccProfile.clear();
    // Has to follow the decision on the profile: if that was dropped, a missing colour space tag
    // becomes sRGB, otherwise uncalibrated.
    AddExifVersions(blocks.Tags, !blocks.IccProfile.empty());
    return blocks;
}

void AddPictureSize(Exif& tags, std::uint32_t width, std::uint32_t height)
{
    if (!tags.HasDirectory(Directory::Photo))
        return;
    // Each dimension is tested by itself, so a directory that states only its width keeps that and
    // gains the height.
    for (const auto& [tag, size] : {std::pair{Tags::kPixelXDimension, width}, {Tags::kPixelYDimension, height}})
        if (!tags.Has(tag))
            tags.SetNumber(tag, size);
}

} // namespace Dravik::Proc::Metadata
