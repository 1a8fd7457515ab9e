#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/TiffFile.h"

#include <Dravik/Tavrin/FormatSettings.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace Dravik::Proc::Codecs {
namespace {

/// The least that `tiles` strips or tiles of `rows` rows and `bytes` bytes of samples in all take in the file, for
/// each coding: what the densest possible data of that coding takes, so that no valid file is refused.
std::uint64_t LeastStoredBytes(std::uint16_t compression, std::uint64_t tiles, std::uint64_t rows, std::uint64_t bytes)
{
    constexpr std::uint64_t kPackBitsRun = 64; // Two bytes repeat one up to 128 times.
    constexpr std::uint64_t kLzwString = 4096; // A code takes at least 9 bits and stands for fewer bytes than this.
    constexpr std::uint64_t kBitsPerByte = 8;
    switch (compression) {
    case COMPRESSION_NONE:
        return bytes;
    case COMPRESSION_PACKBITS:
        return bytes / kPackBitsRun;
    case COMPRESSION_LZW:
        return bytes / kLzwString;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return bytes / kBestDeflateRatio;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        // A row that repeats the one above it takes a single bit in two-dimensional coding, whatever its width.
        return rows / kBitsPerByte;
    default: // JPEG, which may be arithmetic-coded, and the codings of whole streams: a stream is more than nothing.
        return tiles;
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
          Cmyk(Photometric == PHOTOMETRIC_SEPARATED &&
               tiff.Get<std::uint16_t>(TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK && Samples >= 4),
          Colors(Photometric == PHOTOMETRIC_RGB ? 3
                 : Cmyk                         ? 4
                                                : 1)
    {
        std::uint16_t count = 0;
        const std::uint16_t* kinds = nullptr;
        TIFFGetField(tiff.Handle(), TIFFTAG_EXTRASAMPLES, &count, &kinds);
        Extra = count > 0 ? kinds[0] : EXTRASAMPLE_UNSPECIFIED;
        Unsigned = tiff.Get<std::uint16_t>(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) == SAMPLEFORMAT_UINT;
    }

    /// Grey, RGB or CMYK in whole bytes: what cameras, scanners, editors and printers write.
    bool IsPlain() const
    {
        return (Photometric == PHOTOMETRIC_RGB || Photometric == PHOTOMETRIC_MINISBLACK || Cmyk) && Unsigned &&
               (Bits == 8 || Bits == 16) && Samples >= Colors;
    }

    /// One sample a pixel of up to 8 bits in strips, grey or from a palette: faxes, scans and indexed pictures, which
    /// are read a row at a time because libtiff's general reader would want its own copy of the whole picture.
    bool IsIndexed() const
    {
        return !Tiled && Samples == 1 && Unsigned && (Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8) &&
               (Photometric == PHOTOMETRIC_MINISWHITE || Photometric == PHOTOMETRIC_MINISBLACK ||
                Photometric == PHOTOMETRIC_PALETTE);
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
    bool Cmyk; ///< Four inks, then perhaps alpha.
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
    const std::uint64_t rows = storage.Tiled ? std::uint64_t{storage.TileHeight} * TIFFNumberOfTiles(handle)
                                             : std::uint64_t{storage.Height} * storage.Planes;

    // Only the bytes that the strips or tiles have in the file can hold the picture, not the tags or padding.
    std::uint64_t stored = 0;
    const std::uint32_t tiles = storage.Tiled ? TIFFNumberOfTiles(handle) : TIFFNumberOfStrips(handle);
    for (std::uint32_t tile = 0; tile < tiles && stored < file.size(); ++tile) {
        const std::uint64_t offset = TIFFGetStrileOffset(handle, tile);
        if (offset < file.size())
            stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(handle, tile), file.size() - offset);
    }
    const auto compression = tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    CheckClaimedSize(storage.Width, storage.Height, LeastStoredBytes(compression, tiles, rows, size),
                     file.substr(0, std::min<std::uint64_t>(stored, file.size())));
}

/// Reads plain files itself, because libtiff's general reader multiplies the colours by alpha, which loses them, and
/// reads CMYK only without alpha and in 8 bits.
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
          m_byRows(!storage.Tiled && storage.Planes == 1 && storage.TileHeight > BandRows()),
          m_band(m_byRows ? BandRows() : storage.TileHeight),
          m_tile(m_step * storage.TileWidth * m_band)
    {}

    void Read()
    {
        const int wanted = m_storage.Colors + (m_layout.HasAlpha() ? 1 : 0);
        for (std::uint32_t top = 0; top < m_storage.Height; top += m_band) {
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
    static constexpr std::uint64_t kMax = std::numeric_limits<Sample>::max();

    /// How a sample goes into its channel.
    enum class Use : std::int32_t
    {
        Value, ///< As it is.
        Ink,   ///< As the light that an ink lets through.
        Black, ///< Darkening the light that the other inks have let through.
    };

    /// A strip of more rows than fit in a bounded buffer is read a band of rows at a time, which libtiff decodes in
    /// turn, so that the buffer does not come to another copy of the picture.
    std::uint32_t BandRows() const
    {
        constexpr std::uint64_t kBandBytes = std::uint64_t{4} << 20;
        const std::uint64_t row = std::uint64_t{sizeof(Sample)} * m_step * m_storage.TileWidth;
        return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kBandBytes / row, 1, m_storage.TileHeight));
    }

    std::uint32_t RowsFrom(std::uint32_t top) const { return std::min(m_band, m_storage.Height - top); }

    void ReadTile(std::uint32_t left, std::uint32_t top, std::uint16_t plane)
    {
        TIFF* handle = m_tiff.Handle();
        if (m_byRows) {
            const std::size_t row = m_step * m_storage.TileWidth;
            for (std::uint32_t y = 0; y < RowsFrom(top); ++y)
                m_tiff.Check(TIFFReadScanline(handle, &m_tile[row * y], top + y, 0) == 1);
            return;
        }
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
            StoreChannel(left, top, source, m_layout.Alpha, Use::Value);
            return;
        }
        if (m_storage.Cmyk) { // Cyan, magenta and yellow each take their light away; black takes it from all three.
            for (std::size_t color = 0; color < colors.size(); ++color)
                if (sample == color || sample == colors.size())
                    StoreChannel(left, top, source, colors[color], sample == color ? Use::Ink : Use::Black);
            return;
        }
        for (std::size_t color = sample; color < colors.size(); color += m_storage.Colors) // Grey fills all three.
            StoreChannel(left, top, source, colors[color], Use::Value);
    }

    void StoreChannel(std::uint32_t left, std::uint32_t top, std::size_t source, int channel, Use use)
    {
        const std::size_t columns = std::min(m_storage.TileWidth, m_storage.Width - left);
        const std::size_t inStep = m_step;
        const std::size_t outStep = m_layout.BytesPerPixel;
        for (std::uint32_t y = 0; y < RowsFrom(top); ++y) {
            const Sample* in = &m_tile[inStep * m_storage.TileWidth * y + source];
            std::uint8_t* out = m_frame.GetWritablePlane().Row(top + y) + left * outStep + channel;
            for (std::size_t x = 0; x < columns; ++x) {
                const std::uint64_t value = in[x * inStep];
                std::uint8_t& byte = out[x * outStep];
                if (use == Use::Black)
                    byte = ToByte(byte * (kMax - value), UINT8_MAX * kMax);
                else
                    byte = ToByte(use == Use::Ink ? kMax - value : value, kMax);
            }
        }
    }

    const TiffFile& m_tiff;
    const Storage& m_storage;
    IDataVideo& m_frame;
    PixFmtDescription m_layout;
    std::size_t m_step;   // From a pixel to the next in a tile, in samples.
    bool m_byRows;        // Whether strips are read a row at a time.
    std::uint32_t m_band; // The rows of a strip or tile read at once.
    std::vector<Sample> m_tile;
};

/// The colours of the values of an indexed picture, as libtiff's general reader gives them.
std::vector<std::array<std::uint8_t, 3>> IndexColors(const TiffFile& tiff, const Storage& storage)
{
    const std::size_t count = std::size_t{1} << storage.Bits;
    std::vector<std::array<std::uint8_t, 3>> colors(count);
    if (storage.Photometric != PHOTOMETRIC_PALETTE) {
        const bool inverted = storage.Photometric == PHOTOMETRIC_MINISWHITE;
        for (std::size_t value = 0; value < count; ++value) {
            const std::uint8_t grey = ToByte(inverted ? count - 1 - value : value, count - 1);
            colors[value] = {grey, grey, grey};
        }
        return colors;
    }
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    tiff.Check(TIFFGetField(tiff.Handle(), TIFFTAG_COLORMAP, &red, &green, &blue) == 1);
    // Some writers store 8-bit entries where 16 bits belong, which shows in that none is above 255.
    const bool eightBit = std::all_of(red, red + count, [](std::uint16_t v) { return v <= UINT8_MAX; }) &&
                          std::all_of(green, green + count, [](std::uint16_t v) { return v <= UINT8_MAX; }) &&
                          std::all_of(blue, blue + count, [](std::uint16_t v) { return v <= UINT8_MAX; });
    const int shift = eightBit ? 0 : 8;
    for (std::size_t value = 0; value < count; ++value)
        colors[value] = {static_cast<std::uint8_t>(red[value] >> shift),
                         static_cast<std::uint8_t>(green[value] >> shift),
                         static_cast<std::uint8_t>(blue[value] >> shift)};
    return colors;
}

/// Indexed pictures, a row at a time, so that the working memory is one row whatever the picture.
FramePtr ReadIndexed(const TiffFile& tiff, const Storage& storage, const DecodeTarget& target)
{
    const auto colors = IndexColors(tiff, storage);
    FramePtr frame = NewFrame(storage.Width, storage.Height, target.Opaque);
    const PixFmtDescription layout = frame->GetFormatDescription();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff.Handle())));
    tiff.Check(!row.empty() && row.size() * 8 >= std::uint64_t{storage.Width} * storage.Bits);
    const unsigned mask = (1U << storage.Bits) - 1;
    for (std::uint32_t y = 0; y < storage.Height; ++y) {
        tiff.Check(TIFFReadScanline(tiff.Handle(), row.data(), y, 0) == 1);
        std::uint8_t* out = frame->GetWritablePlane().Row(y);
        for (std::uint32_t x = 0; x < storage.Width; ++x, out += layout.BytesPerPixel) {
            const std::size_t bit = std::size_t{x} * storage.Bits;
            const unsigned value = row[bit / 8] >> (8 - storage.Bits - bit % 8) & mask;
            StorePixel(layout, out, colors[value][0], colors[value][1], colors[value][2]);
        }
    }
    return frame;
}

/// The other colour models and layouts, through libtiff's general reader, a band of rows at a time.
FramePtr ReadGeneral(const TiffFile& tiff, const Storage& storage, const DecodeTarget& target)
{
    std::array<char, 1024> message{}; // The size that libtiff asks for.
    TIFFRGBAImage image{};
    if (TIFFRGBAImageOK(tiff.Handle(), message.data()) == 0 ||
        TIFFRGBAImageBegin(&image, tiff.Handle(), 1, message.data()) == 0)
        Fail("this kind of TIFF file cannot be read: " + std::string(message.data()));
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> release(&image, TIFFRGBAImageEnd);
    image.orientation = image.req_orientation = ORIENTATION_TOPLEFT; // Turning the picture is left to the loader.

    // A band of whole strips or tiles when they are small. A band that cuts through one makes libtiff decode it again
    // from its start, which costs time but keeps the memory bounded. Bands begin where subsampled chroma does.
    constexpr std::uint64_t kBandBytes = std::uint64_t{16} << 20;
    constexpr std::uint32_t kRowAlignment = 16;
    const std::uint64_t fitting = std::max<std::uint64_t>(kBandBytes / (4 * std::uint64_t{storage.Width}), 1);
    const std::uint32_t band = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        storage.TileHeight <= fitting ? fitting / storage.TileHeight * storage.TileHeight
                                      : std::max<std::uint64_t>(fitting / kRowAlignment * kRowAlignment, kRowAlignment),
        storage.Height));

    FramePtr frame = NewFrame(storage.Width, storage.Height, target.For(storage.HasAlpha()));
    const PixFmtDescription layout = frame->GetFormatDescription();
    std::vector<std::uint32_t> raster(std::size_t{storage.Width} * band);
    for (std::uint32_t top = 0; top < storage.Height; top += band) {
        const std::uint32_t rows = std::min(band, storage.Height - top);
        image.row_offset = static_cast<int>(top);
        tiff.Check(TIFFRGBAImageGet(&image, raster.data(), storage.Width, rows) == 1);
        const std::uint32_t* in = raster.data();
        for (std::uint32_t y = top; y < top + rows; ++y) {
            std::uint8_t* out = frame->GetWritablePlane().Row(y);
            for (std::uint32_t x = 0; x < storage.Width; ++x, ++in, out += layout.BytesPerPixel)
                StorePixel(layout, out, TIFFGetR(*in), TIFFGetG(*in), TIFFGetB(*in), TIFFGetA(*in));
        }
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
    } else if (storage.IsIndexed()) {
        frame = ReadIndexed(tiff, storage, target);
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
        CopyRow(frame, y, false, row.data(), options.ClearTransparent);
        tiff.Check(TIFFWriteScanline(tiff.Handle(), row.data(), y, 0) == 1);
    }
    tiff.Flush();
    return file;
}

} // namespace Dravik::Proc::Codecs
