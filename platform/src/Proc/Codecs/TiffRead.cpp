// Decoding of TIFF files: the checks of what the header claims, and the readers of plain, indexed and other pictures.
#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/TiffFile.h"
#include "Proc/Codecs/TiffStrips.h"

#include <Dravik/Core/Parallel.h>
#include <Dravik/Core/System.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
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
        const auto format = tiff.Get<std::uint16_t>(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
        Unsigned = format == SAMPLEFORMAT_UINT;
        FloatingPoint = format == SAMPLEFORMAT_IEEEFP;
    }

    /// Grey, RGB or CMYK in whole bytes: what cameras, scanners, editors and printers write.
    bool IsPlain() const
    {
        return (Photometric == PHOTOMETRIC_RGB || Photometric == PHOTOMETRIC_MINISBLACK || Cmyk) && Unsigned &&
               (Bits == 8 || Bits == 16) && Samples >= Colors;
    }

    /// One sample a pixel of up to 8 bits, grey or from a palette: faxes, scans and indexed pictures. They are read
    /// here because libtiff's general reader would want its own copy of the whole picture, and because it refuses an
    /// uncoded tile whose bytes it copies, as it must to turn their bits round, unless the tile comes to a whole number
    /// of kilobytes: it takes the size of the buffer that it copies into, which it rounds up so, for the tile's.
    bool IsIndexed() const
    {
        return Samples == 1 && Unsigned && (Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8) &&
               (Photometric == PHOTOMETRIC_MINISWHITE || Photometric == PHOTOMETRIC_MINISBLACK ||
                Photometric == PHOTOMETRIC_PALETTE);
    }

    bool HasAlpha() const
    {
        return Samples > Colors && (Extra == EXTRASAMPLE_ASSOCALPHA || Extra == EXTRASAMPLE_UNASSALPHA);
    }

    /// Whether the colours are stored multiplied by alpha.
    bool IsAssociated() const { return HasAlpha() && Extra == EXTRASAMPLE_ASSOCALPHA; }

    /// Whether the plain reader divides the colours by alpha before it reduces them to bytes, where dividing the bytes
    /// would lose what a small alpha leaves of them. Inks are left to be divided as light, as 8-bit ones are.
    bool DividedWhileRead() const { return IsAssociated() && IsPlain() && Bits == 16 && !Cmyk; }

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
    bool FloatingPoint = false;
};

/// A tile is decoded whole, whatever of it the picture takes, so one far larger than the picture would take memory that
/// the picture does not justify, however few bytes its coding takes. A strip is never larger than the picture.
void CheckTileSize(const TiffFile& tiff, const Storage& storage)
{
    constexpr std::uint64_t kMultiple = 2;
    constexpr std::uint64_t kAllowance = std::uint64_t{16} << 20; // Room for the tiles of small pictures.
    constexpr std::uint64_t kBitsPerByte = 8;
    if (!storage.Tiled)
        return;
    const std::uint64_t picture = (std::uint64_t{storage.Width} * storage.Bits * storage.Samples + kBitsPerByte - 1) /
                                  kBitsPerByte * storage.Height;
    if (TIFFTileSize64(tiff.Handle()) > kMultiple * picture + kAllowance)
        Fail("the header claims " + std::to_string(storage.Width) + " x " + std::to_string(storage.Height) +
             " pixels in tiles of " + std::to_string(storage.TileWidth) + " x " + std::to_string(storage.TileHeight) +
             ", which would take far more memory than the picture");
}

void CheckStorage(const TiffFile& tiff, const Storage& storage, Bytes file)
{
    TIFF* handle = tiff.Handle();
    CheckClaimedSize(storage.Width, storage.Height, 0, file);
    CheckClaimedSize(storage.TileWidth, storage.TileHeight, 0, file);
    const std::uint64_t size = storage.Tiled ? TIFFTileSize64(handle) * TIFFNumberOfTiles(handle)
                                             : TIFFVStripSize64(handle, storage.Height) * storage.Planes;
    tiff.Check(size > 0);
    CheckTileSize(tiff, storage);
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

/// The bytes that each strip or tile has in the file, taken beforehand, because libtiff's handle serves one thread at a
/// time. A strip that does not lie wholly in the file has none, and is left to libtiff.
class StoredUnits
{
public:
    StoredUnits(const TiffFile& tiff, Bytes file)
    {
        TIFF* handle = tiff.Handle();
        const std::uint32_t count = TIFFIsTiled(handle) ? TIFFNumberOfTiles(handle) : TIFFNumberOfStrips(handle);
        m_units.reserve(count);
        for (std::uint32_t unit = 0; unit < count; ++unit) {
            const std::uint64_t offset = TIFFGetStrileOffset(handle, unit);
            const std::uint64_t size = TIFFGetStrileByteCount(handle, unit);
            m_units.push_back(Holds(file, offset, size) ? file.substr(offset, size) : Bytes());
        }
    }

    Bytes operator[](std::uint32_t unit) const { return unit < m_units.size() ? m_units[unit] : Bytes(); }

private:
    std::vector<Bytes> m_units;
};

/// The coding of the file's strips or tiles, if this file's decoders read it.
std::optional<StripCoding> CodingOf(const TiffFile& tiff, const Storage& storage, std::size_t rowBytes)
{
    const auto compression = tiff.Get<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // libtiff knows the predictor only for the codings that have one, and reports asking for it otherwise.
    const bool predictable = compression != COMPRESSION_NONE && StripCoding::Decodable(compression, 1, storage.Bits);
    const auto predictor = predictable ? tiff.Get<std::uint16_t>(TIFFTAG_PREDICTOR, PREDICTOR_NONE) : PREDICTOR_NONE;
    if (!StripCoding::Decodable(compression, predictor, storage.Bits))
        return std::nullopt;
    const std::size_t sampleBytes = storage.Bits == 16 ? 2 : 1;
    return StripCoding{.Compression = compression,
                       .Predicted = predictor == PREDICTOR_HORIZONTAL,
                       .SampleBytes = sampleBytes,
                       .Samples = std::size_t{storage.Samples} / storage.Planes,
                       .Swapped = sampleBytes == 2 && TIFFIsByteSwapped(tiff.Handle()) != 0,
                       .RowBytes = rowBytes,
                       .Reversed = tiff.Get<std::uint16_t>(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == FILLORDER_LSB2MSB};
}

/// Reads some part of the picture into the frame, with `decoder` or, without one, through libtiff; false when the
/// decoder cannot read it. `buffer` is for the samples of a strip or tile, and empty until the reader sizes it.
template <class Sample>
using RegionReader = std::function<bool(std::uint32_t region, std::vector<Sample>& buffer, StripDecoder* decoder)>;

/// Reads the regions on all processors, at most `atOnce` of them at a time, and then those that the decoders could not
/// read one at a time through libtiff, which fails with what is wrong with them.
template <class Sample>
void ReadOnThreads(std::uint32_t regions, std::uint64_t regionPixels, const StripCoding& coding,
                   const RegionReader<Sample>& read, std::uint32_t atOnce = UINT32_MAX)
{
    std::vector<std::uint8_t> unread(regions);
    std::mutex spareMutex;
    std::vector<std::vector<Sample>> spare; // Buffers that bands have finished with, for the next bands.
    const auto readBand = [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<Sample> buffer;
        {
            const std::lock_guard lock(spareMutex);
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
        }
        StripDecoder decoder(coding);
        for (std::uint32_t region = begin; region < end; ++region)
            unread[region] = read(region, buffer, &decoder) ? 0 : 1;
        const std::lock_guard lock(spareMutex);
        spare.push_back(std::move(buffer));
    };
    if (atOnce >= regions) {
        Core::ForEachBand(regions, regionPixels, readBand);
    } else {
        // As many readers as may hold a buffer at once, each of which takes the next region until none is left.
        std::atomic<std::uint32_t> next{0};
        Core::ForEachBand(atOnce, regionPixels * regions, [&](std::uint32_t begin, std::uint32_t end) {
            for (std::uint32_t reader = begin; reader < end; ++reader)
                for (std::uint32_t region = 0; (region = next++) < regions;)
                    readBand(region, region + 1);
        });
    }
    std::vector<Sample> buffer;
    for (std::uint32_t region = 0; region < regions; ++region)
        if (unread[region] != 0)
            read(region, buffer, nullptr);
}

/// The largest strip or tile that is decoded whole on each processor at once. Larger strips are decoded whole on as
/// many processors as the buffers of this size on all of them would hold, and when fewer than two fit, through
/// libtiff, which can read a band of rows at a time.
constexpr std::uint64_t kThreadedUnitBytes = std::uint64_t{4} << 20;

/// Scales a sample to a byte.
template <class Sample>
std::uint8_t ScaledByte(Sample value)
{
    if constexpr (sizeof(Sample) == 1) {
        return value;
    } else { // The rounded value / 257, without dividing.
        const unsigned biased = value + 128U;
        return static_cast<std::uint8_t>((biased - (biased >> 8)) >> 8);
    }
}

/// The light that an ink lets through.
template <class Sample>
std::uint8_t Light(Sample ink)
{
    return ScaledByte<Sample>(static_cast<Sample>(std::numeric_limits<Sample>::max() - ink));
}

/// Light darkened by black ink.
template <class Sample>
std::uint8_t Darken(std::uint8_t light, Sample black)
{
    constexpr std::uint64_t kMax = std::numeric_limits<Sample>::max();
    if constexpr (sizeof(Sample) == 1) { // The rounded product / 255, without dividing.
        const unsigned biased = light * (UINT8_MAX - black) + 128U;
        return static_cast<std::uint8_t>((biased + (biased >> 8)) >> 8);
    } else {
        return ToByte(light * (kMax - black), UINT8_MAX * kMax);
    }
}

/// Reads plain files itself, because libtiff's general reader multiplies the colours by alpha, which loses them, and
/// reads CMYK only without alpha and in 8 bits.
template <class Sample>
class PlainReader
{
public:
    PlainReader(const TiffFile& tiff, const Storage& storage, IDataVideo& frame, Bytes file)
        : m_tiff(tiff),
          m_storage(storage),
          m_frame(frame),
          m_layout(frame.GetFormatDescription()),
          m_step(storage.Samples / storage.Planes),
          m_byRows(!storage.Tiled && storage.Planes == 1 && storage.TileHeight > BandRows() &&
                   LargeStripsAtOnce(tiff) == 0),
          m_band(m_byRows ? BandRows() : storage.TileHeight),
          m_across((storage.Width + storage.TileWidth - 1) / storage.TileWidth),
          m_down((storage.Height + m_band - 1) / m_band),
          m_tileSamples(m_step * storage.TileWidth * m_band),
          m_coding(CodingOf(tiff, storage, sizeof(Sample) * m_step * storage.TileWidth)),
          m_units(tiff, file),
          m_largeStripsAtOnce(LargeStripsAtOnce(tiff))
    {}

    void Read()
    {
        const std::uint32_t regions = m_across * m_down;
        const RegionReader<Sample> read = [this](std::uint32_t region, std::vector<Sample>& tile,
                                                 StripDecoder* decoder) { return ReadRegion(region, tile, decoder); };
        if (m_coding && !m_byRows && m_tileSamples * sizeof(Sample) <= kThreadedUnitBytes) {
            ReadOnThreads<Sample>(regions, std::uint64_t{m_storage.TileWidth} * m_band, *m_coding, read);
            return;
        }
        if (m_coding && m_largeStripsAtOnce > 0) {
            ReadOnThreads<Sample>(regions, std::uint64_t{m_storage.TileWidth} * m_band, *m_coding, read,
                                  m_largeStripsAtOnce);
            return;
        }
        std::vector<Sample> tile;
        for (std::uint32_t region = 0; region < regions; ++region) // In order, for a strip read a band at a time.
            read(region, tile, nullptr);
    }

private:
    /// How many strips of more than kThreadedUnitBytes, of one plane, may be decoded at once, each whole on a thread of
    /// its own: all of them when they go straight into the frame, else as many as buffers of kThreadedUnitBytes on all
    /// processors would hold, and no more than half the frame. 0 when this file's decoders do not read them, or when
    /// fewer than two fit, and libtiff reads them a band of rows at a time.
    std::uint32_t LargeStripsAtOnce(const TiffFile& tiff) const
    {
        const std::uint64_t rowBytes = std::uint64_t{sizeof(Sample)} * m_step * m_storage.Width;
        const std::uint64_t stripBytes = rowBytes * m_storage.TileHeight;
        if (m_storage.Tiled || m_storage.Planes != 1 || stripBytes <= kThreadedUnitBytes ||
            !CodingOf(tiff, m_storage, rowBytes))
            return 0;
        if (IsFramesOrder() && m_frame.GetPlane().IsContiguous())
            return UINT32_MAX;
        const std::uint64_t processors = Core::GetProcessorCount();
        const std::uint64_t frameBytes = std::uint64_t{m_frame.GetPlane().Width} * m_frame.GetHeight();
        const std::uint64_t fitting = std::min(kThreadedUnitBytes * processors, frameBytes / 2) / stripBytes;
        return fitting < 2 ? 0 : static_cast<std::uint32_t>(std::min(fitting, processors));
    }

    /// A strip of more rows than fit in a bounded buffer is read a band of rows at a time, which libtiff decodes in
    /// turn, so that the buffer does not come to another copy of the picture.
    std::uint32_t BandRows() const
    {
        constexpr std::uint64_t kBandBytes = std::uint64_t{4} << 20;
        const std::uint64_t row = std::uint64_t{sizeof(Sample)} * m_step * m_storage.TileWidth;
        return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kBandBytes / row, 1, m_storage.TileHeight));
    }

    std::uint32_t RowsFrom(std::uint32_t top) const { return std::min(m_band, m_storage.Height - top); }

    bool ReadRegion(std::uint32_t region, std::vector<Sample>& buffer, StripDecoder* decoder) const
    {
        const std::uint32_t left = region % m_across * m_storage.TileWidth;
        const std::uint32_t top = region / m_across * m_band;
        const std::size_t rowBytes = sizeof(Sample) * m_step * m_storage.TileWidth;
        if (IsFramesOrder() && !m_storage.Tiled && m_frame.GetPlane().IsContiguous() && !m_byRows) {
            // Straight into the frame, which holds no more than the picture's rows.
            auto* rows = reinterpret_cast<Sample*>(m_frame.GetWritablePlane().Row(top));
            return ReadTile(left, top, 0, rows, rowBytes * RowsFrom(top), decoder);
        }
        const bool divide = m_storage.DividedWhileRead();
        // Planes of colours are divided by a plane of alpha, which comes first, after the tile of the colours.
        buffer.resize(m_tileSamples * (divide && m_storage.Planes > 1 ? 2 : 1));
        Sample* tile = buffer.data();
        const std::size_t room = m_tileSamples * sizeof(Sample);
        if (m_storage.Planes == 1) {
            if (!ReadTile(left, top, 0, tile, room, decoder))
                return false;
            if (divide)
                DivideColors(top, tile, tile + m_storage.Colors, m_storage.Colors);
            StorePixels(left, top, tile);
            return true;
        }
        Sample* alpha = tile + m_tileSamples;
        if (divide && !ReadTile(left, top, m_storage.Colors, alpha, room, decoder))
            return false;
        const int wanted = m_storage.Colors + (m_layout.HasAlpha() ? 1 : 0);
        for (std::uint16_t sample = 0; sample < wanted; ++sample) {
            if (divide && sample == m_storage.Colors) {
                StoreSample(left, top, sample, alpha);
                continue;
            }
            if (sample < m_storage.Planes && !ReadTile(left, top, sample, tile, room, decoder))
                return false;
            if (divide)
                DivideColors(top, tile, alpha, 1);
            StoreSample(left, top, sample, tile);
        }
        return true;
    }

    /// Divides the `colorCount` colours at `colors` by the alpha at `alpha`, in each pixel of the picture's rows of a
    /// tile, whose pixels lie `m_step` samples apart.
    void DivideColors(std::uint32_t top, Sample* colors, const Sample* alpha, std::size_t colorCount) const
    {
        constexpr std::uint64_t kMax = std::numeric_limits<Sample>::max();
        const std::size_t pixels = std::size_t{m_storage.TileWidth} * RowsFrom(top);
        for (std::size_t pixel = 0; pixel < pixels; ++pixel, colors += m_step, alpha += m_step) {
            const std::uint64_t divisor = *alpha;
            for (std::size_t color = 0; color < colorCount && divisor != 0 && divisor != kMax; ++color)
                colors[color] = static_cast<Sample>(
                    (std::min<std::uint64_t>(colors[color], divisor) * kMax + divisor / 2) / divisor);
        }
    }

    /// Whether the samples are bytes in the order of the frame's, which takes them as they are.
    bool IsFramesOrder() const
    {
        const std::size_t outStep = m_layout.BytesPerPixel;
        return sizeof(Sample) == 1 && m_storage.Colors == 3 && !m_storage.Cmyk && m_step == outStep &&
               m_layout.Red == 0 && m_layout.Green == 1 && m_layout.Blue == 2 && (outStep == 3 || m_layout.Alpha == 3);
    }

    /// `room` is what `tile` has room for, in bytes.
    bool ReadTile(std::uint32_t left, std::uint32_t top, std::uint16_t plane, Sample* tile, std::size_t room,
                  StripDecoder* decoder) const
    {
        // A tile is decoded whole, with the rows and columns that the picture's edges leave out, so that damage there
        // is found as libtiff finds it. A strip holds only the picture's rows.
        const std::uint32_t rows = m_storage.Tiled ? m_band : RowsFrom(top);
        const auto size = static_cast<tmsize_t>(sizeof(Sample) * m_step * m_storage.TileWidth * rows);
        if (decoder) {
            const std::uint32_t inPlane =
                m_storage.Tiled ? top / m_band * m_across + left / m_storage.TileWidth : top / m_band;
            const Bytes stored = m_units[plane * m_across * m_down + inPlane];
            return decoder->Decode(stored, reinterpret_cast<std::uint8_t*>(tile), static_cast<std::size_t>(size), room);
        }
        TIFF* handle = m_tiff.Handle();
        if (m_byRows) {
            const std::size_t row = m_step * m_storage.TileWidth;
            for (std::uint32_t y = 0; y < RowsFrom(top); ++y)
                m_tiff.Check(TIFFReadScanline(handle, &tile[row * y], top + y, 0) == 1);
            return true;
        }
        const tmsize_t read =
            m_storage.Tiled ? TIFFReadEncodedTile(handle, TIFFComputeTile(handle, left, top, 0, plane), tile, size)
                            : TIFFReadEncodedStrip(handle, TIFFComputeStrip(handle, top, plane), tile, size);
        m_tiff.Check(read == size);
        return true;
    }

    /// All the samples of a tile of pixels, in one pass.
    void StorePixels(std::uint32_t left, std::uint32_t top, const Sample* tile) const
    {
        const std::size_t columns = std::min(m_storage.TileWidth, m_storage.Width - left);
        const std::size_t outStep = m_layout.BytesPerPixel;
        const bool same = IsFramesOrder();
        for (std::uint32_t y = 0; y < RowsFrom(top); ++y) {
            const Sample* in = &tile[m_step * m_storage.TileWidth * y];
            std::uint8_t* out = m_frame.GetWritablePlane().Row(top + y) + left * outStep;
            if (same)
                std::memcpy(out, in, columns * outStep);
            else if (m_storage.Cmyk)
                StoreRow(in, out, columns, [](const Sample* pixel, std::uint8_t* colors) {
                    for (int color = 0; color < 3; ++color)
                        colors[color] = Darken<Sample>(Light<Sample>(pixel[color]), pixel[3]);
                });
            else if (m_storage.Colors == 3)
                StoreRow(in, out, columns, [](const Sample* pixel, std::uint8_t* colors) {
                    for (int color = 0; color < 3; ++color)
                        colors[color] = ScaledByte<Sample>(pixel[color]);
                });
            else
                StoreRow(in, out, columns, [](const Sample* pixel, std::uint8_t* colors) {
                    colors[0] = colors[1] = colors[2] = ScaledByte<Sample>(pixel[0]);
                });
        }
    }

    /// `colors` gives a pixel's red, green and blue.
    template <class Colors>
    void StoreRow(const Sample* in, std::uint8_t* out, std::size_t columns, Colors colors) const
    {
        const std::size_t outStep = m_layout.BytesPerPixel;
        const std::size_t alpha = m_storage.Colors;
        for (std::size_t x = 0; x < columns; ++x, in += m_step, out += outStep) {
            std::array<std::uint8_t, 3> rgb{};
            colors(in, rgb.data());
            out[m_layout.Red] = rgb[0];
            out[m_layout.Green] = rgb[1];
            out[m_layout.Blue] = rgb[2];
            if (m_layout.HasAlpha())
                out[m_layout.Alpha] = ScaledByte<Sample>(in[alpha]);
        }
    }

    /// One sample of each pixel of a tile of one plane.
    void StoreSample(std::uint32_t left, std::uint32_t top, std::uint16_t sample, const Sample* tile) const
    {
        const std::array colors{m_layout.Red, m_layout.Green, m_layout.Blue};
        const std::size_t source = sample % m_step;
        if (sample == m_storage.Colors) {
            StoreChannel(left, top, source, m_layout.Alpha, tile,
                         [](std::uint8_t, Sample value) { return ScaledByte<Sample>(value); });
            return;
        }
        if (m_storage.Cmyk) { // Cyan, magenta and yellow each take their light away; black takes it from all three.
            for (std::size_t color = 0; color < colors.size(); ++color) {
                if (sample == color)
                    StoreChannel(left, top, source, colors[color], tile,
                                 [](std::uint8_t, Sample ink) { return Light<Sample>(ink); });
                else if (sample == colors.size())
                    StoreChannel(left, top, source, colors[color], tile, Darken<Sample>);
            }
            return;
        }
        for (std::size_t color = sample; color < colors.size(); color += m_storage.Colors) // Grey fills all three.
            StoreChannel(left, top, source, colors[color], tile,
                         [](std::uint8_t, Sample value) { return ScaledByte<Sample>(value); });
    }

    /// `store` gives the new byte from the old one and the sample.
    template <class Store>
    void StoreChannel(std::uint32_t left, std::uint32_t top, std::size_t source, int channel, const Sample* tile,
                      Store store) const
    {
        const std::size_t columns = std::min(m_storage.TileWidth, m_storage.Width - left);
        const std::size_t inStep = m_step;
        const std::size_t outStep = m_layout.BytesPerPixel;
        for (std::uint32_t y = 0; y < RowsFrom(top); ++y) {
            const Sample* in = &tile[inStep * m_storage.TileWidth * y + source];
            std::uint8_t* out = m_frame.GetWritablePlane().Row(top + y) + left * outStep + channel;
            for (std::size_t x = 0; x < columns; ++x)
                out[x * outStep] = store(out[x * outStep], in[x * inStep]);
        }
    }

    const TiffFile& m_tiff;
    const Storage& m_storage;
    IDataVideo& m_frame;
    PixFmtDescription m_layout;
    std::size_t m_step;     // From a pixel to the next in a tile, in samples.
    bool m_byRows;          // Whether strips are read a row at a time.
    std::uint32_t m_band;   // The rows of a strip or tile read at once.
    std::uint32_t m_across; // Tiles in a row of them; 1 for strips.
    std::uint32_t m_down;   // Rows of tiles, strips or bands.
    std::size_t m_tileSamples;
    std::optional<StripCoding> m_coding; // Unless libtiff alone reads the file.
    StoredUnits m_units;
    /// Strips too large for a thread's buffer that are decoded at once; 0 when none are.
    std::uint32_t m_largeStripsAtOnce;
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

/// Indexed pictures, strip by strip or tile by tile on all processors, or a row at a time when the strips are large, so
/// that the working memory stays small whatever the picture.
class IndexedReader
{
public:
    IndexedReader(const TiffFile& tiff, const Storage& storage, IDataVideo& frame, Bytes file)
        : m_tiff(tiff),
          m_storage(storage),
          m_frame(frame),
          m_layout(frame.GetFormatDescription()),
          m_colors(IndexColors(tiff, storage)),
          m_rowBytes(static_cast<std::size_t>(storage.Tiled ? TIFFTileRowSize64(tiff.Handle())
                                                            : TIFFScanlineSize64(tiff.Handle()))),
          m_across((storage.Width + storage.TileWidth - 1) / storage.TileWidth),
          m_coding(CodingOf(tiff, storage, m_rowBytes)),
          m_units(tiff, file)
    {
        tiff.Check(m_rowBytes > 0 && m_rowBytes * 8 >= std::uint64_t{storage.TileWidth} * storage.Bits);
    }

    void Read()
    {
        const std::uint64_t unitBytes = std::uint64_t{m_rowBytes} * m_storage.TileHeight;
        const std::uint32_t units = m_across * ((m_storage.Height + m_storage.TileHeight - 1) / m_storage.TileHeight);
        const RegionReader<std::uint8_t> read = [this](std::uint32_t unit, std::vector<std::uint8_t>& buffer,
                                                       StripDecoder* decoder) {
            buffer.resize(m_rowBytes * m_storage.TileHeight);
            return ReadUnit(unit, buffer.data(), decoder);
        };
        if (m_coding && unitBytes <= kThreadedUnitBytes) {
            ReadOnThreads<std::uint8_t>(units, std::uint64_t{m_storage.TileWidth} * m_storage.TileHeight, *m_coding,
                                        read);
            return;
        }
        if (m_storage.Tiled) { // One at a time, each no larger than CheckTileSize lets it be.
            std::vector<std::uint8_t> buffer;
            for (std::uint32_t unit = 0; unit < units; ++unit)
                read(unit, buffer, nullptr);
            return;
        }
        std::vector<std::uint8_t> row(m_rowBytes);
        for (std::uint32_t y = 0; y < m_storage.Height; ++y) {
            m_tiff.Check(TIFFReadScanline(m_tiff.Handle(), row.data(), y, 0) == 1);
            StoreRow(row.data(), y, 0, m_storage.Width);
        }
    }

private:
    /// A strip, or a tile, which libtiff numbers a row of tiles after another.
    bool ReadUnit(std::uint32_t unit, std::uint8_t* buffer, StripDecoder* decoder) const
    {
        const std::uint32_t left = unit % m_across * m_storage.TileWidth;
        const std::uint32_t top = unit / m_across * m_storage.TileHeight;
        const std::uint32_t rows = std::min(m_storage.TileHeight, m_storage.Height - top);
        // A tile is decoded whole, with the rows that the picture leaves out, so that damage there is found as libtiff
        // finds it. A strip holds only the picture's rows.
        const std::size_t size = m_rowBytes * (m_storage.Tiled ? m_storage.TileHeight : rows);
        if (decoder) {
            if (!decoder->Decode(m_units[unit], buffer, size, m_rowBytes * m_storage.TileHeight))
                return false;
        } else {
            const auto wanted = static_cast<tmsize_t>(size);
            m_tiff.Check((m_storage.Tiled ? TIFFReadEncodedTile : TIFFReadEncodedStrip)(m_tiff.Handle(), unit, buffer,
                                                                                        wanted) == wanted);
        }
        const std::uint32_t columns = std::min(m_storage.TileWidth, m_storage.Width - left);
        for (std::uint32_t y = 0; y < rows; ++y)
            StoreRow(buffer + m_rowBytes * y, top + y, left, columns);
        return true;
    }

    /// `columns` pixels of a row from its start into the frame's row y from x = left.
    void StoreRow(const std::uint8_t* row, std::uint32_t y, std::uint32_t left, std::uint32_t columns) const
    {
        const std::size_t step = m_layout.BytesPerPixel;
        std::uint8_t* out = m_frame.GetWritablePlane().Row(y) + left * step;
        if (m_storage.Bits == 8) {
            for (std::uint32_t x = 0; x < columns; ++x, out += step) {
                const auto& color = m_colors[row[x]];
                StorePixel(m_layout, out, color[0], color[1], color[2]);
            }
            return;
        }
        const unsigned mask = (1U << m_storage.Bits) - 1;
        for (std::uint32_t x = 0; x < columns; ++x, out += step) {
            const std::size_t bit = std::size_t{x} * m_storage.Bits;
            const auto& color = m_colors[row[bit / 8] >> (8 - m_storage.Bits - bit % 8) & mask];
            StorePixel(m_layout, out, color[0], color[1], color[2]);
        }
    }

    const TiffFile& m_tiff;
    const Storage& m_storage;
    IDataVideo& m_frame;
    PixFmtDescription m_layout;
    std::vector<std::array<std::uint8_t, 3>> m_colors;
    std::size_t m_rowBytes; // Of a strip or tile.
    std::uint32_t m_across; // Tiles in a row of them; 1 for strips.
    std::optional<StripCoding> m_coding;
    StoredUnits m_units;
};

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

} // namespace

FramePtr DecodeTiff(Bytes file, const DecodeTarget& target)
{
    const TiffFile tiff(file);
    const Storage storage(tiff);
    // libtiff's general reader would refuse them too, but in words that name a depth and not the reason.
    if (storage.FloatingPoint) {
        Fail("this kind of TIFF file cannot be read: its samples are " + std::to_string(storage.Bits) +
             "-bit floating-point numbers, and floating-point samples are not read");
    }
    CheckStorage(tiff, storage, file);

    FramePtr frame;
    if (storage.IsPlain()) {
        frame = NewFrame(storage.Width, storage.Height, target.For(storage.HasAlpha()));
        if (storage.Bits == 8)
            PlainReader<std::uint8_t>(tiff, storage, *frame, file).Read();
        else
            PlainReader<std::uint16_t>(tiff, storage, *frame, file).Read();
    } else if (storage.IsIndexed()) {
        frame = NewFrame(storage.Width, storage.Height, target.Opaque);
        IndexedReader(tiff, storage, *frame, file).Read();
    } else {
        frame = ReadGeneral(tiff, storage, target);
    }
    if (storage.IsAssociated() && !storage.DividedWhileRead())
        DivideByAlpha(*frame);
    return frame;
}

} // namespace Dravik::Proc::Codecs
