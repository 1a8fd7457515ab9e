/*
 * Loads pictures of many formats and codings and compares them with what ImageMagick makes of the
 * same file, then turns to orientation, density, damage, limits and memory. The files come from
 * `convert`, from the library's encoder, or from bytes put together here where no tool writes the
 * case. Tests choose the pixel formats through m_formats before loading and read the codec from
 * m_codec afterwards. The parameterised tests at the end cut and alter small files byte by byte.
 */
#include "ImageFiles.h"

#include <Dravik/Proc/JpegDensity.h>

namespace Dravik::Test {
namespace {

using namespace Proc;
using namespace std::string_literals;
using testing::HasSubstr;

using Loader = ImageFiles;

// The bytes 00 0C give 12. Used for the length of a JPEG segment, which counts its own two bytes,
// so a segment whose marker is at `scan` ends at scan + 2 + length. Reading past the end throws.
std::size_t ReadBigEndian16(const std::string& bytes, std::size_t at)
{
    return std::size_t{static_cast<std::uint8_t>(bytes.at(at))} << 8 | static_cast<std::uint8_t>(bytes.at(at + 1));
}

// Copies the numbers as they lie in memory, so the result is little-endian because the machine is:
// 1 becomes 01 00 00 00.
std::string LittleEndian(std::initializer_list<std::int32_t> words)
{
    return {reinterpret_cast<const char*>(words.begin()), words.size() * sizeof(std::int32_t)};
}

/// `tables` is what stands between the info header and the pixels: masks or a palette.
std::string MakeBmp(int width, int height, int bits, int compression, const std::string& tables,
                    const std::string& pixels)
{
    // The file header takes 14 bytes and the info header 40. A palette of four entries adds 16, so
    // the pixels then start at 70.
    const int offset = 54 + static_cast<int>(tables.size());
    // The number of planes and the bits per pixel share a word, 1 in the lower half: 8 bits give
    // 0x00080001. A negative height means that the top row comes first.
    return "BM" + LittleEndian({0, 0, offset, 40, width, height, 1 | bits << 16, compression, 0, 0, 0, 0, 0}) + tables +
           pixels;
}

TEST_F(Loader, ReadsEveryVariantAsImageMagickDoes)
{
    struct Variant
    {
        std::string File;
        std::string Options;
        bool Alpha = false;
        int Tolerance = 0; ///< 1 where the two round differently.
    };
    const std::string grey = "-colorspace Gray ";
    // Scaling gives samples whose low byte is not a copy of the high one: 200 is 51400 in 16 bits,
    // and times 0.937 that is 48162, or BC22. So it matters how a reader goes down to 8 bits.
    const std::string deep = "-depth 16 -evaluate multiply 0.937 ";
    // `type` is PNG's number for the colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
    // RGB with alpha.
    const auto png = [](int type, int depth) {
        return "-define png:color-type=" + std::to_string(type) + " -define png:bit-depth=" + std::to_string(depth);
    };
    // `Alpha` picks the source picture and also the pixel format expected of the loader. The
    // premultiplied file is allowed a difference of 2: its colours are divided by alpha again,
    // which at 50% doubles an error of 1, and the options keep alpha from going lower.
    const Variant variants[] = {
        {"baseline.jpg", "-sampling-factor 2x2"},
        {"progressive.jpg", "-interlace Plane"},
        {"grey.jpg", grey},
        {"cmyk.jpg", "-colorspace CMYK", false, 1},
        {"grey1.png", grey + "-depth 1 " + png(0, 1)},
        {"grey2.png", grey + "-depth 2 " + png(0, 2)},
        {"grey4.png", grey + "-depth 4 " + png(0, 4)},
        {"grey8.png", grey + png(0, 8)},
        {"grey16.png", grey + deep + png(0, 16), false, 1},
        {"rgb8.png", png(2, 8)},
        {"rgb16.png", deep + png(2, 16), false, 1},
        {"palette2.png", "-colors 3 -depth 8 " + png(3, 2)},
        {"palette8.png", "-colors 200 -depth 8 " + png(3, 8)},
        {"palette-alpha.png", "-colors 30 -depth 8 -define png:format=png8", true},
        {"colour-key.png", "-alpha off -fill red -draw 'point 1,1' -transparent red " + png(2, 8), true},
        {"grey-alpha8.png", grey + png(4, 8), true},
        {"grey-alpha16.png", grey + deep + png(4, 16), true, 1},
        {"rgba16.png", deep + png(6, 16), true, 1},
        {"interlaced.png", "-interlace PNG", true},
        {"lzw.tif", "-compress LZW -define tiff:rows-per-strip=5"},
        {"alpha.tif", "-compress Zip", true},
        {"big-endian16.tif", deep + "-define tiff:endian=msb", true, 1},
        {"tiled.tif", "-define tiff:tile-geometry=16x16", true},
        {"planar.tif", "-interlace Plane", true},
        {"grey-alpha16.tif", grey + deep, true, 1},
        {"premultiplied.tif", "-channel A -evaluate max 50% +channel -define tiff:alpha=associated", true, 2},
        {"palette.tif", "-colors 16 -type Palette", false, 1},
        {"fax.tif", "-monochrome -compress Group4"},
        {"cmyk.tif", "-colorspace CMYK", false, 1},
        {"cmyk-alpha.tif", "-colorspace CMYK", true, 1},
        {"cmyk16.tif", "-colorspace CMYK " + deep, false, 1},
        {"planar-cmyk-alpha16.tif", "-colorspace CMYK -interlace Plane " + deep, true, 1},
        {"jpeg.tif", "-compress JPEG"},
        {"1.bmp", "-monochrome -define bmp:format=bmp3"},
        {"4.bmp", "-colors 16 -type Palette -compress None -define bmp:format=bmp3"},
        {"8.bmp", "-colors 200 -type Palette -compress None -define bmp:format=bmp3"},
        {"rle8.bmp", "-colors 200 -type Palette -compress RLE -define bmp:format=bmp3"},
        {"core.bmp", "-colors 200 -type Palette -define bmp:format=bmp2"},
        {"565.bmp", "-define bmp:subtype=RGB565", false, 1},
        {"24.bmp", ""},
        {"32.bmp", "", true},
        {"8.pgm", "-set comment 'a comment'"},
        {"16.pgm", deep, false, 1},
        {"text.pgm", "-compress None"},
        {"lossy.webp", ""},
        {"lossless.webp", "-define webp:lossless=true", true},
    };
    // A width of 37 fits no packing: at one bit a pixel, a row ends 5 bits into its fifth byte,
    // and tiles of 16 leave 5 columns over.
    WritePam("opaque.pam", NoiseFrame(PixFmt::Rgb, 37, 23));
    WritePam("alpha.pam", NoiseFrame(PixFmt::Rgba, 37, 23));

    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.File);
        Run("convert " + (variant.Alpha ? "alpha.pam "s : "opaque.pam "s) + variant.Options + " " + variant.File);
        // Taken from the converted file and not from the source, so what the conversion itself
        // loses counts on both sides.
        const FramePtr expected = Reference(variant.File);
        for (const auto& formats : {std::vector{PixFmt::Bgr, PixFmt::Bgra}, std::vector{PixFmt::Rgb, PixFmt::Rgba}}) {
            m_formats = formats;
            const FramePtr frame = Load(variant.File);
            // The loader is to choose the last format for a picture with alpha and the first for
            // one without, in both orders of the channels.
            EXPECT_EQ(frame->GetPixelFormat(), variant.Alpha ? formats.back() : formats.front());
            EXPECT_TRUE(SameColors(frame, expected, variant.Tolerance));
        }
    }
}

TEST_F(Loader, ReadsTiffStripsAndTilesOfEveryCodingAsImageMagickDoes)
{
    // Noise wide enough that LZW's table fills within a strip and starts afresh, and flat rows, where strings repeat
    // themselves; strips of a few rows and tiles that the edges cut.
    for (const PixFmt format : {PixFmt::Rgb, PixFmt::Rgba}) {
        const FramePtr picture = NoiseFrame(format, 301, 45);
        picture->Fill(Color(10, 200, 30, 128), {0, 301, 30, 45});
        WritePam(format == PixFmt::Rgb ? "opaque.pam" : "alpha.pam", picture);
    }
    struct Layout
    {
        std::string Options;
        bool Alpha = false;
        int Tolerance = 0;
    };
    const std::string deep = "-depth 16 -evaluate multiply 0.937 ";
    const Layout layouts[] = {
        {"-colorspace Gray"},
        {""},
        {"", true},
        {"-colors 200 -type Palette", false, 1},
        {"-colorspace CMYK", false, 1},
        {"-colorspace CMYK", true, 1},
        {deep + "-define tiff:endian=msb", true, 1},
        {"-colorspace CMYK -interlace Plane", true, 1},
        {deep + "-interlace Plane", false, 1},
    };
    // Predictor 2 stores each sample as the difference from the pixel to its left, so the reader
    // must add them up along the row.
    const char* codings[] = {"-compress None", "-compress LZW", "-compress LZW -define tiff:predictor=2",
                             "-compress Zip", "-compress Zip -define tiff:predictor=2"};
    // 45 rows make six strips of 7 and one of 3. The tiles form a grid of five by two, the last
    // column 45 pixels wide and the last row 13 high.
    const char* storages[] = {"-define tiff:rows-per-strip=7", "-define tiff:tile-geometry=64x32"};
    // Nine layouts, five codings and two storages make 90 files, each loaded in both channel
    // orders.
    for (const Layout& layout : layouts) {
        for (const std::string coding : codings) {
            for (const std::string storage : storages) {
                const std::string options = layout.Options + " " + coding + " " + storage;
                SCOPED_TRACE(options);
                Run("convert " + (layout.Alpha ? "alpha.pam "s : "opaque.pam "s) + options + " a.tif");
                const FramePtr expected = Reference("a.tif");
                for (const auto& formats :
                     {std::vector{PixFmt::Rgb, PixFmt::Rgba}, std::vector{PixFmt::Bgr, PixFmt::Bgra}}) {
                    m_formats = formats;
                    EXPECT_TRUE(SameColors(Load("a.tif"), expected, layout.Tolerance));
                }
            }
        }
    }
}

TEST_F(Loader, ReadsTiffStripsLargerThanAThreadsBufferAsImageMagickDoes)
{
    // Strips of 4.5 MB, of which two fit in the working memory that the reader allows itself beside this frame, and a
    // last one of fewer rows; read into a frame of the file's own order, strips go straight into it.
    WritePam("noise.pam", NoiseFrame(PixFmt::Rgb, 3000, 2111));
    // A strip is 500 rows of 9000 bytes. The 2111 rows make four of these and one of 111 rows.
    for (const char* coding : {"-compress None", "-compress LZW -define tiff:predictor=2", "-compress Zip"}) {
        SCOPED_TRACE(coding);
        Run("convert noise.pam "s + coding + " -define tiff:rows-per-strip=500 a.tif");
        const FramePtr expected = Reference("a.tif");
        for (const auto& formats : {std::vector{PixFmt::Rgb, PixFmt::Rgba}, std::vector{PixFmt::Bgr, PixFmt::Bgra}}) {
            m_formats = formats;
            EXPECT_TRUE(SameColors(Load("a.tif"), expected));
        }
    }
}

TEST_F(Loader, ReadsTheBitmapsThatImageMagickCannotWrite)
{
    // The bytes of an entry are blue, green, red and an unused one, which read as a number is
    // 0xRRGGBB. Index 0 is black, then red, green and blue.
    const std::string palette = LittleEndian({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
    const std::map<char, Color> colors{{'k', {0, 0, 0}}, {'r', {255, 0, 0}}, {'g', {0, 255, 0}}, {'b', {0, 0, 255}}};
    // The letters give the expected pixels from the top row down, whereas a bitmap of positive
    // height stores the bottom row first. In the second case 6C is 01 10 11 00 in binary, so the
    // bottom row is r, g, b, and C4 is 11 00 01 00, so the top one is b, k, r. In the fourth, one
    // red pixel is followed by a skip of one right and one up to x = 2, where a run of nine greens
    // has room for one. The pixels passed over stay black.
    const std::pair<std::string, std::string> cases[] = {
        {MakeBmp(3, -2, 8, 0, palette, "\1\2\3\0\3\0\1\0"s), "rgbbkr"},            // top-down
        {MakeBmp(3, 2, 2, 0, palette, "\x6C\0\0\0\xC4"s), "bkrrgb"},               // the last row unpadded
        {MakeBmp(3, 2, 4, 2, palette, "\3\x12\0\0\0\3\x32\x10\0\1"s), "bgrrgr"},   // a run, then a literal
        {MakeBmp(3, 2, 8, 1, palette, "\1\1\0\2\1\1\x09\2\0\1"s), "kkgrkk"},       // a skip, then too long a run
        {MakeBmp(3, 1, 16, 0, "", "\0\x7C\xE0\x03\x1F\0\0\0"s), "rgb"},            // 5-5-5 without masks
        {MakeBmp(3, 1, 32, 0, "", LittleEndian({0xFF0000, 0xFF00, 0xFF})), "rgb"}, // the fourth byte is no alpha
        {MakeBmp(3, 1, 32, 3, LittleEndian({0x3FF, 0xFFC00, 0x3FF00000}), LittleEndian({0x3FF, 0xFFC00, 0})), "rgk"},
    };
    for (const auto& bitmap : cases) {
        const std::string& letters = bitmap.second;
        Write("made.bmp", bitmap.first);
        const auto colorAt = [&](std::uint32_t x, std::uint32_t y) { return colors.at(letters[y * 3 + x]); };
        EXPECT_TRUE(SameFrame(Load("made.bmp"), MakeFrame(PixFmt::Bgr, 3, letters.size() / 3, colorAt))) << letters;
    }
}

TEST_F(Loader, TurnsEveryOrientationUprightOnce)
{
    WritePam("source.pam", NoiseFrame(PixFmt::Rgb, 70, 9));
    Run("convert source.pam -write source.jpg -write source.tif -type Palette -write palette.tif -alpha on "
        "PNG32:source.png");
    // Makes 32 copies, each named after its orientation value. The loop prints a group of
    // arguments per value, ended by -execute, so a single exiftool process handles them all.
    Run("for n in 1 2 3 4 5 6 7 8; do for f in source.jpg source.tif palette.tif source.png; do cp $f $n$f; done;"
        " printf '%s\\n' -n -IFD0:Orientation=$n $n* -execute; done | exiftool -@ -");

    // Entry value - 1 is the turn that sets a picture of that value upright: 6 needs a quarter
    // turn to the right.
    const char* turns[] = {"",           "-flop",      "-rotate 180", "-flip",
                           "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
    for (const std::string file : {"source.jpg", "source.tif", "palette.tif", "source.png"}) {
        for (int value = 1; value <= 8; ++value) {
            const std::string name = std::to_string(value) + file;
            const Ptr<IImageMetadata> metadata = LoadMetadata(name);
            const FramePtr frame = Load(name, metadata);
            EXPECT_TRUE(SameColors(frame, Reference(file, turns[value - 1]), 1)) << name;
            // Values from 5 on swap the sides, and the codec is to report the size after the turn,
            // 9 wide instead of 70.
            EXPECT_EQ(m_codec->GetWidth(), value < 5 ? 70U : 9U) << name;
            EXPECT_TRUE(SameFrame(Load(name), frame)) << name << " without metadata";

            // The frame is upright by now. If the embedded metadata still held the old
            // orientation, loading the saved file would turn the picture a second time.
            Write("saved.png", metadata->Embed(Encode(frame, Codec::CODEC_ID_PNG), nullptr));
            EXPECT_TRUE(SameFrame(Load("saved.png"), frame)) << name;
        }
    }
}

TEST_F(Loader, TakesThePixelAspectFromAJpegsDensities)
{
    using Density = std::pair<std::int32_t, std::int32_t>;
    // The five bytes are the unit and two densities of 16 bits, high byte first. Unit 2 is per
    // centimetre: 0x76 is 118, and 118 * 2.54 rounds to 300 dpi. A density of zero in one
    // direction voids both. With 72 across and 96 down a pixel is wider than high, in the ratio 96
    // to 72.
    const std::tuple<std::string, Density, Conf::FrameInfo> cases[] = {
        {"\0\0\1\0\1"s, {0, 0}, {8, 4, 1, 1}},         {"\1\0\x48\0\0"s, {0, 0}, {8, 4, 1, 1}},
        {"\0\1\x2C\1\x2C"s, {300, 300}, {8, 4, 1, 1}}, {"\2\0\x76\0\x76"s, {300, 300}, {8, 4, 1, 1}},
        {"\1\0\x48\0\x60"s, {72, 96}, {8, 4, 96, 72}},
    };
    // Two bytes each for the start marker, the segment's marker and its length, five for "JFIF"
    // with its zero, and two for the version.
    constexpr std::size_t kJfifUnit = 13;
    for (const auto& [header, density, info] : cases) {
        Write("a.jpg", ToText(Encode(Gradient(8, 4), Codec::CODEC_ID_MJPEG)).replace(kJfifUnit, 5, header));
        EXPECT_EQ(OpenCV::GetJpegDensity(m_folder / "a.jpg"), density);
        EXPECT_EQ(Load("a.jpg")->GetFrameInfo(), info);
    }
    // Works on the file of the last case, 8 x 4 with an aspect of 96 to 72. A quarter turn must
    // swap the aspect along with the sides.
    Run("exiftool -n -Orientation=6 a.jpg");
    EXPECT_EQ(Load("a.jpg")->GetFrameInfo(), (Conf::FrameInfo{4, 8, 72, 96}));
    EXPECT_EQ(OpenCV::GetJpegDensity(m_folder / "missing.jpg"), Density());
}

TEST_F(Loader, TakesAnInitialFrameInPlaceOfDecoding)
{
    const FramePtr initial = NoiseFrame(PixFmt::Bgr, 5, 3);
    const FramePtr frame = Load("missing.jpg", nullptr, initial);
    EXPECT_TRUE(SameFrame(frame, initial));
    // The result has its own pixels, so a change to it does not reach the caller's initial frame.
    EXPECT_NE(frame->GetPlane().Data, initial->GetPlane().Data);
    // With no file to look at, the codec is PNG, whatever the name ends in.
    EXPECT_EQ(m_codec->GetCodecID(), Codec::CODEC_ID_PNG);

    // Twenty bytes are enough to tell a JPEG by its content but not to decode it. The codec must
    // follow the content and not the name, and take its size from the initial frame, 5 x 3, and
    // not from the 8 x 8 of the file. Argb is not among m_formats, so the frame also has to be
    // converted.
    Write("misnamed.png", ToText(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG)).substr(0, 20));
    EXPECT_TRUE(
        SameFrame(Load("misnamed.png", nullptr, NoiseFrame(PixFmt::Argb, 5, 3)), NoiseFrame(PixFmt::Bgra, 5, 3)));
    EXPECT_EQ(m_codec->GetCodecID(), Codec::CODEC_ID_MJPEG);
    EXPECT_EQ(std::pair(m_codec->GetWidth(), m_codec->GetHeight()), std::pair(5U, 3U));
}

TEST_F(Loader, NamesTheFileAndTheCause)
{
    const std::string jpeg = ToText(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG));
    const auto jpegOfSize = [&](const std::string& size) {
        // The frame header starts with its marker, a length of two bytes and one for the
        // precision. Height and width follow at 5, two bytes each.
        return std::string(jpeg).replace(jpeg.find("\xFF\xC0") + 5, 4, size);
    };
    // The text "u0" is the bytes 75 30, which is 30000, once for the width and once for the
    // height.
    const std::string pngOf30000Squared =
        "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0u0\0\0u0\x08\x02\0\0\0\xE9\x45\x6F\xED\0\0\0\0IDAT"s;
    // A directory entry is three words. In the first, 0x40100 is type 4, a number of 32 bits, and
    // tag 0x100, the width. The count of 1 and the value 30000 follow. The last 0 says that no
    // other directory comes.
    const std::string tiffOf30000Squared =
        "II*\0\x08\0\0\0\4\0"s + LittleEndian({0x40100, 1, 30000, 0x40101, 1, 30000, 0x40111, 1, 8, 0x40117, 1, 9, 0});
    // The picture is a mere 16 x 16, but a single tile claims 65536 squared, so the limit has to
    // hold for tiles too.
    const std::string tiffOfTiles65536Squared =
        "II*\0\x08\0\0\0\6\0"s + LittleEndian({0x40100, 1, 16, 0x40101, 1, 16, 0x40142, 1, 65536, 0x40143, 1, 65536,
                                               0x40144, 1, 8, 0x40145, 1, 9, 0});
    // The eight bytes of data start at 98: 8 for the file header, 2 for the number of entries, 7 *
    // 12 for the entries and 4 for the final word.
    const std::string faxOf30000Squared =
        "II*\0\x08\0\0\0\7\0"s + LittleEndian({0x40100, 1, 30000, 0x40101, 1, 30000, 0x30102, 1, 1, 0x30103, 1, 4,
                                               0x30106, 1, 0,     0x40111, 1, 98,    0x40117, 1, 8, 0}) +
        std::string(8, '\0');
    // The strip is said to start at 8000, far behind the end of this file of 98 bytes, so its
    // claimed length of 1000 counts for nothing.
    const std::string jpegTiffOf30000Squared =
        "II*\0\x08\0\0\0\7\0"s + LittleEndian({0x40100, 1, 30000, 0x40101, 1, 30000, 0x30102, 1, 8,    0x30103, 1, 7,
                                               0x30106, 1, 1,     0x40111, 1, 8000,  0x40117, 1, 1000, 0});
    Run("convert -size 64x64 xc:gray50 flat.jpg && jpegtran -arithmetic flat.jpg >arithmetic.jpg");
    const std::string arithmetic = Read("arithmetic.jpg");
    const std::size_t scan = arithmetic.find("\xFF\xDA");
    // Keeps everything up to the end of the scan's header and none of the coded data after it. FF
    // C9 marks the frame header of an arithmetic-coded picture, whose size is set to 30000
    // squared.
    const std::string arithmeticHeaderOf30000Squared =
        std::string(arithmetic.substr(0, scan + 2 + ReadBigEndian16(arithmetic, scan + 2)))
            .replace(arithmetic.find("\xFF\xC9") + 5, 4, "\x75\x30\x75\x30"s);
    // Metadata or padding before the picture's data, of more than it would take, must not change the answer.
    std::string comments;
    // A segment's length counts its own two bytes, so FFFF leaves room for 65533 of text. Four
    // such comments come to 262148 bytes.
    for (int i = 0; i < 4; ++i)
        comments += "\xFF\xFE\xFF\xFF"s + std::string(65533, 'p');
    const std::string jpegPaddedOf8192Squared = jpegOfSize("\x20\0\x20\0"s).insert(2, comments);
    // The padding chunk holds 0x40000 bytes, which is 1 << 18. Its type begins with a small
    // letter, by which PNG marks a chunk that a reader may skip.
    const std::string pngPaddedOf8192Squared =
        "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x20\0\0\0\x20\0\x08\x02\0\0\0\xFD\xC8\x5D\x0E"s + "\0\x04\0\0paDd"s +
        std::string(1 << 18, 'p') + "\0\0\0\0\0\0\0\0IDAT"s;
    // After the signature byte 2F come width - 1 and height - 1 in 14 bits each, lowest bits
    // first. The bytes 63 C0 18 00 are 0x18C063, whose lowest 14 bits are 99 and the next 14 also
    // 99. The sizes in the headers promise about 5000 bytes that the file does not have.
    const std::string webpOf100Squared =
        "RIFF"s + LittleEndian({5000}) + "WEBPVP8L" + LittleEndian({4988}) + "\x2F\x63\xC0\x18\0\0\0\0"s;

    // Two limits are told apart. 40000 squared, 1.6 billion pixels, is too much for any file,
    // while 30000 squared, 0.9 billion, passes that limit and is refused only because the file is
    // so short. The bitmap's height of INT32_MIN has no positive counterpart in 32 bits, so a
    // reader must widen it before changing its sign.
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty"},
        {"Dear diary", "known format"},
        {"P5 0 4 255 ", "0 x 4"},
        {"P5 40000 40000 255 ", "more than can be opened"},
        {jpegOfSize("\xF0\0\xF0\0"s), "more than can be opened"},
        {MakeBmp(INT32_MAX, INT32_MIN, 32, 0, "", ""), "more than can be opened"},
        {"P5 30000 30000 255 ", "more than the file can hold"},
        {jpegOfSize("\x70\0\x70\0"s), "more than the file can hold"},
        {pngOf30000Squared, "more than the file can hold"},
        {jpegPaddedOf8192Squared, "more than the file can hold"},
        {pngPaddedOf8192Squared, "more than the file can hold"},
        {tiffOf30000Squared, "more than the file can hold"},
        {faxOf30000Squared, "more than the file can hold"},
        {jpegTiffOf30000Squared, "more than the file can hold"},
        {arithmeticHeaderOf30000Squared, "the JPEG file is damaged: it ends before its picture data"},
        {tiffOfTiles65536Squared, "65536 x 65536 pixels, more than can be opened"},
        {webpOf100Squared, "100 x 100 pixels, more than the file can hold"},
        {MakeBmp(30000, 30000, 8, 1, "", "\0\1"s), "more than the file can hold"},
    };
    for (const auto& [content, cause] : cases) {
        // The name is the same for all formats, so the loader has to go by the content.
        Write("bad.jpg", content);
        EXPECT_THAT(LoadError("bad.jpg"), testing::AllOf(HasSubstr("bad.jpg"), HasSubstr(cause)));
    }
    EXPECT_EQ(LoadError("missing.jpg"),
              "Cannot open " + (m_folder / "missing.jpg").utf8string() + ": No such file or directory");
    // The folder itself, which can be named like a file but not read as one.
    EXPECT_NE(LoadError("."), "");
    // The codec is set only by a load that succeeds, and none has in this test.
    EXPECT_EQ(m_codec, nullptr);
}

TEST_F(Loader, OpensPicturesThatTheirCodingHoldsInAFewBytes)
{
    // A blank A4 page at 600 dpi in one strip of G4, where a row that repeats the one above takes one bit, and a flat
    // arithmetic-coded picture, whose coder takes less than a bit for a block.
    Run("convert -size 4960x7016 xc:white -monochrome -compress Group4 -define tiff:rows-per-strip=7016 page.tif");
    Run("convert -size 4000x4000 xc:gray50 flat.jpg && jpegtran -arithmetic flat.jpg >arithmetic.jpg");
    // At one bit for each of the 7016 rows the page takes about 877 bytes, yet it holds 34.8
    // million pixels. The check that refuses pictures larger than their file can hold must let
    // this one pass.
    EXPECT_LT(Read("page.tif").size(), 2000U);
    EXPECT_LT(Read("arithmetic.jpg").size(), 1000U);
    for (const auto& [name, size, grey] : {std::tuple("page.tif", Conf::FrameInfo{4960, 7016}, 255),
                                           std::tuple("arithmetic.jpg", Conf::FrameInfo{4000, 4000}, 128)}) {
        const FramePtr frame = Load(name);
        EXPECT_EQ(frame->GetFrameInfo(), size) << name;
        // The first pixel is checked against the grey, and then the whole frame against a frame
        // filled with that pixel, so a single stray pixel fails the test.
        const Color first = frame->GetPixel(0, 0);
        EXPECT_NEAR(first.Red, grey, 1) << name;
        EXPECT_TRUE(SameFrame(frame, DataVideoFF::Create(frame->GetPixelFormat(), size, first))) << name;
    }
}

TEST_F(Loader, OpensATiffInLittleMoreThanItsFrame)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizers keep memory that has been freed";
#endif
    // One strip each: deflated colours, a fax and a palette, which libtiff's general reader would want whole.
    const char* variants[] = {"-compress Zip", "-monochrome -compress Group4", "-colors 4 -type Palette -compress LZW"};
    for (const std::string options : variants) {
        Run("convert -size 4096x4096 gradient:red-blue " + options + " -define tiff:rows-per-strip=4096 a.tif");
        // Discards the peak of the work so far, so that the next call gives the level from which
        // the load starts.
        PeakMemorySinceLastAsked();
        const std::uint64_t before = PeakMemorySinceLastAsked();
        // The frame is released at the end of this statement, but the peak still includes it. In
        // Bgr it has 4096 * 4096 * 3 bytes, 48 MiB, so the limit leaves the decoder 12 MiB beside
        // it.
        const std::uint64_t frame = Load("a.tif")->GetDataSize();
        EXPECT_LT(PeakMemorySinceLastAsked() - before, frame * 5 / 4) << options;
    }
}

TEST_F(Loader, OpensADamagedJpegAsFarAsItCanBeReadWithAWarningThatNamesTheDamage)
{
    WritePam("source.pam", Gradient(64, 64));
    WritePam("noise.pam", NoiseFrame(PixFmt::Rgb, 512, 16)); // A first row of blocks that is costly beside the rest.
    Run("for p in source noise; do convert $p.pam -quality 95 $p-baseline.jpg;"
        " convert $p.pam -interlace Plane $p-progressive.jpg; done");
    for (const auto& [kind, damage] : {std::pair("baseline.jpg", "Corrupt JPEG data: premature end of data segment"),
                                       std::pair("progressive.jpg", "Premature end of JPEG file")}) {
        SCOPED_TRACE(kind);
        const std::string name = "source-"s + kind;
        const std::string whole = Read(name);
        // Loses the last quarter of the file and with it the end marker.
        Write("cut.jpg", whole.substr(0, whole.size() * 3 / 4));
        FramePtr frame;
        EXPECT_THAT(
            LoadWarnings("cut.jpg", &frame),
            testing::AllOf(HasSubstr("cut.jpg"), HasSubstr("the JPEG file is damaged: " + std::string(damage))));
        ASSERT_NE(frame, nullptr);
        // Only the top 16 rows are compared. The tolerance is for the progressive file, which
        // gives the whole picture coarsely first and refines it in the later scans that are cut
        // off here.
        EXPECT_TRUE(SameColors(frame->View({0, 64, 0, 16}), Load(name)->View({0, 64, 0, 16}), 8));

        // Damaged bytes where the first segment belongs cost no pixel.
        Write("start.jpg", std::string(whole).insert(2, "\x12\x34"));
        EXPECT_THAT(LoadWarnings("start.jpg", &frame), HasSubstr("extraneous bytes"));
        EXPECT_TRUE(SameFrame(frame, Load(name)));

        // Not even the first row of blocks, in more bytes than the header alone could claim: nothing to show.
        const std::string noise = Read("noise-"s + kind);
        const std::size_t scan = noise.find("\xFF\xDA");
        // Keeps the file up to the end of the first scan's header and 60 bytes of coded data.
        Write("empty.jpg", noise.substr(0, scan + 2 + ReadBigEndian16(noise, scan + 2) + 60));
        EXPECT_THAT(LoadError("empty.jpg"), HasSubstr("the JPEG file is damaged: "));
    }
}

TEST_F(Loader, TheDecodersWordsSayThatTheFileIsDamagedAndItsFormat)
{
    WritePam("source.pam", NoiseFrame(PixFmt::Rgb, 40, 30));
    Run("convert source.pam a.png && convert source.pam -compress LZW a.tif");
    const std::string png = Read("a.png");
    const std::string tiff = Read("a.tif");
    // Each file keeps enough of its start to be recognised, so the message can name the format. In
    // the PNG the type of the first data chunk becomes A, 0, 1 and 86, and the bytes that are not
    // letters are to appear as hex in brackets. The TIFF keeps its header of 8 bytes and loses the
    // 64 after it.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(png).replace(png.find("IDAT"), 4, "A\0\1\x86"s),
         "the PNG file is damaged: A[00][01][86]: invalid chunk type"},
        {std::string(tiff).replace(8, 64, std::string(64, '\xFF')), "the TIFF file is damaged: "},
        {"\xFF\xD8 is not followed by a marker", "the JPEG file is damaged: "},
    };
    for (const auto& [content, cause] : cases) {
        Write("bad", content);
        EXPECT_THAT(LoadError("bad"), HasSubstr(cause));
    }
}

/// Small files of every decoder's main paths, some with metadata.
class DamagedFile : public ImageFiles, public testing::WithParamInterface<const char*>
{
protected:
    std::string MakeFile()
    {
        // 18 x 17 is just over one block or tile of 16 in both directions, so the files have
        // cut-off edges and yet stay small enough to be tried byte by byte.
        WritePam("source.pam", NoiseFrame(PixFmt::Rgb, 18, 17));
        // The parameter ends with the output's name, a.jpg for instance. Renaming it to `file`
        // takes the extension away, so only the content tells the format.
        Run("convert source.pam -density 72 "s + GetParam() + " && mv a.* file");
        if (std::string_view(GetParam()).starts_with("-comment"))
            Run("exiftool -Orientation#=6 -Artist=Ann -GPSLatitude=1 -XMP:Rating=3 -IPTC:City=Oslo file");
        return Read("file");
    }
};

TEST_P(DamagedFile, CutOffIsRefusedOrNamedDamagedUnlessEveryPixelIsThere)
{
    const std::string file = MakeFile();
    const FramePtr whole = Load("file");
    // Only a JPEG picture is shown in part, and then with a warning.
    const bool jpeg = std::string_view(GetParam()).ends_with(".jpg");
    for (std::size_t size = 0; size < file.size(); ++size) {
        Write("cut", file.substr(0, size));
        // A refusal is a good answer at any length. What follows concerns the cuts that still
        // load.
        if (!LoadError("cut").empty())
            continue;
        FramePtr frame;
        const std::string warnings = LoadWarnings("cut", &frame);
        // A JPEG may come in part if the warning says so. A cut that loads without a warning, or
        // in another format, must give the whole picture, as when only bytes behind the last pixel
        // are gone. ASSERT ends the test at the first bad length.
        if (jpeg && !warnings.empty())
            ASSERT_THAT(warnings, HasSubstr("the JPEG file is damaged: ")) << "cut to " << size << " bytes";
        else
            ASSERT_TRUE(SameFrame(frame, whole)) << "cut to " << size << " bytes";
    }
}

TEST_P(DamagedFile, AnyChangedByteGivesAPictureOrTheLoadersExceptionAndPrintsNothing)
{
    const std::string file = MakeFile();
    const Ptr<IBlob> target = Encode(Gradient(2, 2), Codec::CODEC_ID_MJPEG);
    // Held over the whole loop, so that whatever a decoder library prints on its own is caught
    // too.
    testing::internal::CaptureStderr();
    for (std::size_t at = 0; at < file.size(); ++at) {
        // One flip changes the lowest bit and the other all eight: a length of 10 hex becomes 11
        // or EF, slightly wrong or far off.
        for (const int flip : {0x01, 0xFF}) {
            std::string changed = file;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            Write("changed", changed);
            // LoadError takes in the loader's exception, so only one of another type fails here.
            // Reading the metadata and embedding it in a sound JPEG must not throw at all.
            EXPECT_NO_THROW(LoadError("changed")) << "byte " << at;
            EXPECT_NO_THROW(LoadMetadata("changed")->Embed(target, nullptr)) << "byte " << at;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each value is the end of a `convert` command and must write a file named a.something. The tests
// also look at the text itself: values that begin with -comment get metadata, and those that end
// in .jpg may load in part.
INSTANTIATE_TEST_SUITE_P(
    Loader, DamagedFile,
    testing::Values("-comment hello a.jpg", "-interlace Plane a.jpg", "-comment hello a.png",
                    "-interlace PNG -colors 9 a.png", "-compress LZW a.tif",
                    "-compress LZW -define tiff:predictor=2 -define tiff:rows-per-strip=5 a.tif",
                    "-compress Zip -define tiff:predictor=2 -define tiff:tile-geometry=16x16 a.tif",
                    "-colors 4 -type Palette -define tiff:tile-geometry=16x16 a.tif",
                    "-define bmp:subtype=RGB565 a.bmp", "-colors 20 -compress RLE BMP3:a.bmp", "a.pgm", "a.webp"));

} // namespace
} // namespace Dravik::Test
