/*
 * Exercises what happens to an image's header and tags when it is opened: the resolution is read
 * from or written to raw file bytes, settled between tags, header and default, and pixels are made
 * square. The fixture holds the metadata and the step that the checks read and change, and its two
 * helpers set and read tags. Compression tags and plain resizing are covered as well. Most headers
 * are built byte by byte, so a case can damage exactly one field.
 */
#include "Fixtures.h"
#include "support/Files.h"

#include "Helpers/FormatHelper.h"
#include "Helpers/ImageChecks.h"
#include "Helpers/SavedResolution.h"

namespace Dravik::Lumetra::Helpers {
namespace {

using namespace Test;
using namespace std::string_literals;
using Codec = Conf::IFormatCodecVideo;
using Metadata = Proc::IImageMetadata;
using Resolution = FormatHelper::Resolution;

/// The headers of a bitmap of 72 by 300 dpi.
std::string BitmapHeaders()
{
    // A 14 byte file header followed by an info header that states its own size, 40, at offset 14.
    std::string bytes = "BM" + std::string(52, '\0');
    bytes[14] = 40;
    // Two little-endian densities per metre: 0x0B13 is 2835, about 72 dpi, and 0x2E23 is 11811,
    // about 300. The s suffix matters, since a plain literal would end at its first zero byte.
    return bytes.replace(38, 8, "\x13\x0B\0\0\x23\x2E\0\0"s);
}

std::string WithResolution(const char* codecId, const std::string& bytes)
{
    const Ptr<IBlob> blob = CreateBlob({bytes.begin(), bytes.end()});
    CreateFormatHelperFromBlob(codecId, blob)->SetResolution({72, 300});
    // The helper writes into the blob itself, so the blob is read again after the call.
    return {blob->GetBytes().begin(), blob->GetBytes().end()};
}

TEST(FormatHelper, ReadsBitmapHeadersAndFallsBackForAnythingElse)
{
    const Resolution none{96, 1};
    // After the two good headers, each case breaks one thing: a zero density, an info header of
    // size 12, a wrong signature, a cut at byte 44 inside the second density, and an array header
    // with nothing behind it.
    const std::pair<std::string, Resolution> cases[] = {
        {BitmapHeaders(), {72, 300}},
        {"BA" + std::string(12, '\0') + BitmapHeaders(), {72, 300}},
        {BitmapHeaders().replace(38, 2, 2, '\0'), none},
        {BitmapHeaders().replace(14, 1, 1, 12), none},
        {BitmapHeaders().replace(0, 2, "XX"), none},
        {BitmapHeaders().substr(0, 44), none},
        {"BA", none},
    };
    const TempDir folder;
    for (const auto& [bytes, expected] : cases) {
        WriteText(folder / "image", bytes);
        EXPECT_EQ(CreateFormatHelperFromFile(Codec::CODEC_ID_BMP, folder / "image")->GetResolution(), expected);
    }
    // A file that cannot be read gets the fallback too, not an exception.
    EXPECT_EQ(CreateFormatHelperFromFile(Codec::CODEC_ID_BMP, folder / "missing")->GetResolution(), none);
}

TEST(FormatHelper, WritesOnlyWhereAHeaderHasRoom)
{
    const std::string blank = BitmapHeaders().replace(38, 8, 8, '\0');
    EXPECT_EQ(WithResolution(Codec::CODEC_ID_BMP, blank), BitmapHeaders());
    // Even 46 bytes, which just contain both densities, are left alone because the info header is
    // incomplete.
    for (const std::size_t size : {1U, 10U, 46U})
        EXPECT_EQ(WithResolution(Codec::CODEC_ID_BMP, blank.substr(0, size)), blank.substr(0, size));

    // The extra FF before E0 is a fill byte, which JPEG allows ahead of a marker, so the search
    // has to step over it.
    const std::string jfif = "\xFF\xD8\xFF\xFF\xE0\0\x10JFIF\0\1\1"s;
    // The same payload under marker E1 is not a JFIF segment and must stay untouched.
    const std::string exif = "\xFF\xD8\xFF\xE1\0\x10JFIF\0\1\1uxxyy"s;
    EXPECT_EQ(WithResolution(Codec::CODEC_ID_MJPEG, jfif + "uxxyy"), jfif + "\1\0\x48\x01\x2C"s); // Per inch
    EXPECT_EQ(WithResolution(Codec::CODEC_ID_MJPEG, exif), exif);
    // One byte short of the second density: the write is refused instead of running past the end.
    EXPECT_THROW(WithResolution(Codec::CODEC_ID_MJPEG, jfif + "uxxy"), std::runtime_error);
}

class ImageChecksTest : public testing::Test
{
protected:
    // Starts from a file that does not exist, so the metadata holds no tags.
    void SetUp() override { settings.CreateMetadata(folder / "none", nullptr); }

    void SetTag(const char* tag, const std::string& text)
    {
        // An empty text leaves the tag absent, which is how the tables below express a missing
        // tag.
        if (!text.empty())
            settings.GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, tag, text);
    }

    std::string Tag(const char* tag, const char* kind = Metadata::EXIF, const char* block = Metadata::BLOCK_IMAGE) const
    {
        // Gives an empty string for an absent tag, so absent and empty look the same to a test.
        const auto value = settings.GetMetadata()->GetValue(kind, block, tag).FindChild(Metadata::TEXT_VALUE);
        return value ? value->GetString() : "";
    }

    TempDir folder;
    MetadataSettings settings;
    SettingsCore step;
};

TEST_F(ImageChecksTest, TheResolutionComesFromTheTagsElseTheHeaderElseTheDefault)
{
    // The larger density wins: 144/2 is 72 and loses to 150. Unit 3 is per centimetre, so 100
    // becomes 254, while 10 becomes 25.4, which is rejected for the default of 96. A zero
    // denominator is read as 1. Without tags the bitmap header's 300 counts, but under the PNG
    // codec the same file yields the default.
    const struct
    {
        const char *X, *Y, *Unit, *CodecId;
        double Dpi;
        const char* Assumed;
    } cases[] = {
        {"144/2", "150/1", "2", Codec::CODEC_ID_BMP, 150, "false"},
        {"72/0", "72/0", "", Codec::CODEC_ID_BMP, 72, "false"},
        {"100/1", "100/1", "3", Codec::CODEC_ID_BMP, 254, "false"},
        {"10/1", "10/1", "3", Codec::CODEC_ID_BMP, 96, "true"},
        // A density that is no whole number is read in its unit: a PNG file's pHYs comes per metre over 100.
        {"11811/100", "11811/100", "3", Codec::CODEC_ID_PNG, 118.11 * 2.54, "false"},
        {"599/2", "599/2", "2", Codec::CODEC_ID_MJPEG, 299.5, "false"},
        {"144/5", "144/5", "", Codec::CODEC_ID_BMP, 28.8, "false"},
        {"", "", "", Codec::CODEC_ID_BMP, 300, "false"},
        {"", "", "3", Codec::CODEC_ID_PNG, 96, "true"},
    };
    WriteText(folder / "image", BitmapHeaders());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.X);
        // Renews the metadata, or tags of the last case would survive where this one has none. The
        // step is not renewed, so each check must replace the resolution that it holds.
        SetUp();
        SetTag(Metadata::TAG_XRESOLUTION, test.X);
        SetTag(Metadata::TAG_YRESOLUTION, test.Y);
        SetTag(Metadata::TAG_RESOLUTION_UOM, test.Unit);
        CheckResolution(step, folder / "image", test.CodecId, settings.GetMetadata());

        EXPECT_DOUBLE_EQ(step.SettingsPassThrough().GetResolution(), test.Dpi);
        // The tags stay as the file stated them; notes tell a save what the step got and whether it was assumed.
        EXPECT_EQ(Tag(Metadata::TAG_XRESOLUTION), test.X);
        EXPECT_EQ(Tag(Metadata::TAG_RESOLUTION_UOM), test.Unit);
        EXPECT_EQ(Tag(kOpenedResolution, Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO), Core::ToString(test.Dpi));
        EXPECT_EQ(Tag(kOpenedResolutionAssumed, Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO), test.Assumed);
    }
}

TEST_F(ImageChecksTest, PixelsAreMadeSquare)
{
    const auto squared = [&](const Conf::FrameInfo& info) {
        // The frame is both the input and the place for the result, so the size returned is the
        // new one if it was stretched.
        Proc::FramePtr frame = Proc::DataVideoFF::Create(PixFmt::Rgb, info, {});
        CheckAspect(frame, step, frame, settings.GetMetadata());
        return frame->GetFrameInfo();
    };
    // An aspect with a zero in it is ignored and kept as it was.
    EXPECT_EQ(squared({100, 100, 0, 96}), (Conf::FrameInfo{100, 100, 0, 96}));
    EXPECT_TRUE(step.SettingsPassThrough().IsEmpty());
    // A ratio of 2 to 1 doubles the width. Multiplying 100 by such terms exceeds 32 bits, so the
    // arithmetic has to be wider.
    EXPECT_EQ(squared({100, 10, 2'000'000'000, 1'000'000'000}), (Conf::FrameInfo{200, 10}));
    // This would stretch 1000 rows to more than 65 million.
    EXPECT_THROW(squared({1000, 1000, 1, 65535}), LumetraException);

    // An aspect alone states no resolution: none is made up from its numbers.
    EXPECT_EQ(squared({100, 100, 72, 96}), (Conf::FrameInfo{100, 133}));
    EXPECT_TRUE(step.SettingsPassThrough().IsEmpty());
    EXPECT_EQ(Tag(Metadata::TAG_XRESOLUTION), "");

    // The tags become square at the denser density, as written and in their unit; the step keeps what the resolution
    // check gave it, which is that one already.
    const std::tuple<const char*, const char*, Conf::FrameInfo, Conf::FrameInfo, const char*> stated[] = {
        {"1/1", "2/1", {64, 48, 2, 1}, {128, 48}, "2/1"},
        {"3/1", "2/1", {64, 48, 2, 3}, {64, 72}, "3/1"},
    };
    // With 1 by 2 dots and an aspect of 2 to 1, the width doubles to 128 and X rises to 2/1. In
    // the second row the height grows from 48 to 72 and Y rises to 3/1.
    for (const auto& [x, y, aspect, square, denser] : stated) {
        SetTag(Metadata::TAG_XRESOLUTION, x);
        SetTag(Metadata::TAG_YRESOLUTION, y);
        SetTag(Metadata::TAG_RESOLUTION_UOM, "3");
        EXPECT_EQ(squared(aspect), square) << x << " by " << y;
        EXPECT_EQ(Tag(Metadata::TAG_XRESOLUTION), denser);
        EXPECT_EQ(Tag(Metadata::TAG_YRESOLUTION), denser);
        EXPECT_EQ(Tag(Metadata::TAG_RESOLUTION_UOM), "3");
        EXPECT_TRUE(step.SettingsPassThrough().IsEmpty());
    }
}

TEST_F(ImageChecksTest, AKnownTiffCompressionIsNoted)
{
    // Neither a missing tag nor 7 leaves a note. This comes before the known value, since notes
    // stay in the settings.
    CheckCompression(settings);
    SetTag(Metadata::TAG_COMPRESSION, "7");
    CheckCompression(settings);
    EXPECT_TRUE(settings.GetOriginalFormatSettings().empty());

    SetTag(Metadata::TAG_COMPRESSION, "32773");
    CheckCompression(settings);
    const auto& noted = dynamic_cast<const Tavrin::CompressionSettings&>(*settings.GetOriginalFormatSettings().at(0));
    EXPECT_EQ(noted.GetCompressionAlgorithm(), Tavrin::Settings::SaveOptions::Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS);
}

// The tag only informs the next save, and a photograph with an odd one must still open.
TEST_F(ImageChecksTest, ACompressionThatIsNoKnownNumberChangesNothing)
{
    // A JPEG whose only EXIF field is the Compression tag, of the type and value that the file gives it.
    const auto jpegWithCompression = [](char type, char count, const std::string& value) {
        // A directory entry of 12 bytes: tag, type, count and value. A value of four bytes fits in
        // the entry itself, so no offset is needed. The explicit lengths keep the zero bytes.
        const std::string entry = std::string("\x03\x01", 2) + type + '\0' + count + std::string(3, '\0') + value;
        const std::string tiff = std::string("II*\0\x08\0\0\0\x01\0", 10) + entry + std::string(4, '\0');
        const std::string app1 = std::string("Exif\0\0", 6) + tiff;
        // The length counts its own two bytes: 6 + 26 + 2 = 34. That fits the low byte, and the
        // high one is the zero that ends the literal below.
        const auto length = static_cast<char>(app1.size() + 2);
        return std::string("\xFF\xD8\xFF\xE1\0", 5) + length + app1 + "\xFF\xD9";
    };
    constexpr char kAscii = 2;
    constexpr char kLong = 4;
    const std::pair<std::string, std::string> files[] = {
        {jpegWithCompression(kAscii, 4, std::string("abc\0", 4)), "abc"},
        {jpegWithCompression(kLong, 1, "\xFF\xFF\xFF\xFF"), "4294967295"},
    };
    for (const auto& [content, text] : files) {
        SCOPED_TRACE(text);
        WriteText(folder / "odd.jpg", content);
        settings.CreateMetadata(folder / "odd.jpg", nullptr);
        // Makes sure that the odd value was really read; with no tag at all the check below would
        // pass for the wrong reason.
        ASSERT_EQ(Tag(Metadata::TAG_COMPRESSION), text);
        EXPECT_NO_THROW(CheckCompression(settings));
        EXPECT_TRUE(settings.GetOriginalFormatSettings().empty());
    }
}

TEST(CheckImageSize, GivesExactlyTheSidesThatAreAskedFor)
{
    const Proc::FramePtr picture = NoiseFrame(PixFmt::Rgb, 40, 20);
    Proc::FramePtr holder;
    // Sides of zero or less ask for nothing. If neither is asked for, no frame is made and the
    // holder stays null.
    CheckImageSize(holder, picture, 0, -1);
    EXPECT_EQ(holder, nullptr);
    CheckImageSize(holder, picture, 10, 0);
    // A side that is not asked for keeps its length, 20, so the proportions are not preserved.
    EXPECT_EQ(holder->GetFrameInfo(), (Conf::FrameInfo{10, 20}));
    CheckImageSize(holder, picture, 30, 70);
    EXPECT_EQ(holder->GetFrameInfo(), (Conf::FrameInfo{30, 70}));
}

} // namespace
} // namespace Dravik::Lumetra::Helpers
