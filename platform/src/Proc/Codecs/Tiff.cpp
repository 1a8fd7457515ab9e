#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/TiffFile.h"

#include <Dravik/Tavrin/FormatSettings.h>

#include <algorithm>
#include <vector>

namespace Dravik::Proc::Codecs {
namespace {

/// How many times smaller than the samples their stored form can be, with room to spare.
std::uint64_t BestRatio(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 128;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return kBestDeflateRatio;
    default:
        return 4096;
    }
}

/// How the first picture of a file is stored. A strip counts as a tile as wide as the picture.
struct Storage
{
    explicit Storage(const TiffFile& tiff)
        : Width(tiff.Get<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0)),
          Height(tiff.Get<std::uint32_t>(TIFFTAG_IMAGELENGTH, 0)),
          Tiled(TIFFIsTiled(tiff.Handle()) != 0),
          TileWidth(Tiled ? tiff.Get(TIFFTAG_TILEWIDTH, Width) : Width),
          TileHeight(Tiled ? tiff.Get(TIFFTAG_TILELENGTH, Height)
                           : std::min(tiff.Get(TIFFTAG_ROWSPERSTRIP, Height), Height)),
          Bits(tiff.Get<std::uint16_t>(TIFFTAG_BITSPERSAMPLE, 1)),
          Samples(tiff.Get<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1)),
          Planes(tiff.Get<std::uint16_t>(TIFFTAG_PLANARCONFIG, 0) == PLANARCONFIG_SEPARATE ? Samples : 1),
          Photometric(tiff.Get<std::uint16_t>(TIFFTAG_PHOTOMETRIC, UINT16_MAX)),
          Colors(Photometric == PHOTOMETRIC_RGB ? 3 : 1)
    {
        std::uint16_t count = 0;
        const std::uint16_t* kinds = nullptr;
        TIFFGetField(tiff.Handle(), TIFFTAG_EXTRASAMPLES, &count, &kinds);
        Extra = count > 0 ? kinds[0] : EXTRASAMPLE_UNSPECIFIED;
        Unsigned = tiff.Get<std::uint16_t>(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) == SAMPLEFORMAT_UINT;
    }

    /// Grey or RGB in whole bytes: what cameras, scanners and editors write.
    bool IsPlain() const
    {
        return (Photometric == PHOTOMETRIC_RGB || Photometric == PHOTOMETRIC_MINISBLACK) && Unsigned &&
               (Bits == 8 || Bits == 16) && Samples >= Colors;
    }

    bool HasAlpha() const
    {
        return Samples > Colors && (Extra == EXTRASAMPLE_ASSOCALPHA || Extra == EXTRASAMPLE_UNASSALPHA);
    }

    std::uint32_t Width;
    std::uint32_t Height;
    bool Tiled;
    std::uint32_t TileWidth;
    std::uint32_t TileHeight;
    std::uint16_t Bits;
    std::uint16_t Samples;
    std::uint16_t Planes;
    std::uint16_t Photometric;
    std::uint16_t Colors;
    std::uint16_t Extra = EXTRASAMPLE_UNSPECIFIED; ///< What the first sample after the colours is.
    bool Unsigned = true;
};

void CheckStorage(const TiffFile& tiff, const Storage& storage, Bytes file)
{
    TIFF* handle = tiff.Handle();
    CheckClaimedSize(storage.Width, storage.Height, 0, file);
    CheckClaimedSize(storage.TileWidth, storage.TileHeight, 0, file);
    const std::uint64_t size = storage.Tiled ? TIFFTileSize64(handle) * TIFFNumberOfTiles(handle)
                                             : TIFFVStripSize64(handle, storage.Height) * storage.Planes;
    tiff.Check(size > 0);
    const auto compression = tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    CheckClaimedSize(storage.Width, storage.Height, size / BestRatio(compression), file);
}

/// Reads plain files itself, because libtiff's general reader multiplies the colours by alpha, which loses them.
template <class Sample>
class PlainReader
{
public:
    PlainReader(const TiffFile& tiff, const Storage& storage, IDataVideo& frame)
        : m_tiff(tiff),
          m_storage(storage),
          m_frame(frame),
          m_layout(frame.GetFormatDescription()),
          m_step(storage.Samples / storage.Planes),
          m_tile(m_step * storage.TileWidth * storage.TileHeight)
    {}

    void Read()
    {
        const int wanted = m_storage.Colors + (m_layout.HasAlpha() ? 1 : 0);
        for (std::uint32_t top = 0; top < m_storage.Height; top += m_storage.TileHeight) {
            for (std::uint32_t left = 0; left < m_storage.Width; left += m_storage.TileWidth) {
                for (std::uint16_t sample = 0; sample < wanted; ++sample) {
                    if (sample < m_storage.Planes)
                        ReadTile(left, top, sample);
                    StoreSample(left, top, sample);
                }
            }
        }
    }

private:
    std::uint32_t RowsFrom(std::uint32_t top) const { return std::min(m_storage.TileHeight, m_storage.Height - top); }

    void ReadTile(std::uint32_t left, std::uint32_t top, std::uint16_t plane)
    {
        TIFF* handle = m_tiff.Handle();
        const auto size = static_cast<tmsize_t>(sizeof(Sample) * m_step * m_storage.TileWidth * RowsFrom(top));
        const tmsize_t read =
            m_storage.Tiled
                ? TIFFReadEncodedTile(handle, TIFFComputeTile(handle, left, top, 0, plane), m_tile.data(), size)
                : TIFFReadEncodedStrip(handle, TIFFComputeStrip(handle, top, plane), m_tile.data(), size);
        m_tiff.Check(read == size);
    }

    void StoreSample(std::uint32_t left, std::uint32_t top, std::uint16_t sample)
    {
        const std::array colors{m_layout.Red, m_layout.Green, m_layout.Blue};
        const std::size_t source = sample % m_step;
        if (sample == m_storage.Colors) {
            StoreChannel(left, top, source, m_layout.Alpha);
            return;
        }
        for (std::size_t color = sample; color < colors.size(); color += m_storage.Colors) // Grey fills all three.
            StoreChannel(left, top, source, colors[color]);
    }

    void StoreChannel(std::uint32_t left, std::uint32_t top, std::size_t source, int channel)
    {
        const std::size_t columns = std::min(m_storage.TileWidth, m_storage.Width - left);
        const std::size_t inStep = m_step;
        const std::size_t outStep = m_layout.BytesPerPixel;
        for (std::uint32_t y = 0; y < RowsFrom(top); ++y) {
            const Sample* in = &m_tile[inStep * m_storage.TileWidth * y + source];
            std::uint8_t* out = m_frame.GetWritablePlane().Row(top + y) + left * outStep + channel;
            for (std::size_t x = 0; x < columns; ++x)
                out[x * outStep] = sizeof(Sample) == 1 ? in[x * inStep] : ToByte(in[x * inStep], UINT16_MAX);
        }
    }

    const TiffFile& m_tiff;
    const Storage& m_storage;
    IDataVideo& m_frame;
    PixFmtDescription m_layout;
    std::size_t m_step; // From a pixel to the next in a tile, in samples.
    std::vector<Sample> m_tile;
};

/// Palettes, fewer than 8 bits, inks and the other colour models.
FramePtr ReadGeneral(const TiffFile& tiff, const Storage& storage, const DecodeTarget& target)
{
    std::array<char, 1024> message{}; // The size that libtiff asks for.
    TIFFRGBAImage image{};
    if (TIFFRGBAImageOK(tiff.Handle(), message.data()) == 0 ||
        TIFFRGBAImageBegin(&image, tiff.Handle(), 1, message.data()) == 0)
        Fail(message.data());
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> release(&image, TIFFRGBAImageEnd);
    image.orientation = image.req_orientation = ORIENTATION_TOPLEFT; // Turning the picture is left to the loader.

    std::vector<std::uint32_t> raster(std::size_t{storage.Width} * storage.Height);
    tiff.Check(TIFFRGBAImageGet(&image, raster.data(), storage.Width, storage.Height) == 1);

    FramePtr frame = NewFrame(storage.Width, storage.Height, target.For(storage.HasAlpha()));
    const PixFmtDescription layout = frame->GetFormatDescription();
    const std::uint32_t* in = raster.data();
    for (std::uint32_t y = 0; y < storage.Height; ++y) {
        std::uint8_t* out = frame->GetWritablePlane().Row(y);
        for (std::uint32_t x = 0; x < storage.Width; ++x, ++in, out += layout.BytesPerPixel)
            StorePixel(layout, out, TIFFGetR(*in), TIFFGetG(*in), TIFFGetB(*in), TIFFGetA(*in));
    }
    return frame;
}

void DivideByAlpha(IDataVideo& frame)
{
    for (std::uint32_t y = 0; y < frame.GetHeight(); ++y) {
        std::uint8_t* pixel = frame.GetWritablePlane().Row(y);
        for (std::uint32_t x = 0; x < frame.GetWidth(); ++x, pixel += 4) {
            const std::uint8_t alpha = pixel[3];
            for (std::size_t color = 0; color < 3 && alpha != 0 && alpha != UINT8_MAX; ++color)
                pixel[color] = ToByte(std::min(pixel[color], alpha), alpha);
        }
    }
}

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
    tiff.Set(TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        tiff.Set(TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (compression == COMPRESSION_ADOBE_DEFLATE)
        tiff.Set(TIFFTAG_ZIPQUALITY, kDeflateLevel);
    if (layout.HasAlpha()) {
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        tiff.Set(TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (options.Dpi > 0) {
        tiff.Set(TIFFTAG_XRESOLUTION, static_cast<double>(options.Dpi));
        tiff.Set(TIFFTAG_YRESOLUTION, static_cast<double>(options.Dpi));
        tiff.Set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

} // namespace

FramePtr DecodeTiff(Bytes file, const DecodeTarget& target)
{
    const TiffFile tiff(file);
    const Storage storage(tiff);
    CheckStorage(tiff, storage, file);

    FramePtr frame;
    if (storage.IsPlain()) {
        frame = NewFrame(storage.Width, storage.Height, target.For(storage.HasAlpha()));
        if (storage.Bits == 8)
            PlainReader<std::uint8_t>(tiff, storage, *frame).Read();
        else
            PlainReader<std::uint16_t>(tiff, storage, *frame).Read();
    } else {
        frame = ReadGeneral(tiff, storage, target);
    }
    if (storage.HasAlpha() && storage.Extra == EXTRASAMPLE_ASSOCALPHA)
        DivideByAlpha(*frame);
    return frame;
}

Ptr<IBlob> EncodeTiff(const IDataVideo& frame, const EncodeOptions& options)
{
    auto file = MakeRef<Buffer>();
    TiffFile tiff(file.get());
    WriteTags(tiff, frame, options);

    std::vector<std::uint8_t> row(frame.GetPlane().Width); // The predictor changes it.
    for (std::uint32_t y = 0; y < frame.GetHeight(); ++y) {
        CopyRow(frame, y, false, row.data());
        tiff.Check(TIFFWriteScanline(tiff.Handle(), row.data(), y, 0) == 1);
    }
    tiff.Flush();
    return file;
}

} // namespace Dravik::Proc::Codecs
