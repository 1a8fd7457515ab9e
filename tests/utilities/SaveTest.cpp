#include "Fixtures.h"
#include "support/Files.h"
#include "support/Serialization.h"

#include "CoreUtil/ImageEncoding.h"
#include "CoreUtil/SaveThreadManager.h"

#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <sys/resource.h>

#include <fstream>
#include <future>

namespace Dravik::Lumetra::CoreUtil {
namespace {

using namespace Test;
using namespace std::string_literals;
using Codec = Conf::IFormatCodecVideo;
using Proc::Color;
using Proc::FramePtr;
using SavedEvent = ICoreEventHandler::SavedEvent;

std::string BytesOf(const SavedEvent& event)
{
    const auto bytes = event.Blob->GetBytes();
    return {bytes.begin(), bytes.end()};
}

class SaveTest : public testing::Test
{
protected:
    SavedEvent Save(const FramePtr& frame, const std::string& codecId)
    {
        const auto codec = Codec::Create();
        codec->SetCodecID(codecId);
        settings.SetCodecID(codecId);
        return manager->SaveImage(frame, settings, passThrough, codec->GetProperties());
    }

    void AddMetadata()
    {
        MetadataSettings metadata;
        metadata.CreateMetadata(folder / "none", nullptr);
        settings.SetMetadataSettings(metadata);
    }

    FramePtr Decode(const std::string& bytes)
    {
        WriteText(folder / "image", bytes);
        Core::PerformanceTimer timer;
        Ptr<const Codec> codec;
        return Tavrin::ImageLoader(timer, {}).LoadFrame(nullptr, folder / "image", codec, nullptr);
    }

    /// The size of the JPEG file within a JPEG file, or nothing.
    Conf::FrameInfo ThumbnailOf(const std::string& jpeg)
    {
        const std::size_t start = jpeg.find("\xFF\xD8\xFF", 1);
        return start == std::string::npos ? Conf::FrameInfo{} : Decode(jpeg.substr(start))->GetFrameInfo();
    }

    TempDir folder;
    SettingsSave settings;
    PassThroughSettings passThrough;
    static void Unexpected(const std::exception_ptr&) { FAIL(); }

    std::optional<SaveThreadManager> manager{std::in_place, [](const SavedEvent&) { FAIL(); }, Unexpected};
};

TEST_F(SaveTest, TheResolutionGoesIntoTheHeadersWithMetadataOrWithout)
{
    const FramePtr frame = NoiseFrame(PixFmt::Rgb, 16, 8);
    const std::string perMetre = "\x23\x2E\0\0\x23\x2E\0\0"s; // 11811, twice
    passThrough.SetResolution(300.9);
    EXPECT_EQ(BytesOf(Save(frame, Codec::CODEC_ID_BMP)).substr(38, 8), perMetre);
    EXPECT_EQ(BytesOf(Save(frame, Codec::CODEC_ID_MJPEG)).substr(13, 5), "\1\x01\x2C\x01\x2C"s);

    AddMetadata();
    EXPECT_EQ(BytesOf(Save(frame, Codec::CODEC_ID_BMP)).substr(38, 8), perMetre);
    // JFIF holds the nearest whole number of dots per inch to the 3009/10 of the EXIF.
    EXPECT_EQ(BytesOf(Save(frame, Codec::CODEC_ID_MJPEG)).substr(13, 5), "\1\x01\x2D\x01\x2D"s);
}

TEST_F(SaveTest, AJpegWithMetadataGetsAThumbnail)
{
    const auto thumbnailFor = [&](const Conf::FrameInfo& size) {
        return ThumbnailOf(BytesOf(Save(Proc::DataVideoFF::Create(PixFmt::Rgb, size, {}), Codec::CODEC_ID_MJPEG)));
    };
    EXPECT_EQ(thumbnailFor({40, 30}), Conf::FrameInfo{});
    AddMetadata();
    EXPECT_EQ(thumbnailFor({4000, 3000}), (Conf::FrameInfo{160, 120}));
    EXPECT_EQ(thumbnailFor({1, 4000}), (Conf::FrameInfo{1, 160}));
    settings.SetSaveThumbnail(false);
    EXPECT_EQ(thumbnailFor({40, 30}), Conf::FrameInfo{});
}

TEST_F(SaveTest, TransparentPixelsAreSavedWhiteAndTheSourceStaysAsItIs)
{
    for (const PixFmt format : {PixFmt::Argb, PixFmt::Bgra}) {
        const auto picture = [format](Color erased) {
            return MakeFrame(format, 9, 7, [&](auto x, auto y) { return x > y ? erased : Color(0, 2, 3, 1); });
        };
        const FramePtr frame = picture({7, 8, 9, 0});
        const SavedEvent event = Save(frame, Codec::CODEC_ID_PNG);
        EXPECT_TRUE(event.IsLast);
        EXPECT_TRUE(SameColors(Decode(BytesOf(event)), picture({255, 255, 255, 0})));
        EXPECT_TRUE(SameFrame(frame, picture({7, 8, 9, 0})));

        const FramePtr whole = picture({7, 8, 9, 255});
        EXPECT_EQ(ReplaceTransparentPixels(whole, {}), whole);
    }
}

TEST_F(SaveTest, AnImageIsSavedWithoutACopyOfThePicture)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizers keep memory that has been freed";
#endif
    // Half of it is transparent, which the PNG encoder clears, and JPEG lays it on white.
    const FramePtr frame = Proc::DataVideoFF::Create(PixFmt::Bgra, {4096, 4096}, Color(10, 20, 30, 0));
    frame->Fill(Color(1, 2, 3), {0, 4096, 0, 2048});
    const std::uint64_t frameSize = frame->GetDataSize();
    for (const char* codecId : {Codec::CODEC_ID_PNG, Codec::CODEC_ID_MJPEG}) {
        PeakMemorySinceLastAsked();
        const std::uint64_t before = PeakMemorySinceLastAsked();
        EXPECT_NE(Save(frame, codecId).Blob, nullptr);
        EXPECT_LT(PeakMemorySinceLastAsked() - before, frameSize / 4) << codecId;
    }
}

/// What a save says when the address space ends `headroom` bytes above what the process has mapped.
std::string SaveFailure(const std::function<void()>& save, std::uint64_t headroom)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return "no limit";
    std::uint64_t mapped = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            mapped = std::stoull(line.substr(7)) * 1024;
    const rlimit lowered{mapped + headroom, limit.rlim_max};
    if (setrlimit(RLIMIT_AS, &lowered) != 0)
        return "no limit";
    std::string message;
    try {
        save();
    } catch (const std::exception& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_AS, &limit);
    return message;
}

TEST_F(SaveTest, WhenMemoryRunsOutTheSaveSaysSo)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The sanitizers need more address space than the limit leaves";
#endif
    const FramePtr frame = NoiseFrame(PixFmt::Bgra, 64, 64);
    {
        SCOPED_TRACE("encoding");
        // The save's resize wants a picture of 4 GiB, which the limit of the address space leaves no room for.
        settings.AddEffectVideoSetting(std::make_shared<Proc::SettingsResizer>(
            Proc::ResizerFrameSize{32768, 32768, 1, 1}, Proc::SettingsResizer::ResizeMode::Stretch,
            Proc::SettingsResizer::ResizeMethods::Fast));
        for (const char* codecId : {Codec::CODEC_ID_PNG, Codec::CODEC_ID_MJPEG})
            EXPECT_THAT(SaveFailure([&] { Save(frame, codecId); }, std::uint64_t{1} << 30),
                        testing::HasSubstr("there is not enough memory"))
                << codecId;
        settings = SettingsSave();
    }
    {
        SCOPED_TRACE("embedding the metadata");
        // Embedding copies metadata and image into a new file, for which the limit leaves no room, though the small
        // picture is encoded in far less. A save without the limit first readies the threads and codecs.
        constexpr std::size_t kMetadataSize = std::size_t{96} << 20;
        constexpr std::uint64_t kHeadroom = std::uint64_t{160} << 20;
        AddMetadata();
        settings.GetMetadataSettings().GetMetadata()->SetValue(Proc::IImageMetadata::XMP, "", "",
                                                               std::string(kMetadataSize, 'x'));
        ASSERT_GT(Save(frame, Codec::CODEC_ID_PNG).Blob->GetSize(), kMetadataSize);
        EXPECT_THAT(SaveFailure([&] { Save(frame, Codec::CODEC_ID_PNG); }, kHeadroom),
                    testing::HasSubstr("there is not enough memory"));
    }
}

TEST_F(SaveTest, TheSettingsChooseEffectsAndQuality)
{
    const FramePtr frame = NoiseFrame(PixFmt::Rgb, 64, 64);
    const std::size_t defaultSize = Save(frame, Codec::CODEC_ID_MJPEG).Blob->GetSize();
    const auto jpeg = Tavrin::JpegFormatSettings::Create();
    jpeg->SetQuality(10);
    settings.SetFormatSetting(jpeg);
    EXPECT_LT(Save(frame, Codec::CODEC_ID_MJPEG).Blob->GetSize(), defaultSize / 2);

    settings.AddEffectVideoSetting(std::make_shared<Proc::SettingsEffectCrop>(1, 2, 3, 4));
    EXPECT_TRUE(SameColors(Decode(BytesOf(Save(frame, Codec::CODEC_ID_PNG))), frame->View({1, 4, 2, 6})));

    // Codec parameters that nothing can use leave the settings' own codec; an unknown one is the end.
    EXPECT_NE(manager->SaveImage(frame, settings, passThrough, {}).Blob, nullptr);
    EXPECT_THROW(Save(frame, "Unknown"), LumetraException);
}

TEST_F(SaveTest, OfThreeQueuedSavesTheFirstAndTheNewestReport)
{
    std::vector<std::pair<std::string, bool>> reported;
    std::promise<void> finished;
    manager.emplace(
        [&](const SavedEvent& event) {
            reported.emplace_back(event.Settings->GetSettingsSave().GetFileName(), event.IsLast);
            if (event.IsLast)
                finished.set_value();
        },
        Unexpected);
    settings.SetWaitMode(false);

    // The first save, a project, is held where it asks for the name of its frame.
    std::promise<void> started;
    std::promise<void> released;
    const auto history = ILumetraUndo::Create(folder.Path(), [&, count = 0]() mutable {
        if (count == 0) {
            started.set_value();
            released.get_future().wait();
        }
        return std::to_string(count++);
    });
    history->AddSettings({}, NoiseFrame(PixFmt::Rgb, 4, 4), nullptr, {});
    settings.SetFileName("first");
    EXPECT_EQ(manager->SaveProject(settings, Core::PropertySerializer::ToJson({}), history).Blob, nullptr);
    started.get_future().wait();

    for (const char* name : {"second", "third"}) {
        settings.SetFileName(name);
        Save(NoiseFrame(PixFmt::Rgb, 4, 4), Codec::CODEC_ID_PNG);
    }
    settings.SetFileName("changed afterwards");
    released.set_value();
    finished.get_future().wait();
    manager.reset();
    EXPECT_THAT(reported, testing::ElementsAre(std::pair("first", false), std::pair("third", true)));
}

TEST_F(SaveTest, TheThreadOutlivesAFailure)
{
    std::promise<void> reported[2];
    manager.emplace(
        [&, count = 0](const SavedEvent&) mutable {
            reported[count++].set_value();
            throw std::runtime_error("The host has failed");
        },
        Unexpected);
    settings.SetWaitMode(false);
    for (std::promise<void>& report : reported) {
        const auto done = report.get_future();
        Save(NoiseFrame(PixFmt::Rgb, 4, 4), Codec::CODEC_ID_PNG);
        done.wait();
    }
    manager.reset();
}

TEST_F(SaveTest, AProjectHoldsEveryFrameEvenThoseThatHadARecord)
{
    const TempDir storage;
    const auto history = HistoryOf(NoiseFrame(PixFmt::Rgb, 8, 8, 1), storage.Path());
    Dravik::Test::Save(*history);
    ASSERT_EQ(ListFolder(storage.Path()).size(), 1U);
    history->AddSettings({}, NoiseFrame(PixFmt::Rgb, 8, 8, 2), nullptr, {});

    Core::Property dump;
    dump.SetChild("ProductID", "Product");
    WriteText(folder / "project",
              BytesOf(manager->SaveProject(settings, Core::PropertySerializer::ToJson(dump), history)));

    const TempDir unpacked;
    const auto archive = Tavrin::BlobDeserializerZip::Create(folder / "project", Tavrin::SaltPassword("Product"));
    EXPECT_EQ(archive->GetEntryNames().back(), "Session");
    for (const std::string& name : archive->GetEntryNames())
        archive->ReadEntry(name, Core::DataOutputFile::Create(unpacked / name));

    const auto reopened = ILumetraUndo::Create(unpacked.Path(), [] { return "unused"; });
    Load(Core::PropertySerializer::FromJson(ReadText(unpacked / "Session"))["Undo"], *reopened);
    EXPECT_TRUE(SameFrame(reopened->GetVideo(0), NoiseFrame(PixFmt::Rgb, 8, 8, 1)));
    EXPECT_TRUE(SameFrame(reopened->GetVideo(1), NoiseFrame(PixFmt::Rgb, 8, 8, 2)));
}

} // namespace
} // namespace Dravik::Lumetra::CoreUtil
