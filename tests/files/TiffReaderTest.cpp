#include "ImageFiles.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <random>

namespace Dravik::Test {
namespace {

using namespace Proc;
using testing::HasSubstr;

/// How a test file stores its picture: tiles where TileWidth is set, else strips of RowsPerStrip rows.
struct Layout
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint16_t Bits = 8;
    std::uint16_t Samples = 3;
    std::uint16_t Photometric = PHOTOMETRIC_RGB;
    std::uint16_t Compression = COMPRESSION_NONE;
    std::uint16_t FillOrder = FILLORDER_MSB2LSB;
    std::uint16_t Planar = PLANARCONFIG_CONTIG;
    std::uint16_t Extra = EXTRASAMPLE_UNSPECIFIED; ///< Of the one sample after the colours, if the pixel has one.
    std::uint16_t SampleFormat = SAMPLEFORMAT_UINT;
    std::uint32_t RowsPerStrip = 0;
    std::uint32_t TileWidth = 0;
    std::uint32_t TileHeight = 0;
};

std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

/// libtiff's handle on a file, whose messages it keeps instead of printing them.
class LibTiff
{
public:
    LibTiff(const ioPath& path, const char* mode)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        const auto keep = [](TIFF*, void* self, const char*, const char* format, va_list arguments) {
            std::array<char, 256> message{};
            std::vsnprintf(message.data(), message.size(), format, arguments);
            static_cast<LibTiff*>(self)->m_error = message.data();
            return 1;
        };
        TIFFOpenOptionsSetErrorHandlerExtR(options, keep, this);
        TIFFOpenOptionsSetWarningHandlerExtR(
            options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
        m_handle = TIFFOpenExt(path.utf8string().c_str(), mode, options);
        TIFFOpenOptionsFree(options);
    }
    LibTiff(const LibTiff&) = delete;
    LibTiff& operator=(const LibTiff&) = delete;
    ~LibTiff()
    {
        if (m_handle)
            TIFFClose(m_handle);
    }

    TIFF* Handle() const { return m_handle; }
    const std::string& Error() const { return m_error; }

private:
    TIFF* m_handle = nullptr;
    std::string m_error;
};

class TiffReader : public ImageFiles
{
protected:
    /// Writes a file through libtiff, with a strip or tile for each unit: its samples, which libtiff codes and lays
    /// in the fill order, or with `raw` its bytes as they are to be stored. A palette has random colours.
    void WriteTiff(const std::string& name, const Layout& layout, const std::vector<std::string>& units,
                   bool raw = false) const
    {
        WriteUnits(name, layout, std::vector<std::string_view>(units.begin(), units.end()), raw);
    }

    void WriteUnits(const std::string& name, const Layout& layout, const std::vector<std::string_view>& units,
                    bool raw) const
    {
        const LibTiff file(m_folder / name, "w");
        TIFF* tiff = file.Handle();
        ASSERT_NE(tiff, nullptr) << file.Error();
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.Width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.Height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.Bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.Samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Photometric);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
        TIFFSetField(tiff, TIFFTAG_FILLORDER, layout.FillOrder);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.Planar);
        if (layout.Extra != EXTRASAMPLE_UNSPECIFIED)
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &layout.Extra);
        if (layout.SampleFormat != SAMPLEFORMAT_UINT)
            TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.SampleFormat);
        if (layout.TileWidth != 0) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.TileWidth);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.TileHeight);
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
        }
        std::vector<std::uint16_t> colormap;
        if (layout.Photometric == PHOTOMETRIC_PALETTE) {
            const std::string noise = Noise(6 << layout.Bits, 7);
            colormap.assign(reinterpret_cast<const std::uint16_t*>(noise.data()),
                            reinterpret_cast<const std::uint16_t*>(noise.data() + noise.size()));
            const std::size_t colors = std::size_t{1} << layout.Bits;
            TIFFSetField(tiff, TIFFTAG_COLORMAP, colormap.data(), &colormap[colors], &colormap[2 * colors]);
        }
        for (std::uint32_t unit = 0; unit < units.size(); ++unit) {
            void* bytes = const_cast<char*>(units[unit].data());
            const auto size = static_cast<tmsize_t>(units[unit].size());
            const tmsize_t written = layout.TileWidth != 0
                                         ? (raw ? TIFFWriteRawTile : TIFFWriteEncodedTile)(tiff, unit, bytes, size)
                                         : (raw ? TIFFWriteRawStrip : TIFFWriteEncodedStrip)(tiff, unit, bytes, size);
            ASSERT_GE(written, 0) << file.Error();
        }
    }

    /// The stored bytes of each strip or tile of a file.
    std::vector<std::string> StoredUnits(const std::string& name) const
    {
        const LibTiff file(m_folder / name, "r");
        TIFF* tiff = file.Handle();
        std::vector<std::string> units;
        for (std::uint32_t unit = 0; unit < TIFFNumberOfStrips(tiff); ++unit) {
            std::string bytes(TIFFGetStrileByteCount(tiff, unit), '\0');
            const auto size = static_cast<tmsize_t>(bytes.size());
            EXPECT_EQ((TIFFIsTiled(tiff) != 0 ? TIFFReadRawTile : TIFFReadRawStrip)(tiff, unit, bytes.data(), size),
                      size);
            units.push_back(bytes);
        }
        return units;
    }

    /// The picture as libtiff's general reader gives it, which decodes every strip and tile whole, or what libtiff says
    /// in refusing the file.
    std::variant<FramePtr, std::string> LibTiffPicture(const std::string& name) const
    {
        const LibTiff file(m_folder / name, "r");
        TIFF* tiff = file.Handle();
        if (!tiff)
            return file.Error();
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        std::vector<std::uint32_t> raster(std::size_t{width} * height);
        if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1) != 1)
            return file.Error().empty() ? std::string("refused") : file.Error();
        return MakeFrame(PixFmt::Rgba, width, height, [&](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t pixel = raster[std::size_t{width} * y + x];
            return Color(TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel), TIFFGetA(pixel));
        });
    }

    /// Whether the loader refuses the file where libtiff does, and otherwise gives libtiff's pixels.
    testing::AssertionResult ReadsAsLibTiffDoes(const std::string& name, int tolerance = 0)
    {
        const auto expected = LibTiffPicture(name);
        const std::string error = LoadError(name);
        if (const auto* refusal = std::get_if<std::string>(&expected)) {
            if (error.empty())
                return testing::AssertionFailure() << "opens, where libtiff says " << *refusal;
            return testing::AssertionSuccess();
        }
        if (!error.empty())
            return testing::AssertionFailure() << "is refused, where libtiff opens it: " << error;
        return SameColors(Load(name), std::get<FramePtr>(expected), tolerance);
    }
};

TEST_F(TiffReader, ReadsEitherFillOrderAsLibTiffDoes)
{
    // Rows that end inside a byte, several strips, and a tiled picture, in every coding that the library decodes
    // itself.
    struct Kind
    {
        const char* Name;
        std::uint16_t Bits;
        std::uint16_t Samples;
        std::uint16_t Photometric;
        std::uint32_t TileSide = 0;
    };
    const Kind kinds[] = {
        {"grey of 1 bit", 1, 1, PHOTOMETRIC_MINISBLACK},
        {"grey of 4 bits", 4, 1, PHOTOMETRIC_MINISBLACK},
        {"grey of 8 bits", 8, 1, PHOTOMETRIC_MINISBLACK},
        {"grey of 16 bits", 16, 1, PHOTOMETRIC_MINISBLACK},
        {"RGB of 8 bits", 8, 3, PHOTOMETRIC_RGB},
        {"RGB of 16 bits", 16, 3, PHOTOMETRIC_RGB},
        // Not of 16 x 16: libtiff fails to read an uncompressed tile of 768 bytes to be turned round, not one of 3,072.
        {"RGB of 8 bits in tiles", 8, 3, PHOTOMETRIC_RGB, 32},
        {"palette of 1 bit", 1, 1, PHOTOMETRIC_PALETTE},
        {"palette of 4 bits", 4, 1, PHOTOMETRIC_PALETTE},
        {"palette of 8 bits", 8, 1, PHOTOMETRIC_PALETTE},
    };
    for (const Kind& kind : kinds) {
        for (const std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            SCOPED_TRACE(std::string(kind.Name) + ", compression " + std::to_string(compression));
            Layout layout{.Width = 13,
                          .Height = 5,
                          .Bits = kind.Bits,
                          .Samples = kind.Samples,
                          .Photometric = kind.Photometric,
                          .Compression = compression,
                          .RowsPerStrip = 2,
                          .TileWidth = kind.TileSide,
                          .TileHeight = kind.TileSide};
            const std::uint32_t across = kind.TileSide != 0 ? kind.TileSide : layout.Width;
            const std::uint32_t down = kind.TileSide != 0 ? kind.TileSide : layout.RowsPerStrip;
            const std::size_t rowBytes = (std::size_t{across} * kind.Bits * kind.Samples + 7) / 8;
            std::vector<std::string> units;
            for (std::uint32_t top = 0; top < layout.Height; top += down) // The last strip holds only its rows.
                units.push_back(
                    Noise(rowBytes * (kind.TileSide != 0 ? down : std::min(down, layout.Height - top)), top));
            WriteTiff("first.tif", layout, units);
            // The same file with the bits of each byte the other way round.
            std::vector<std::string> stored = StoredUnits("first.tif");
            for (std::string& unit : stored)
                TIFFReverseBits(reinterpret_cast<std::uint8_t*>(unit.data()), static_cast<tmsize_t>(unit.size()));
            layout.FillOrder = FILLORDER_LSB2MSB;
            WriteTiff("last.tif", layout, stored, true);
            // Into the frame as the samples are, and by way of a buffer.
            for (const auto& formats : {std::vector{PixFmt::Rgb}, std::vector{PixFmt::Bgr}}) {
                m_formats = formats;
                EXPECT_TRUE(ReadsAsLibTiffDoes("first.tif", 1));
                EXPECT_TRUE(ReadsAsLibTiffDoes("last.tif", 1));
                EXPECT_TRUE(SameFrame(Load("last.tif"), Load("first.tif")));
            }
        }
    }
}

TEST_F(TiffReader, RefusesTheDamagedTilesThatLibTiffRefuses)
{
    // A tile that reaches past the picture's right and bottom edges is decoded whole, so damage in the rows and columns
    // that the picture leaves out counts as well. Each variant changes a bit of the coded tile or cuts the tile short.
    // Colours and indexed samples are read apart.
    struct Kind
    {
        const char* Name;
        std::uint16_t Bits;
        std::uint16_t Samples;
        std::uint16_t Photometric;
    };
    const Kind kinds[] = {
        {"RGB of 8 bits", 8, 3, PHOTOMETRIC_RGB},
        {"palette of 8 bits", 8, 1, PHOTOMETRIC_PALETTE},
        {"grey of 1 bit", 1, 1, PHOTOMETRIC_MINISBLACK},
    };
    for (const Kind& kind : kinds) {
        for (const std::uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_NONE}) {
            SCOPED_TRACE(std::string(kind.Name) + ", compression " + std::to_string(compression));
            const Layout coded{.Width = 40,
                               .Height = 20,
                               .Bits = kind.Bits,
                               .Samples = kind.Samples,
                               .Photometric = kind.Photometric,
                               .Compression = compression,
                               .TileWidth = 48,
                               .TileHeight = 32};
            WriteTiff("whole.tif", coded, {Noise(std::size_t{48} * kind.Bits * kind.Samples / 8 * 32, 1)});
            ASSERT_TRUE(ReadsAsLibTiffDoes("whole.tif"));
            const std::string tile = StoredUnits("whole.tif").front();
            std::vector<std::string> variants;
            for (std::size_t at = 0; at < tile.size() && compression != COMPRESSION_NONE; at += 5) {
                variants.push_back(tile);
                variants.back()[at] = static_cast<char>(variants.back()[at] ^ (1 << at % 8));
            }
            for (std::size_t size = 1; size < tile.size(); size += 11)
                variants.push_back(tile.substr(0, size));
            int refused = 0;
            for (const std::string& variant : variants) {
                WriteTiff("damaged.tif", coded, {variant}, true);
                ASSERT_TRUE(ReadsAsLibTiffDoes("damaged.tif"))
                    << "the tile's " << variant.size() << " bytes differ at "
                    << std::mismatch(variant.begin(), variant.end(), tile.begin(), tile.end()).first - variant.begin();
                refused += LoadError("damaged.tif").empty() ? 0 : 1;
            }
            EXPECT_GT(refused, 0);
        }
    }
}

TEST_F(TiffReader, RefusesFloatingPointSamplesAndSaysSo)
{
    // Half, single and double precision: grey, and colour in strips, in planes and in tiles.
    const Layout grey{
        .Width = 16, .Height = 16, .Samples = 1, .Photometric = PHOTOMETRIC_MINISBLACK, .RowsPerStrip = 16};
    const Layout colour{.Width = 16, .Height = 16, .RowsPerStrip = 16};
    const Layout planes{.Width = 16, .Height = 16, .Planar = PLANARCONFIG_SEPARATE, .RowsPerStrip = 16};
    const Layout tiles{.Width = 16, .Height = 16, .TileWidth = 16, .TileHeight = 16};
    for (const std::uint16_t bits : {16, 32, 64}) {
        for (Layout layout : {grey, colour, planes, tiles}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(layout.Samples) + " samples, planar " +
                         std::to_string(layout.Planar) + ", tiles " + std::to_string(layout.TileWidth));
            layout.Bits = bits;
            layout.SampleFormat = SAMPLEFORMAT_IEEEFP;
            const std::size_t planeCount = layout.Planar == PLANARCONFIG_SEPARATE ? layout.Samples : 1;
            const std::size_t unitSize = std::size_t{16} * 16 * bits / 8 * layout.Samples / planeCount;
            WriteTiff("float.tif", layout, std::vector<std::string>(planeCount, std::string(unitSize, '\0')));
            ASSERT_THAT(Run("tiffinfo float.tif"), HasSubstr("Sample Format: IEEE floating point"));
            const std::string error = LoadError("float.tif");
            EXPECT_THAT(error, HasSubstr("floating-point samples are not read"));
            EXPECT_THAT(error, HasSubstr(std::to_string(bits) + "-bit"));
        }
    }
}

TEST_F(TiffReader, RefusesTilesOfSixteenBitsThatHoldEightBitSamples)
{
    // 14 rows of 16-bit samples take less than 32 rows of 8-bit ones, but the whole tile takes more.
    const Layout layout{.Width = 40, .Height = 14, .TileWidth = 48, .TileHeight = 32};
    const std::pair<std::uint16_t, const char*> cases[] = {
        {COMPRESSION_LZW, "the TIFF file is damaged: "},
        {COMPRESSION_ADOBE_DEFLATE, "the TIFF file is damaged: "},
        {COMPRESSION_NONE, "more than the file can hold"},
    };
    for (const auto& [compression, cause] : cases) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        Layout coded = layout;
        coded.Compression = compression;
        WriteTiff("eight.tif", coded, {Noise(48 * 32 * 3, 1)});
        coded.Bits = 16;
        WriteTiff("sixteen.tif", coded, StoredUnits("eight.tif"), true);
        ASSERT_TRUE(std::holds_alternative<std::string>(LibTiffPicture("sixteen.tif")));
        EXPECT_THAT(LoadError("sixteen.tif"), HasSubstr(cause));
    }
}

TEST_F(TiffReader, DividesSixteenBitColoursByAlphaBeforeTheyAreReducedToBytes)
{
    // The colours stored multiplied by alpha at 16 bits, where a small alpha still leaves them several levels.
    const std::array<std::uint16_t, 3> color{200 * 257, 100 * 257, 50 * 257};
    const std::array<std::uint8_t, 5> alphas{1, 3, 10, 128, 255};
    struct Kind
    {
        const char* Name;
        std::uint16_t Colors;
        std::uint16_t Planar;
        std::uint32_t TileSide = 0;
    };
    const Kind kinds[] = {
        {"RGB", 3, PLANARCONFIG_CONTIG},
        {"RGB in planes", 3, PLANARCONFIG_SEPARATE},
        {"RGB in tiles", 3, PLANARCONFIG_CONTIG, 16},
        {"grey", 1, PLANARCONFIG_CONTIG},
        {"grey in planes", 1, PLANARCONFIG_SEPARATE},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        const std::uint32_t width = kind.TileSide != 0 ? kind.TileSide : alphas.size();
        const std::uint32_t height = kind.TileSide != 0 ? kind.TileSide : 1;
        const std::uint16_t samples = kind.Colors + 1;
        const bool planes = kind.Planar == PLANARCONFIG_SEPARATE;
        std::vector<std::string> units(
            planes ? samples : 1,
            std::string(2 * std::size_t{width} * height * samples / (planes ? samples : 1), '\0'));
        for (std::uint32_t pixel = 0; pixel < width * height; ++pixel) {
            const std::uint32_t alpha = alphas[pixel % alphas.size()] * 257U;
            for (std::uint16_t sample = 0; sample < samples; ++sample) {
                const std::uint32_t value =
                    sample == kind.Colors ? alpha : (color[sample] * alpha + UINT16_MAX / 2) / UINT16_MAX;
                auto* at = reinterpret_cast<std::uint16_t*>(planes ? &units[sample][2 * pixel]
                                                                   : &units[0][2 * (pixel * samples + sample)]);
                *at = static_cast<std::uint16_t>(value);
            }
        }
        WriteTiff(
            "a.tif",
            {.Width = width,
             .Height = height,
             .Bits = 16,
             .Samples = samples,
             .Photometric = kind.Colors == 3 ? std::uint16_t{PHOTOMETRIC_RGB} : std::uint16_t{PHOTOMETRIC_MINISBLACK},
             .Planar = kind.Planar,
             .Extra = EXTRASAMPLE_ASSOCALPHA,
             .RowsPerStrip = height,
             .TileWidth = kind.TileSide,
             .TileHeight = kind.TileSide},
            units);
        const FramePtr expected = MakeFrame(PixFmt::Rgba, width, height, [&](std::uint32_t x, std::uint32_t y) {
            const std::uint8_t alpha = alphas[(y * width + x) % alphas.size()];
            return kind.Colors == 3 ? Color(200, 100, 50, alpha) : Color(200, 200, 200, alpha);
        });
        EXPECT_TRUE(SameColors(Load("a.tif"), expected, 1));
    }
}

TEST_F(TiffReader, RefusesATileThatWouldTakeFarMoreMemoryThanItsPicture)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizers keep memory that has been freed";
#endif
    // 16 x 16 pixels in a tile of 16384 x 16384 zeros, which LZW holds in less than a megabyte.
    const Layout layout{
        .Width = 16, .Height = 16, .Compression = COMPRESSION_LZW, .TileWidth = 16384, .TileHeight = 16384};
    {
        const std::size_t size = std::size_t{layout.TileWidth} * layout.TileHeight * 3;
        const std::unique_ptr<char, void (*)(void*)> zeros(static_cast<char*>(std::calloc(size, 1)), std::free);
        WriteUnits("large.tif", layout, {std::string_view(zeros.get(), size)}, false);
    }
    PeakMemorySinceLastAsked();
    const std::uint64_t before = PeakMemorySinceLastAsked();
    EXPECT_THAT(LoadError("large.tif"), HasSubstr("16 x 16 pixels in tiles of 16384 x 16384"));
    EXPECT_LT(PeakMemorySinceLastAsked() - before, std::uint64_t{8} << 20);
    EXPECT_TRUE(std::holds_alternative<std::string>(LibTiffPicture("large.tif")));

    // A tile that is large beside its picture, but not beyond a few megabytes, opens.
    Layout smaller = layout;
    smaller.TileWidth = smaller.TileHeight = 1024;
    WriteTiff("smaller.tif", smaller, {Noise(std::size_t{1024} * 1024 * 3, 1)});
    EXPECT_TRUE(ReadsAsLibTiffDoes("smaller.tif"));
}

TEST_F(TiffReader, RefusesAnUncompressedStripShorterThanItsRows)
{
    // Four strips of 3,072 bytes, of which strip 2 (from 0) claims 1,000 and strip 3 the rest, so that in all they
    // claim what the picture takes. libtiff would estimate the counts anew if the first two differed.
    const std::string samples = Noise(64 * 64 * 3, 1);
    WriteTiff("short.tif", {.Width = 64, .Height = 64, .RowsPerStrip = 16},
              {samples.substr(0, 3072), samples.substr(3072, 3072), samples.substr(6144, 1000), samples.substr(7144)},
              true);
    ASSERT_TRUE(std::holds_alternative<std::string>(LibTiffPicture("short.tif")));
    // Into the frame as the strips are, and by way of a strip's buffer.
    for (const auto& formats : {std::vector{PixFmt::Rgb}, std::vector{PixFmt::Bgr}}) {
        m_formats = formats;
        EXPECT_THAT(LoadError("short.tif"), HasSubstr("the TIFF file is damaged: "));
    }
}

} // namespace
} // namespace Dravik::Test
