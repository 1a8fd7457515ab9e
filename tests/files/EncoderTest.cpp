/*
 * Encodes frames through the codec factory and the IO effect, then checks the files with the
 * library's own loader and with independent readers: ImageMagick, libvips, exiftool and zlib. Most
 * tests encode a synthetic frame, write it into the fixture's folder and compare what comes back
 * with the frame, exactly for lossless formats and within a tolerance for JPEG. The last two tests
 * need no picture and cover the format settings and the table of extensions.
 */
#include "ImageFiles.h"
#include "support/Serialization.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/EffectVideoIO.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <zlib.h>

namespace Dravik::Test {
namespace {

using namespace Proc;
using namespace Tavrin;
using namespace Tavrin::Settings::SaveOptions::Tiff;

using Encoder = ImageFiles;

// Shifts the value up and adds a byte four times: 00 00 01 2C gives 0, 0, 1 and then 1 * 256 + 44
// = 300. The cast keeps bytes above 7F from turning negative. The index is not checked, so four
// bytes must remain from `at`.
std::size_t ReadBigEndian32(const std::string& bytes, std::size_t at)
{
    std::size_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

TEST_F(Encoder, LosslessFormatsGiveBackEveryPixel)
{
    for (const std::string codecId : {Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF, Codec::CODEC_ID_BMP}) {
        for (const PixFmtDescription& format : PixFmtDescription::All()) {
            SCOPED_TRACE(codecId + " from format " + std::to_string(static_cast<int>(format.Format)));
            // The view is a 13 x 41 part of a 40 x 45 frame, so its rows need not follow each
            // other directly in memory. An encoder that takes the pixels for one packed block
            // fails here.
            const FramePtr view = NoiseFrame(format.Format, 40, 45)->View(CropInfo::Whole({13, 41}));
            Write("file", Encode(view, codecId));
            const FramePtr loaded = Load("file");
            EXPECT_TRUE(SameColors(loaded, view));
            EXPECT_EQ(loaded->HasAlpha(), format.HasAlpha());
            EXPECT_EQ(m_codec->GetCodecID(), codecId);
            // ImageMagick is asked as well, since an error that encoder and loader share would
            // cancel out in the round trip above.
            EXPECT_TRUE(SameColors(Reference("file"), view));
        }
    }
    const FramePtr mask = NoiseFrame(PixFmt::Gray, 13, 7);
    Write("mask", Encode(mask, Codec::CODEC_ID_PGM));
    // PGM holds grey only. With Gray as the sole format the loader gives back the mask's own
    // layout, which the stricter frame comparison needs.
    m_formats = {PixFmt::Gray};
    EXPECT_TRUE(SameFrame(Load("mask"), mask));
    EXPECT_TRUE(SameColors(Reference("mask"), mask));
}

TEST_F(Encoder, TiffAndPngReadAsImageMagickAndVipsReadThem)
{
    // Noise wide enough that LZW's table fills within a strip, flat rows where its strings repeat themselves, several
    // strips and bands of PNG rows, and the last of them short; then a picture of several groups of them.
    const auto picture = [](PixFmt format, std::uint32_t width, std::uint32_t height) {
        const FramePtr frame = NoiseFrame(format, width, height);
        // Nine flat rows from half the height on, rows 70 to 78 of 141. Their alpha of 0 gives the
        // clearing runs pixels to clear in the formats that have alpha.
        frame->Fill(Color(10, 200, 30, 0), {0, width, height / 2, height / 2 + 9});
        return frame;
    };
    const std::pair<std::string, std::string> codings[] = {
        {Codec::CODEC_ID_PNG, ""},
        {Codec::CODEC_ID_TIFF, VAL_COMPRESSION_ALGORITHM_LZW},
        {Codec::CODEC_ID_TIFF, VAL_COMPRESSION_ALGORITHM_DEFLATE},
        {Codec::CODEC_ID_TIFF, VAL_COMPRESSION_ALGORITHM_RAW},
        {Codec::CODEC_ID_TIFF, VAL_COMPRESSION_ALGORITHM_PACKBITS},
    };
    for (const auto& [codecId, compression] : codings) {
        for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgr, PixFmt::Rgba, PixFmt::Bgra, PixFmt::Gray}) {
            for (const bool clear : {false, true}) {
                SCOPED_TRACE(codecId + " " + compression + " from format " + std::to_string(static_cast<int>(format)) +
                             (clear ? ", clearing" : ""));
                const FramePtr frame = picture(format, 301, 141);
                Write("file", Encode(frame, codecId,
                                     {{Codec::TAG_COMPRESSION, compression},
                                      {Codec::TAG_CLEAR_TRANSPARENT, clear ? "true" : "false"}}));
                // The expected picture is worked out pixel by pixel here, not by the library. With
                // clearing on, (10, 200, 30, 0) becomes (255, 255, 255, 0): the colour turns white
                // and the alpha stays 0. Pixels with any other alpha must come through unchanged.
                const FramePtr expected = MakeFrame(format, 301, 141, [&](std::uint32_t x, std::uint32_t y) {
                    const Color color = frame->GetPixel(x, y);
                    return clear && color.Alpha == 0 ? Color(255, 255, 255, 0) : color;
                });
                EXPECT_TRUE(SameColors(Reference("file"), expected));
                if (!clear) {
                    EXPECT_TRUE(SameColors(VipsReference("file"), expected));
                }
            }
        }
    }
    // About 36 MB of pixels, so only PNG and LZW are run at this size.
    const FramePtr large = picture(PixFmt::Rgba, 3001, 3000);
    for (const auto& [codecId, compression] : {codings[0], codings[1]}) {
        Write("large", Encode(large, codecId, {{Codec::TAG_COMPRESSION, compression}}));
        EXPECT_TRUE(SameColors(VipsReference("large"), large)) << codecId;
    }
}

TEST_F(Encoder, PngRowsPassAnInflateThatChecksTheirSum)
{
    // Readers may skip the stream's check, which the bands' checks make up. One band; bands that end where the picture
    // does; and bands of which the last is short.
    for (const std::uint32_t height : {1U, 128U, 141U}) {
        for (const PixFmt format : {PixFmt::Gray, PixFmt::Rgb, PixFmt::Bgra}) {
            SCOPED_TRACE(std::to_string(height) + " rows of format " + std::to_string(static_cast<int>(format)));
            const std::string file = ToText(Encode(NoiseFrame(format, 37, height), Codec::CODEC_ID_PNG));
            std::string stream;
            // Walks the PNG chunks after the 8 bytes of signature. A chunk is a length, a type,
            // the data and a checksum, hence 12 bytes besides its data: the header chunk at 8
            // holds 13 bytes, so the next one starts at 8 + 12 + 13 = 33. The loop's condition
            // keeps the length and type within the file.
            for (std::size_t at = 8; at + 8 <= file.size();) {
                const std::size_t size = ReadBigEndian32(file, at);
                // The picture is one zlib stream that may be spread over several IDAT chunks, so
                // their data must be joined before it is inflated.
                if (file.compare(at + 4, 4, "IDAT") == 0)
                    stream += file.substr(at + 8, size);
                at += 12 + size;
            }
            // Each row starts with a byte that names its filter: 37 Rgb pixels take 1 + 37 * 3 =
            // 112 bytes.
            const std::size_t rowBytes =
                1 + std::size_t{37} * static_cast<std::size_t>(PixFmtDescription::Find(format)->BytesPerPixel);
            // The spare byte gives a stream that unpacks to too much somewhere to go, so that
            // total_out shows the excess.
            std::string rows(rowBytes * height + 1, '\0');
            z_stream inflater{};
            ASSERT_EQ(inflateInit(&inflater), Z_OK);
            inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
            inflater.avail_in = static_cast<uInt>(stream.size());
            inflater.next_out = reinterpret_cast<Bytef*>(rows.data());
            inflater.avail_out = static_cast<uInt>(rows.size());
            // zlib returns Z_STREAM_END only after the Adler-32 sum at the end of the stream has
            // matched the rows.
            EXPECT_EQ(inflate(&inflater, Z_FINISH), Z_STREAM_END) << (inflater.msg ? inflater.msg : "");
            EXPECT_EQ(inflater.total_out, rowBytes * height);
            // Nothing may follow the stream within the IDAT data.
            EXPECT_EQ(inflater.avail_in, 0U);
            // The checks since inflateInit do not leave the test when they fail, so the inflater
            // is freed in any case.
            inflateEnd(&inflater);
        }
    }
}

TEST_F(Encoder, JpegStripsJoinIntoOneSoundFile)
{
    // The heights lie on both sides of a strip's end.
    for (const std::uint32_t height : {128U, 129U, 300U}) {
        for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgr, PixFmt::Bgrx, PixFmt::Xrgb, PixFmt::Gray}) {
            const FramePtr frame = RunEffect(SettingsColorspaceConverter(format, true), Gradient(50, height));
            Write("a.jpg", Encode(frame, Codec::CODEC_ID_MJPEG));
            // The option travels in front of the name. It makes `convert` exit with an error on a
            // mere warning, which Run then reports, so a flaw at a joint cannot pass as a picture
            // that still opens.
            EXPECT_TRUE(SameColors(Reference("-regard-warnings a.jpg"), frame, 5)) << height;
        }
    }
    // The file is the last of the loop, grey and 300 rows high. The start marker, the segment's
    // marker and its length take two bytes each, so the name stands at 6.
    EXPECT_EQ(Read("a.jpg").substr(6, 4), "JFIF");
    // No quality was passed to Encode, so this is the default.
    EXPECT_EQ(Run("identify -format %Q a.jpg"), "90");

    const FramePtr wide = Gradient(4100, 140); // Enough work for a thread per strip.
    Write("wide.jpg", Encode(wide, Codec::CODEC_ID_MJPEG));
    EXPECT_TRUE(SameColors(Load("wide.jpg"), wide, 5));

    // Missing strips are damage, even though the file ends properly, and the warning of opening it says so.
    const std::string file = Read("a.jpg");
    // FF D7 is the last of the eight restart markers, which are used in turn. Everything from its
    // first use on is dropped, and FF D9, the end marker, closes the file as it would a whole one.
    Write("a.jpg", file.substr(0, file.find("\xFF\xD7")) + "\xFF\xD9");
    EXPECT_THAT(LoadWarnings("a.jpg"), testing::HasSubstr("the JPEG file is damaged: Corrupt JPEG data"));
}

TEST_F(Encoder, FormatsWithoutAlphaLayThePictureOnWhite)
{
    const FramePtr frame = DataVideoFF::Create(PixFmt::Bgra, {8, 8}, Color(0, 0, 0, 51));
    for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PGM}) {
        Write("file", Encode(frame, codecId));
        // Alpha 51 of 255 is a fifth, so black over white leaves 255 * 4 / 5 = 204.
        EXPECT_EQ(Load("file")->GetPixel(3, 3), Color::Gray(204)) << codecId;
    }
    // The blending must work on a copy: the caller's frame keeps its colour and alpha.
    EXPECT_EQ(frame->GetPixel(3, 3), Color(0, 0, 0, 51));
}

TEST_F(Encoder, WritesResolutionAndCompression)
{
    const FramePtr frame = NoiseFrame(PixFmt::Bgra, 9, 9);
    Write("a.png", Encode(frame, Codec::CODEC_ID_PNG, {{Codec::TAG_DPI, "300"}}));
    // PNG counts pixels per metre, which is unit 1: 300 / 0.0254 is 11811 when rounded.
    EXPECT_EQ(Tags("a.png", "-PixelsPerUnitX -PixelsPerUnitY -PixelUnits"), "11811\n11811\n1\n");

    // Pairs the names of the settings with the numbers that TIFF's Compression tag uses for them.
    const std::map<std::string, std::string> compressions{{VAL_COMPRESSION_ALGORITHM_RAW, "1"},
                                                          {VAL_COMPRESSION_ALGORITHM_LZW, "5"},
                                                          {VAL_COMPRESSION_ALGORITHM_DEFLATE, "8"},
                                                          {VAL_COMPRESSION_ALGORITHM_PACKBITS, "32773"}};
    for (const auto& [name, number] : compressions) {
        Write("a.tif", Encode(frame, Codec::CODEC_ID_TIFF, {{Codec::TAG_DPI, "300"}, {Codec::TAG_COMPRESSION, name}}));
        // Unit 2 is the inch, so TIFF keeps the 300 as it is.
        EXPECT_EQ(Tags("a.tif", "-XResolution -YResolution -ResolutionUnit -Compression"),
                  "300\n300\n2\n" + number + "\n");
        EXPECT_TRUE(SameFrame(Load("a.tif"), frame)) << name;
    }
}

TEST_F(Encoder, RefusesWhatItCannotWrite)
{
    EXPECT_THROW(Encode(Gradient(2, 2), Codec::CODEC_ID_WEBP), Exception);
    EXPECT_THROW(Encode(Gradient(2, 2), ""), Exception);
    EXPECT_THROW(Encode(Gradient(2, 2), Codec::CODEC_ID_TIFF, {{Codec::TAG_COMPRESSION, "rar"}}), Exception);
    // A JPEG header has 16 bits for the height, at most 65535 rows.
    EXPECT_THROW(Encode(DataVideoFF::Create(PixFmt::Gray, {1, 70000}), Codec::CODEC_ID_MJPEG), Exception);
    EXPECT_THROW(Encode(nullptr, Codec::CODEC_ID_PNG), Exception);
}

TEST_F(Encoder, TheIoEffectEncodesAFilteredStreamAndLeavesItsSource)
{
    const Core::CoreManager& core = Core::CoreManager::Instance();
    const FramePtr source = Gradient(16, 16);
    const auto stream =
        core.GetFilterFactory()->CreateFilteredStream(StreamOneFrameVideo::Create(source), ImplNames::DEFAULT);
    // The order matters. Going to Gray first drops the colours, and going on to Bgr only changes
    // the layout, so the result is a Bgr frame whose pixels hold the source's luma.
    stream->AddEffectSettings(std::make_shared<SettingsColorspaceConverter>(PixFmt::Gray, true));
    stream->AddEffectSettings(std::make_shared<SettingsColorspaceConverter>(PixFmt::Bgr, true));
    // The stream has one frame, number 0. Reading past it gives null and must not spoil a later
    // seek back.
    stream->Seek(1);
    EXPECT_EQ(stream->Read(), nullptr);
    stream->Seek(0);
    FramePtr frame = stream->Read()->Copy(CopyMode::View);
    EXPECT_EQ(frame->GetPixelFormat(), PixFmt::Bgr);
    EXPECT_EQ(frame->GetPixel(0, 0), Color::Gray(source->GetPixel(0, 0).Luma()));

    SettingsEffectVideoIO settings;
    settings.SetFileExt("jpg");
    settings.SetQuality(40);
    const auto effect = boost::dynamic_pointer_cast<IEffectVideoIO>(
        core.GetEffectFactory()->CreateOneInputEffect(SettingsEffectVideoIO::CLASS_ID));
    effect->SetSettings(settings);
    effect->Process(frame);
    Write("a.jpg", effect->GetOutput());
    EXPECT_EQ(Run("identify -format '%m %Q' a.jpg"), "JPEG 40");
    EXPECT_TRUE(SameFrame(source, Gradient(16, 16)));

    // The format table lists WebP as read-only, so encoding must throw. The output of the JPEG run
    // before must be gone too, or a caller could take it for the new result.
    settings.SetCodecID(Codec::CODEC_ID_WEBP);
    effect->SetSettings(settings);
    EXPECT_THROW(effect->Process(frame), Exception);
    EXPECT_EQ(effect->GetOutput(), nullptr);
}

TEST(FormatSettings, ReplaceTheirOwnClassSurviveSavingAndReachTheCodec)
{
    const auto jpeg = JpegFormatSettings::Create();
    jpeg->SetQuality(55);
    const auto compression = CompressionSettings::Create();
    compression->SetCompressionAlgorithm(VAL_COMPRESSION_ALGORITHM_RAW);
    FormatSettingsList list{JpegFormatSettings::Create()};
    // The compression has no entry of its class yet and is appended, `jpeg` takes the place of the
    // default JPEG entry, and null is passed over. So the JPEG settings stay first although they
    // were set second.
    for (const auto& entry : FormatSettingsList{compression, jpeg, nullptr})
        IFormatSettings::SetFormatSetting(list, entry);
    ASSERT_EQ(list, (FormatSettingsList{jpeg, compression}));

    const Ptr<Codec> codec = Codec::Create();
    for (const auto& entry : list) {
        // Each entry is rebuilt from its class id and its saved form, and the copy is what gets
        // applied. A value lost in saving therefore shows up as a wrong codec property below.
        const Ptr<IFormatSettings> loaded = IFormatSettings::CreateFormatSettings(entry->GetClassId());
        Load(Save(*entry), *loaded);
        loaded->Apply(*codec);
    }
    EXPECT_EQ(codec->GetProperties()[Codec::TAG_QUALITY].GetInt(), 55);
    EXPECT_EQ(codec->GetProperties()[Codec::TAG_COMPRESSION].GetString(), VAL_COMPRESSION_ALGORITHM_RAW);
    EXPECT_EQ(IFormatSettings::CreateFormatSettings("GifSettings"), nullptr);
}

TEST(FormatTable, FindsFormatsByExtensionInAnySpelling)
{
    // The extension asked for, the codec it leads to and the usual spelling of the extension. Case
    // and a leading dot make no difference, and an unknown or empty extension gives empty strings.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {".JPeG", Codec::CODEC_ID_MJPEG, "jpg"},
        {"tiff", Codec::CODEC_ID_TIFF, "tif"},
        {".webp", Codec::CODEC_ID_WEBP, "webp"},
        {".Lumetra", FormatHelper::FORMAT_PROJECT, "lumetra"},
        {"txt", "", ""},
        {"", "", ""},
    };
    for (const auto& [extension, codecId, usual] : cases) {
        const auto [foundId, record] = FormatHelper::GetFormatDescriptionForExtension(extension, false);
        EXPECT_EQ(foundId, codecId);
        EXPECT_EQ(record.Extension, usual);
        EXPECT_EQ(record.ReadOnly, codecId == Codec::CODEC_ID_WEBP);
    }
    // With `true` an unknown extension falls back to JPEG instead of an empty id.
    EXPECT_EQ(FormatHelper::GetFormatDescriptionForExtension("txt", true).CodecID, Codec::CODEC_ID_MJPEG);
}

} // namespace
} // namespace Dravik::Test
