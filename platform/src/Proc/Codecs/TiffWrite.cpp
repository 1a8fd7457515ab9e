// Encoding of TIFF files: the tags that the encoder writes, and its strips, coded on all processors.
#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/TiffFile.h"
#include "Proc/Codecs/TiffStrips.h"

#include <Dravik/Core/Parallel.h>

#include <Dravik/Tavrin/FormatSettings.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravik::Proc::Codecs {
namespace {

// Names are compared exactly, letter case included. The list in the error message is complete,
// since reaching the end means that no candidate matched.
int CompressionNamed(const std::string& name)
{
    using namespace Tavrin::Settings::SaveOptions::Tiff;
    constexpr std::array<std::pair<std::string_view, int>, 4> kCompressions{{
        {VAL_COMPRESSION_ALGORITHM_RAW, COMPRESSION_NONE},
        {VAL_COMPRESSION_ALGORITHM_PACKBITS, COMPRESSION_PACKBITS},
        {VAL_COMPRESSION_ALGORITHM_LZW, COMPRESSION_LZW},
        {VAL_COMPRESSION_ALGORITHM_DEFLATE, COMPRESSION_ADOBE_DEFLATE},
    }};
    std::string known;
    for (const auto& [candidate, compression] : kCompressions) {
        if (name == candidate)
            return compression;
        known.append(known.empty() ? "" : ", ").append(candidate);
    }
    Fail("\"" + name + "\" is no TIFF compression; the encoder knows " + known);
}

// Must run before any sample is written: libtiff lays the strips out by these tags, and EncodeTiff
// and WriteStrips read some of them back to choose how to code.
void WriteTags(TiffFile& tiff, const IDataVideo& frame, const EncodeOptions& options)
{
    constexpr std::uint32_t kRowsPerStrip = 32;
    const PixFmtDescription layout = frame.GetFormatDescription();
    const int compression = CompressionNamed(options.Compression);

    tiff.Set(TIFFTAG_IMAGEWIDTH, frame.GetWidth());
    tiff.Set(TIFFTAG_IMAGELENGTH, frame.GetHeight());
    tiff.Set(TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    tiff.Set(TIFFTAG_BITSPERSAMPLE, 8);
    tiff.Set(TIFFTAG_SAMPLESPERPIXEL, layout.BytesPerPixel);
    tiff.Set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff.Set(TIFFTAG_PHOTOMETRIC, layout.Format == PixFmt::Gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // libtiff accepts the predictor and the deflate level only once a codec that has them is set,
    // so this tag goes before both.
    tiff.Set(TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        tiff.Set(TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (compression == COMPRESSION_ADOBE_DEFLATE)
        tiff.Set(TIFFTAG_ZIPQUALITY, kDeflateLevel);
    // A sample beyond those of the photometric kind must be declared. Unassociated means that the
    // colours are not multiplied by alpha.
    if (layout.HasAlpha()) {
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        tiff.Set(TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (options.Dpi > 0) {
        tiff.Set(TIFFTAG_XRESOLUTION, static_cast<double>(options.Dpi));
        tiff.Set(TIFFTAG_YRESOLUTION, static_cast<double>(options.Dpi));
        tiff.Set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    } else {
        // TIFF requires a resolution. Square pixels without a unit state none, and invent no density.
        constexpr double kSquare = 1;
        tiff.Set(TIFFTAG_XRESOLUTION, kSquare);
        tiff.Set(TIFFTAG_YRESOLUTION, kSquare);
        tiff.Set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    }
}

/// Codes strips on all processors, a group at a time, so that the coded strips that wait to be written in order take
/// memory for a part of the picture only.
void WriteStrips(TiffFile& tiff, const IDataVideo& frame, const EncodeOptions& options)
{
    constexpr std::uint64_t kGroupBytes = std::uint64_t{8} << 20;
    const auto compression = tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    const bool predictable = compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE;
    // The fields left out keep their defaults, which fit one-byte samples. RowBytes is the plane's
    // width in bytes and not its stride, as the rows are packed into a buffer before coding.
    const StripCoding coding{.Compression = compression,
                             .Predicted = predictable && tiff.Get<std::uint16_t>(TIFFTAG_PREDICTOR, PREDICTOR_NONE) ==
                                                             PREDICTOR_HORIZONTAL,
                             .Samples = static_cast<std::size_t>(frame.GetFormatDescription().BytesPerPixel),
                             .RowBytes = frame.GetPlane().Width};
    const std::uint32_t height = frame.GetHeight();
    // A picture lower than a full strip gets one strip of its own height. Otherwise the count
    // rounds up: 3000 rows at 32 a strip give 3031 / 32 = 94 strips, the last with 24 rows.
    const auto rowsPerStrip = std::min(tiff.Get<std::uint32_t>(TIFFTAG_ROWSPERSTRIP, height), height);
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const std::uint64_t stripBytes = std::uint64_t{coding.RowBytes} * rowsPerStrip;
    // Rows of 12000 bytes make strips of 384000, so 21 go into a group. The lower bound of 1 keeps
    // the loop moving when one strip exceeds 8 MiB, and the upper bound saves slots that no strip
    // would use.
    const auto group = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kGroupBytes / stripBytes, 1, strips));

    std::vector<std::vector<std::uint8_t>> coded(group);
    for (std::uint32_t first = 0; first < strips; first += group) {
        const std::uint32_t count = std::min(group, strips - first);
        // May run on several threads at once. Encoder and row buffer belong to one call, and each
        // strip has its own slot in coded, so no lock is needed. Strip numbers count from the
        // start of the group.
        const auto code = [&](std::uint32_t begin, std::uint32_t end) {
            StripEncoder encoder(coding, kDeflateLevel);
            std::vector<std::uint8_t> rows(stripBytes); // The predictor changes them.
            for (std::uint32_t strip = begin; strip < end; ++strip) {
                const std::uint32_t top = (first + strip) * rowsPerStrip;
                const std::uint32_t stripRows = std::min(rowsPerStrip, height - top);
                for (std::uint32_t y = 0; y < stripRows; ++y)
                    CopyRow(frame, top + y, false, &rows[coding.RowBytes * y], options.ClearTransparent);
                encoder.Encode(rows.data(), coding.RowBytes * stripRows, coded[strip]);
            }
        };
        Core::ForEachBand(count, std::uint64_t{frame.GetWidth()} * rowsPerStrip, code);
        // By now the whole group must be coded. Writing stays on the calling thread, as the handle
        // serves one thread at a time. TIFFWriteRawStrip bypasses libtiff's coder and returns the
        // number of bytes written, so another result is a failure.
        for (std::uint32_t strip = 0; strip < count; ++strip) {
            const auto size = static_cast<tmsize_t>(coded[strip].size());
            tiff.Check(TIFFWriteRawStrip(tiff.Handle(), first + strip, coded[strip].data(), size) == size);
        }
    }
}

} // namespace

Ptr<IBlob> EncodeTiff(const IDataVideo& frame, const EncodeOptions& options)
{
    constexpr std::size_t kTagBytes = 1 << 16;
    auto file = MakeRef<Buffer>();
    // What the samples take uncoded, which coding seldom exceeds.
    file->Reserve(std::size_t{frame.GetPlane().Width} * frame.GetHeight() + kTagBytes);
    TiffFile tiff(file.get());
    WriteTags(tiff, frame, options);
    // PackBits goes row by row through libtiff's own coder, in order from the top; the other
    // compressions take the parallel way.
    if (tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE) == COMPRESSION_PACKBITS) {
        std::vector<std::uint8_t> row(frame.GetPlane().Width);
        for (std::uint32_t y = 0; y < frame.GetHeight(); ++y) {
            CopyRow(frame, y, false, row.data(), options.ClearTransparent);
            tiff.Check(TIFFWriteScanline(tiff.Handle(), row.data(), y, 0) == 1);
        }
    } else {
        WriteStrips(tiff, frame, options);
    }
    // The buffer is handed out below, so what libtiff still holds back has to reach it first.
    tiff.Flush();
    return file;
}

} // namespace Dravik::Proc::Codecs
