#include "ImageFiles.h"

#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace Dravik::Test {
namespace {

using namespace Proc;

/// The colour models of the table, each with the sample that follows the colours.
enum class Model
{
    Grey,
    GreyAlpha,
    Rgb,
    RgbAssociated,   ///< Colours multiplied by alpha.
    RgbUnassociated, ///< Colours as they are, beside alpha.
    Cmyk,
    Palette,
};

/// Strips of this many rows; 0 for 16 x 16 tiles.
enum class Storage : std::uint32_t
{
    Tiles = 0,
    OneRow = 1,
    OddRows = 7, ///< The last strip has fewer rows than the others.
    OneStrip = 1000,
};

struct Coding
{
    std::uint16_t Compression;
    std::uint16_t Predictor = PREDICTOR_NONE;
};

/// One way to store a picture, as libtiff writes it.
struct Layout
{
    Model Kind;
    std::uint16_t Bits;
    Coding Code;
    Storage Store;
    std::uint16_t FillOrder;
    bool Separate;
    bool BigEndian;
    bool Big;

    std::uint16_t Colors() const
    {
        return Kind == Model::Grey || Kind == Model::GreyAlpha || Kind == Model::Palette ? 1
               : Kind == Model::Cmyk                                                     ? 4
                                                                                         : 3;
    }
    bool Alpha() const
    {
        return Kind == Model::GreyAlpha || Kind == Model::RgbAssociated || Kind == Model::RgbUnassociated;
    }
    std::uint16_t Samples() const { return Colors() + (Alpha() ? 1 : 0); }
    std::uint16_t Planes() const { return Separate ? Samples() : 1; }
    std::uint32_t Max() const { return (1U << Bits) - 1; }

    std::string Name() const
    {
        constexpr std::array kKinds{"grey", "grey+alpha", "RGB", "RGBA associated", "RGBA unassociated",
                                    "CMYK", "palette"};
        return std::string(kKinds.at(static_cast<std::size_t>(Kind))) + " " + std::to_string(Bits) + "-bit, coding " +
               std::to_string(Code.Compression) + " predictor " + std::to_string(Code.Predictor) + ", " +
               (Store == Storage::Tiles ? "tiles" : std::to_string(static_cast<std::uint32_t>(Store)) + "-row strips") +
               ", fill order " + std::to_string(FillOrder) + (Separate ? ", planar" : "") +
               (BigEndian ? ", big-endian" : ", little-endian") + (Big ? ", BigTIFF" : "");
    }
};

constexpr std::uint32_t kWidth = 37;
constexpr std::uint32_t kHeight = 23;
constexpr std::uint32_t kTileSize = 16;

/// Sample `c` of pixel (x, y), a value of `layout.Bits` bits. Colours multiplied by alpha are no more than it; alpha is
/// never 0, where the colours would be lost.
std::uint32_t SampleAt(const Layout& layout, std::uint32_t x, std::uint32_t y, std::uint16_t c)
{
    const auto noise = [&](std::uint16_t sample) {
        std::uint32_t h = (x * 73856093U) ^ (y * 19349663U) ^ (sample * 83492791U);
        h ^= h >> 13;
        h *= 0x5bd1e995U;
        h ^= h >> 15;
        return h;
    };
    const std::uint16_t alpha = layout.Colors();
    if (layout.Alpha() && c == alpha)
        return std::max<std::uint32_t>(noise(c) % (layout.Max() + 1), 1);
    const std::uint32_t value = noise(c) % (layout.Max() + 1);
    if (layout.Kind == Model::RgbAssociated)
        return static_cast<std::uint32_t>(std::uint64_t{value} * SampleAt(layout, x, y, alpha) / layout.Max());
    return value;
}

/// A row of one plane as the file holds it: samples of fewer than 8 bits packed from the high bit down, each row from
/// a whole byte; 16-bit samples in this machine's order, which libtiff turns to the file's.
std::vector<std::uint8_t> PackRow(const Layout& layout, std::uint32_t y, std::uint32_t left, std::uint32_t width,
                                  std::uint16_t plane)
{
    const std::uint16_t step = layout.Samples() / layout.Planes();
    std::vector<std::uint8_t> row((std::size_t{width} * step * layout.Bits + 7) / 8);
    std::size_t bit = 0;
    for (std::uint32_t x = left; x < left + width; ++x) {
        for (std::uint16_t s = 0; s < step; ++s, bit += layout.Bits) {
            const std::uint32_t value = x < kWidth && y < kHeight ? SampleAt(layout, x, y, plane + s) : 0;
            if (layout.Bits == 16) {
                const auto sample = static_cast<std::uint16_t>(value);
                std::memcpy(&row[bit / 8], &sample, sizeof(sample));
            } else {
                row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - layout.Bits - bit % 8));
            }
        }
    }
    return row;
}

/// Writes the picture with libtiff in the layout; false when libtiff refuses to.
bool WriteTiff(const std::string& path, const Layout& layout)
{
    const std::string mode = std::string("w") + (layout.BigEndian ? "b" : "l") + (layout.Big ? "8" : "");
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), mode.c_str()), TIFFClose);
    if (!tiff)
        return false;
    TIFF* t = tiff.get();
    constexpr std::array<std::uint16_t, 7> kPhotometrics{
        PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_RGB,    PHOTOMETRIC_RGB,
        PHOTOMETRIC_RGB,        PHOTOMETRIC_SEPARATED,  PHOTOMETRIC_PALETTE};
    bool set = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight) &&
               TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.Bits) &&
               TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, layout.Samples()) &&
               TIFFSetField(t, TIFFTAG_PHOTOMETRIC, kPhotometrics.at(static_cast<std::size_t>(layout.Kind))) &&
               TIFFSetField(t, TIFFTAG_PLANARCONFIG, layout.Separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG) &&
               TIFFSetField(t, TIFFTAG_FILLORDER, layout.FillOrder) &&
               TIFFSetField(t, TIFFTAG_COMPRESSION, layout.Code.Compression);
    if (layout.Code.Predictor != PREDICTOR_NONE)
        set = set && TIFFSetField(t, TIFFTAG_PREDICTOR, layout.Code.Predictor);
    if (layout.Alpha()) {
        const std::uint16_t kind =
            layout.Kind == Model::RgbAssociated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        set = set && TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    std::vector<std::uint16_t> map(std::size_t{1} << layout.Bits);
    if (layout.Kind == Model::Palette) {
        std::vector<std::uint16_t> red(map.size());
        std::vector<std::uint16_t> green(map.size());
        std::vector<std::uint16_t> blue(map.size());
        for (std::size_t i = 0; i < map.size(); ++i) {
            red[i] = static_cast<std::uint16_t>((i * 97 + 13) % 256 * 257);
            green[i] = static_cast<std::uint16_t>((i * 57 + 200) % 256 * 257);
            blue[i] = static_cast<std::uint16_t>((255 - i * 31 % 256) * 257);
        }
        set = set && TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (layout.Store == Storage::Tiles)
        set = set && TIFFSetField(t, TIFFTAG_TILEWIDTH, kTileSize) && TIFFSetField(t, TIFFTAG_TILELENGTH, kTileSize);
    else
        set = set && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(layout.Store));
    if (!set)
        return false;

    for (std::uint16_t plane = 0; plane < layout.Planes(); ++plane) {
        if (layout.Store != Storage::Tiles) {
            for (std::uint32_t y = 0; y < kHeight; ++y)
                if (TIFFWriteScanline(t, PackRow(layout, y, 0, kWidth, plane).data(), y, plane) != 1)
                    return false;
            continue;
        }
        for (std::uint32_t top = 0; top < kHeight; top += kTileSize) {
            for (std::uint32_t left = 0; left < kWidth; left += kTileSize) {
                std::vector<std::uint8_t> tile;
                for (std::uint32_t y = top; y < top + kTileSize; ++y) {
                    const std::vector<std::uint8_t> row = PackRow(layout, y, left, kTileSize, plane);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                if (TIFFWriteTile(t, tile.data(), left, top, 0, plane) < 0)
                    return false;
            }
        }
    }
    return TIFFWriteDirectory(t) == 1;
}

/// The samples of each pixel as libtiff's own decoders give them, row by row or tile by tile; nothing when libtiff
/// cannot read the file.
std::optional<std::vector<std::uint32_t>> ReadSamples(const std::string& path, const Layout& layout)
{
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff)
        return std::nullopt;
    TIFF* t = tiff.get();
    const std::uint16_t step = layout.Samples() / layout.Planes();
    std::vector<std::uint32_t> samples(std::size_t{kWidth} * kHeight * layout.Samples());
    // Unpacks `width` pixels of a decoded row of plane `plane` into the samples of row y from x = left.
    const auto unpack = [&](const std::uint8_t* row, std::uint32_t y, std::uint32_t left, std::uint32_t width,
                            std::uint16_t plane) {
        for (std::uint32_t x = 0; x < width && left + x < kWidth; ++x) {
            for (std::uint16_t s = 0; s < step; ++s) {
                const std::size_t bit = (std::size_t{x} * step + s) * layout.Bits;
                std::uint32_t value = 0;
                if (layout.Bits == 16) {
                    std::uint16_t sample = 0;
                    std::memcpy(&sample, row + bit / 8, sizeof(sample));
                    value = sample;
                } else {
                    value = row[bit / 8] >> (8 - layout.Bits - bit % 8) & layout.Max();
                }
                samples[(std::size_t{y} * kWidth + left + x) * layout.Samples() + plane + s] = value;
            }
        }
    };
    for (std::uint16_t plane = 0; plane < layout.Planes(); ++plane) {
        if (!TIFFIsTiled(t)) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(t)));
            for (std::uint32_t y = 0; y < kHeight; ++y) {
                if (TIFFReadScanline(t, row.data(), y, plane) != 1)
                    return std::nullopt;
                unpack(row.data(), y, 0, kWidth, plane);
            }
            continue;
        }
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize64(t)));
        const std::size_t rowBytes = static_cast<std::size_t>(TIFFTileRowSize64(t));
        for (std::uint32_t top = 0; top < kHeight; top += kTileSize) {
            for (std::uint32_t left = 0; left < kWidth; left += kTileSize) {
                if (TIFFReadTile(t, tile.data(), left, top, 0, plane) < 0)
                    return std::nullopt;
                for (std::uint32_t y = top; y < std::min(top + kTileSize, kHeight); ++y)
                    unpack(tile.data() + rowBytes * (y - top), y, left, kTileSize, plane);
            }
        }
    }
    return samples;
}

std::uint8_t ToByte(double value, double max)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, max) * 255.0 / max));
}

/// The picture that the samples that libtiff decoded make: samples reduced to bytes with rounding, colours divided
/// by alpha where they were multiplied by it, inks turned into light, and palette entries taken to their high byte.
FramePtr Expected(const std::string& path, const Layout& layout)
{
    const std::optional<std::vector<std::uint32_t>> samples = ReadSamples(path, layout);
    if (!samples)
        return nullptr;
    const double max = layout.Max();
    std::array<std::vector<std::uint16_t>, 3> map{};
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (layout.Kind == Model::Palette) {
        std::array<std::uint16_t*, 3> entries{};
        TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &entries[0], &entries[1], &entries[2]);
        for (std::size_t i = 0; i < 3; ++i)
            map[i].assign(entries[i], entries[i] + (std::size_t{1} << layout.Bits));
    }
    return MakeFrame(
        layout.Alpha() ? PixFmt::Bgra : PixFmt::Bgr, kWidth, kHeight, [&](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t* s = samples->data() + (std::size_t{y} * kWidth + x) * layout.Samples();
            switch (layout.Kind) {
            case Model::Grey:
            case Model::GreyAlpha: {
                const std::uint8_t grey = ToByte(s[0], max);
                return Color(grey, grey, grey, layout.Alpha() ? ToByte(s[1], max) : 255);
            }
            case Model::Rgb:
            case Model::RgbUnassociated:
                return Color(ToByte(s[0], max), ToByte(s[1], max), ToByte(s[2], max),
                             layout.Alpha() ? ToByte(s[3], max) : 255);
            case Model::RgbAssociated: {
                const double alpha = s[3];
                return Color(ToByte(s[0], alpha), ToByte(s[1], alpha), ToByte(s[2], alpha), ToByte(alpha, max));
            }
            case Model::Cmyk: {
                const auto light = [&](std::uint32_t ink) { return ToByte((max - ink) * (max - s[3]) / max, max); };
                return Color(light(s[0]), light(s[1]), light(s[2]));
            }
            case Model::Palette:
                return Color(map[0][s[0]] >> 8, map[1][s[0]] >> 8, map[2][s[0]] >> 8);
            }
            return Color();
        });
}

/// The colour models with the depths that TIFF readers know for them. libtiff writes other depths too (4-bit RGB,
/// 16-bit palettes), but neither this library nor libtiff's general reader takes them: they are refused.
struct Depths
{
    Model Kind;
    std::vector<std::uint16_t> Read;
    std::vector<std::uint16_t> Refused;
};

const Depths kDepths[] = {
    {Model::Grey, {1, 2, 4, 8, 16}, {}},  {Model::GreyAlpha, {8, 16}, {4}},      {Model::Rgb, {8, 16}, {4}},
    {Model::RgbAssociated, {8, 16}, {}},  {Model::RgbUnassociated, {8, 16}, {}}, {Model::Cmyk, {8, 16}, {}},
    {Model::Palette, {1, 2, 4, 8}, {16}},
};

// The horizontal predictor goes with LZW and deflate alone, and libtiff takes it only for whole bytes, so 1-, 2- and
// 4-bit samples have none; a predictor for uncoded data or PackBits is no tag that libtiff writes.
const Coding kCodings[] = {{COMPRESSION_NONE},          {COMPRESSION_PACKBITS},
                           {COMPRESSION_LZW},           {COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
                           {COMPRESSION_ADOBE_DEFLATE}, {COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL}};

const Storage kStorages[] = {Storage::OneRow, Storage::OddRows, Storage::OneStrip, Storage::Tiles};

/// Every colour model and depth in every coding, storage and fill order; the planar layout, the byte order and
/// BigTIFF vary across them in a fixed mix, so that each value meets every coding and storage without the table
/// growing eightfold. Planar storage only applies to more than one sample a pixel.
std::vector<Layout> Layouts(bool refused)
{
    std::vector<Layout> layouts;
    std::uint32_t turn = 0;
    for (const Depths& depths : kDepths) {
        for (const std::uint16_t bits : refused ? depths.Refused : depths.Read) {
            for (const Coding& coding : kCodings) {
                if (coding.Predictor != PREDICTOR_NONE && bits < 8)
                    continue;
                for (const Storage storage : kStorages) {
                    for (const std::uint16_t fill : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
                        const std::uint32_t mix = turn++ * 2654435761U; // Its high bits take each pattern in turn.
                        Layout layout{depths.Kind,         bits, coding, storage, fill, false, (mix >> 30 & 1) != 0,
                                      (mix >> 29 & 1) != 0};
                        layout.Separate = layout.Samples() > 1 && (mix >> 31) != 0;
                        layouts.push_back(layout);
                    }
                }
            }
        }
    }
    return layouts;
}

using TiffLayouts = ImageFiles;

TEST_F(TiffLayouts, EveryLayoutReadsAsLibtiffDecodesIt)
{
    for (const Layout& layout : Layouts(false)) {
        SCOPED_TRACE(layout.Name());
        const std::string path = (m_folder / "a.tif").utf8string();
        ASSERT_TRUE(WriteTiff(path, layout));
        const FramePtr expected = Expected(path, layout);
        ASSERT_TRUE(expected) << "libtiff cannot read what it wrote";
        const int tolerance = layout.Kind == Model::Palette || layout.Kind == Model::Cmyk ? 1 : 0;
        if (const std::string error = LoadError("a.tif"); !error.empty()) {
            ADD_FAILURE() << error;
            continue;
        }
        EXPECT_TRUE(SameColors(Load("a.tif"), expected, tolerance));
    }
}

TEST_F(TiffLayouts, ALayoutThatNoReaderTakesIsRefused)
{
    for (const Layout& layout : Layouts(true)) {
        SCOPED_TRACE(layout.Name());
        const std::string path = (m_folder / "a.tif").utf8string();
        ASSERT_TRUE(WriteTiff(path, layout));
        // libtiff decodes the samples, but its general reader does not know what colours they are.
        ASSERT_TRUE(ReadSamples(path, layout));
        const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
        std::vector<std::uint32_t> raster(std::size_t{kWidth} * kHeight);
        EXPECT_EQ(TIFFReadRGBAImageOriented(tiff.get(), kWidth, kHeight, raster.data(), ORIENTATION_TOPLEFT, 0), 0);
        EXPECT_THAT(LoadError("a.tif"), testing::HasSubstr("cannot be read"));
    }
}

} // namespace
} // namespace Dravik::Test
