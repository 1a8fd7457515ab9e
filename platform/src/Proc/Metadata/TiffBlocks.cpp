#include "Proc/Codecs/Resolution.h"
#include "Proc/Codecs/TiffFile.h"
#include "Proc/Metadata/Blocks.h"

namespace Dravik::Proc::Metadata {

using namespace Codecs;

void ReadTiffBlocks(Bytes file, Blocks& blocks)
{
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
}

Ptr<IBlob> EmbedInTiff(Bytes image, const Blocks& blocks)
{
    Ptr<Buffer> out = Concatenate({image});
    TiffFile tiff(out.get());
    const Blocks fitted = FitToPicture(blocks, tiff.Get<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0),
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
    return out;
}

} // namespace Dravik::Proc::Metadata
