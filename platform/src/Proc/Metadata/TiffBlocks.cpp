#include "Proc/Codecs/TiffFile.h"
#include "Proc/Metadata/Blocks.h"
#include "Proc/Metadata/Density.h"
#include "Proc/Metadata/Xmp.h"

#include <algorithm>

namespace Dravik::Proc::Metadata {

using namespace Codecs;

namespace {

/// The pictures of a file but those at a reduced resolution, which show another one small: a thumbnail is no page.
/// Leaves the file at its last picture.
std::uint64_t CountPages(const TiffFile& tiff)
{
    std::uint64_t pages = 0;
    // libtiff counts the pictures without following a loop.
    const tdir_t count = TIFFNumberOfDirectories(tiff.Handle());
    for (tdir_t picture = 0; picture < count && TIFFSetDirectory(tiff.Handle(), picture) == 1; ++picture)
        if ((tiff.Get<std::uint32_t>(TIFFTAG_SUBFILETYPE, 0) & FILETYPE_REDUCEDIMAGE) == 0)
            ++pages;
    return std::max<std::uint64_t>(pages, 1);
}

} // namespace

void ReadTiffBlocks(Bytes file, Blocks& blocks)
{
    // The resolution comes as the file states it, fractions and unit alike.
    blocks.Tags = Exif::ParseTiff(file);
    const TiffFile tiff(file);

    // Deflate has two numbers. Reporting always the same one spares callers from knowing both.
    const auto compression = tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    blocks.Tags.SetNumber(Tags::kCompression,
                          compression == COMPRESSION_ADOBE_DEFLATE ? COMPRESSION_DEFLATE : compression);
    blocks.Tags.SetNumber(Tags::kOrientation, tiff.Get<std::uint16_t>(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));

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
    blocks.Pages = CountPages(tiff);
}

namespace {

/// IPTC as TIFF readers expect it: numbers of four bytes, which they take for the bytes that stand there.
constexpr ExifTag kIptcNumbers{{Directory::Image, Tags::kIptc.Number}, FieldType::Long};
constexpr std::size_t kNumberSize = 4;

/// Sets what libtiff can write well: the profile. Returns the blocks that the picture goes with.
Blocks SetTags(TiffFile& tiff, const Blocks& blocks)
{
    Blocks fitted = FitToPicture(blocks, tiff.Get<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0),
                                 tiff.Get<std::uint32_t>(TIFFTAG_IMAGELENGTH, 0),
                                 tiff.Get<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1) == 1);
    AddPngTexts(fitted, false); // TIFF has no place for a comment.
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
    // EXIF defines the interoperability directory for JPEG files alone, and TIFF readers know no tag that points to it.
    tags.EraseIf([](const ExifKey& key) { return key.Home == Directory::Interoperability; });
    // They go with the other tags, whose writer lays out values of any length.
    // One tag holds any length, and so the extension of a JPEG original too.
    if (const std::string xmp = MergeXmp(fitted.Xmp, fitted.XmpExtension); !xmp.empty())
        tags.SetBytes(Tags::kXmp, xmp);
    // A JPEG original may hold IPTC in its EXIF too, beside that of its Photoshop segment: a TIFF file has one tag
    // for both.
    if (std::string iptc = MergeIptc(fitted.Iptc, tags.GetBytes(Tags::kIptc)); !iptc.empty()) {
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
    // The resolution that the tags state, exactly as they state it, replaces the encoder's.
    Exif own = Exif::Parse(picture);
    if (StatesResolution(tags)) {
        for (const ExifKey& key : {Tags::kXResolution, Tags::kYResolution, Tags::kResolutionUnit})
            own.Erase(key);
    }
    const std::string start = tags.WriteTiff(own, sizes);
    pieces.insert(pieces.begin(), start);
    return Concatenate(pieces);
}

} // namespace Dravik::Proc::Metadata
