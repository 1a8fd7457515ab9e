#include "Proc/Codecs/Resolution.h"
#include "Proc/Codecs/TiffFile.h"
#include "Proc/Metadata/Blocks.h"

#include <algorithm>

namespace Dravik::Proc::Metadata {

using namespace Codecs;

void ReadTiffBlocks(Bytes file, Blocks& blocks)
{
    blocks.Tags = Exif::ParseTiff(file);
    // libtiff reads these better, and a resolution that is not whole stays out as before.
    for (const ExifKey& key : {Tags::kXResolution, Tags::kYResolution, Tags::kResolutionUnit})
        blocks.Tags.Erase(key);
    const TiffFile tiff(file);

    // Deflate has two numbers. Reporting always the same one spares callers from knowing both.
    const auto compression = tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    blocks.Tags.SetNumber(Tags::kCompression,
                          compression == COMPRESSION_ADOBE_DEFLATE ? COMPRESSION_DEFLATE : compression);
    blocks.Tags.SetNumber(Tags::kOrientation, tiff.Get<std::uint16_t>(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));

    if (const auto unit = tiff.Get<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH); unit != RESUNIT_NONE) {
        const double scale = unit == RESUNIT_CENTIMETER ? kCentimetresPerInch : 1;
        SetWholeDpi(blocks.Tags, tiff.Get(TIFFTAG_XRESOLUTION, 0.0F) * scale,
                    tiff.Get(TIFFTAG_YRESOLUTION, 0.0F) * scale);
    }

    std::uint32_t size = 0;
    const void* profile = nullptr;
    if (TIFFGetField(tiff.Handle(), TIFFTAG_ICCPROFILE, &size, &profile) == 1 && profile)
        blocks.IccProfile = AsBytes(profile, size);

    // IPTC stands in a tag of its own, or among the image resources, as in a JPEG file, or in both. Some writers cut
    // the tag short, so the one that holds more whole datasets is taken.
    const Exif own = Exif::ParseTiffBlocks(file);
    blocks.Xmp = own.GetBytes(Tags::kXmp);
    const std::string tagged = own.GetBytes(Tags::kIptc);
    const std::string resources = CollectIptc(own.GetBytes(Tags::kImageResources));
    blocks.Iptc = WholeIptc(tagged).size() >= resources.size() ? WholeIptc(tagged) : resources;
}

namespace {

/// IPTC as TIFF readers expect it: numbers of four bytes, which they take for the bytes that stand there.
constexpr ExifTag kIptcNumbers{{Directory::Image, Tags::kIptc.Number}, FieldType::Long};
constexpr std::size_t kNumberSize = 4;

/// Sets what libtiff can write well: the resolution and the profile. Returns the blocks that the picture goes with.
Blocks SetTags(TiffFile& tiff, const Blocks& blocks)
{
    Blocks fitted = FitToPicture(blocks, tiff.Get<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0),
                                 tiff.Get<std::uint32_t>(TIFFTAG_IMAGELENGTH, 0),
                                 tiff.Get<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1) == 1);

    const double x = fitted.Tags.GetNumber(Tags::kXResolution).value_or(0);
    const double y = fitted.Tags.GetNumber(Tags::kYResolution).value_or(0);
    const double unit = fitted.Tags.GetNumber(Tags::kResolutionUnit).value_or(RESUNIT_INCH);
    if (x > 0 && y > 0 && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        tiff.Set(TIFFTAG_XRESOLUTION, x);
        tiff.Set(TIFFTAG_YRESOLUTION, y);
        tiff.Set(TIFFTAG_RESOLUTIONUNIT, static_cast<int>(unit));
    }
    if (!fitted.IccProfile.empty())
        tiff.Set(TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(fitted.IccProfile.size()), fitted.IccProfile.data());
    tiff.Flush();
    return fitted;
}

std::vector<Bytes> StripsOf(Bytes file)
{
    const TiffFile tiff(file);
    std::vector<Bytes> strips;
    for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff.Handle()); ++strip)
        strips.push_back(
            Slice(file, TIFFGetStrileOffset(tiff.Handle(), strip), TIFFGetStrileByteCount(tiff.Handle(), strip)));
    return strips;
}

} // namespace

Ptr<IBlob> EmbedInTiff(Bytes image, const Blocks& blocks)
{
    Ptr<Buffer> out = Concatenate({image});
    TiffFile tiff(out.get());
    const Blocks fitted = SetTags(tiff, blocks);
    Exif tags = fitted.Tags;
    // They go with the other tags, whose writer lays out values of any length.
    if (!fitted.Xmp.empty())
        tags.SetBytes(Tags::kXmp, fitted.Xmp);
    if (!fitted.Iptc.empty()) {
        std::string iptc = fitted.Iptc;
        iptc.resize((iptc.size() + kNumberSize - 1) / kNumberSize * kNumberSize);
        tags.SetBytes(kIptcNumbers, std::move(iptc));
    }
    if (tags.IsEmpty())
        return out;
    // The other tags go into a file laid out anew by the code that keeps maker notes sound.
    const Bytes picture = AsBytes(*out);
    std::vector<Bytes> pieces = StripsOf(picture);
    std::vector<std::uint64_t> sizes(pieces.size());
    std::ranges::transform(pieces, sizes.begin(), [](Bytes strip) -> std::uint64_t { return strip.size(); });
    const std::string start = tags.WriteTiff(Exif::Parse(picture), sizes);
    pieces.insert(pieces.begin(), start);
    return Concatenate(pieces);
}

} // namespace Dravik::Proc::Metadata
