// Saving images and copies, and loading masks.

#include "editor/SaveSupport.h"

namespace Dravik::Lumetra {
namespace {

using namespace Saving;
using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

// The six saves fail one after the other and the log keeps their order, so Errors[n] below belongs
// to save number n + 1: cut short, missing folder, no name, a codec that cannot be written,
// unknown compression, settings nested too deeply.
TEST(Save, AFailureLeavesTheOldFileAndSaysWhatFailed)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const std::string opened = editor->GetIO().GetSettingsSave().GetFileName();
    SettingsSave settings = SaveTo(editor.Setup.File);
    WriteText(editor.Setup.File, "the original");
    {
        const FileSizeLimit limit(100);
        EXPECT_EQ(editor->GetIO().Save(settings), Status::FileError);
    }
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "missing/photo.png")), Status::FileError);
    SettingsSave unnamed = settings;
    unnamed.SetFileName("");
    EXPECT_EQ(editor->GetIO().Save(unnamed), Status::FileError);
    // From here the status is Failed and not FileError: what goes wrong is making the content, not
    // writing the file.
    settings.SetCodecID(Conf::IFormatCodecVideo::CODEC_ID_WEBP);
    settings.SetFileExt("webp");
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Failed);
    SettingsSave zipped = SaveTo(editor.Folder / "photo.tif");
    const auto zip = Tavrin::CompressionSettings::Create();
    zip->SetCompressionAlgorithm("zip");
    zipped.SetFormatSetting(zip);
    EXPECT_EQ(editor->GetIO().Save(zipped), Status::Failed);
    // Settings that a project cannot hold.
    Tavrin::WriterPtr deep = editor->GetUISettings();
    // Starting at 0 and including kMaxDepth makes kMaxDepth + 1 nested children, one more than the
    // limit by itself; were it 3, there would be 4.
    for (std::size_t depth = 0; depth <= Core::PropertySerializer::kMaxDepth; ++depth)
        deep = deep->CreateChild("deeper");
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "photo.lumetra")), Status::Failed);

    const auto events = editor.Log.Take();
    ASSERT_THAT(events.ErrorNames(), ElementsAre("SAVE", "SAVE", "SAVE", "SAVE", "SAVE", "SAVE"));
    EXPECT_EQ(CodeOf(events.Errors[0]), LumetraError::WriteIncomplete);
    EXPECT_EQ(CodeOf(events.Errors[1]), LumetraError::IoFailed);
    EXPECT_EQ(CodeOf(events.Errors[2]), LumetraError::IoFailed);
    EXPECT_EQ(DescriptionOf(events.Errors[2]), "Cannot replace: the file name is empty");
    for (const auto& [event, named] : {std::pair(events.Errors[3], std::string(Conf::IFormatCodecVideo::CODEC_ID_WEBP)),
                                       {events.Errors[4], "\"zip\" is no TIFF compression"}}) {
        EXPECT_THAT(DescriptionOf(event), testing::StartsWith("Cannot save image"));
        EXPECT_THAT(DescriptionOf(event), testing::HasSubstr(named));
        EXPECT_THROW(std::rethrow_exception(event.Error), LumetraException);
    }
    EXPECT_EQ(CodeOf(events.Errors[5]), LumetraError::SaveFailed);
    EXPECT_THAT(DescriptionOf(events.Errors[5]), testing::StartsWith("Cannot describe the project: "));
    EXPECT_THAT(DescriptionOf(events.Errors[5]), testing::HasSubstr("nested too deeply"));
    EXPECT_FALSE((editor.Folder / "photo.tif").exists());
    EXPECT_FALSE((editor.Folder / "photo.lumetra").exists());
    EXPECT_EQ(ReadText(editor.Setup.File), "the original");
    EXPECT_FALSE(editor->GetIO().IsSaved());

    // None of them was a save: the settings are still those of the opened file, and a copy beside it saves.
    EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileName(), opened);
    ioPath copy;
    EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::Saved);
    EXPECT_EQ(copy.parent_path(), editor.Setup.File.parent_path());
}

/// An image as long as it was before; a project, whose archive differs each time, that can be read.
bool IsWhole(const ioPath& file, std::uint64_t size)
{
    // A project's size says little, so its archive is read instead: the entry "Session" comes
    // last, and a zip file's directory lies at its end, so a cut one could not give this answer.
    if (file.extension().utf8string() != ".lumetra")
        return file.file_size() == size;
    const auto archive = Tavrin::BlobDeserializerZip::Create(file, Tavrin::SaltPassword("test"));
    return archive->GetEntryNames().back() == "Session";
}

TEST(Save, AWriteCutShortAnywhereLeavesTheOldFileOrTheNewOne)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    for (const char* name : {"photo.bmp", "photo.lumetra"}) {
        const SettingsSave settings = SaveTo(editor.Folder / name);
        const std::string old = "the old file";
        // The size of the whole file, which then is cut at every length up to it and beyond.
        ASSERT_EQ(editor->GetIO().Save(settings), Status::Saved);
        const std::uint64_t size = (editor.Folder / name).file_size();

        // Turns true once a limit was large enough; without this check the loop would also pass if
        // no save succeeded.
        bool saved = false;
        for (const std::uint64_t limit : CutOffs(size)) {
            // Put back for each limit, since a save that succeeded has replaced it, and written
            // before the limit can apply to it too.
            WriteText(editor.Folder / name, old);
            Status status;
            {
                const FileSizeLimit cut(limit);
                status = editor->GetIO().Save(settings);
            }
            const std::string bytes = ReadText(editor.Folder / name);
            if (status == Status::Saved) {
                EXPECT_TRUE(IsWhole(editor.Folder / name, size)) << name << " cut at " << limit;
                saved = true;
            } else {
                EXPECT_EQ(status, Status::FileError) << name << " cut at " << limit;
                EXPECT_EQ(bytes, old) << name << " cut at " << limit;
            }
            // Nothing is left beside it.
            EXPECT_THAT(ListFolder(editor.Folder.Path()), testing::UnorderedElementsAre("work", name)) << limit;
        }
        EXPECT_TRUE(saved) << name;
        // The folder listing above expects one file beside "work", so the first must go before the
        // second is tried.
        std::filesystem::remove((editor.Folder / name).c_str());
    }
}

TEST(Save, ACopyTakesAFreeNameAndAFormatThatCanBeWritten)
{
    // The wanted WebP cannot be written, so the copy falls back by pixel format: Rgb to JPEG,
    // where photo.jpg is taken and photo_1.jpg comes next, and Bgra to PNG, which can hold the
    // alpha channel that JPEG cannot and whose name is free.
    for (const auto& [format, name] : {std::pair(PixFmt::Rgb, "photo_1.jpg"), {PixFmt::Bgra, "photo.png"}}) {
        Editor editor(NoiseFrame(format, 8, 8));
        WriteText(editor.Folder / "photo.jpg", "taken");
        editor->GetIO().GetSettingsSave() = SaveTo(editor.Folder / "photo.webp");
        ASSERT_TRUE(editor->GetIO().IsFormatFlagSet());
        ioPath copy;
        EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::Saved);
        EXPECT_EQ(copy, editor.Folder / name);
        EXPECT_GT(copy.file_size(), 0U);
    }
}

TEST(Save, AnImageSaveMarksItsStepSavedAndAnEditAfterItDoesNot)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    ASSERT_FALSE(editor->GetIO().IsSaved());
    ASSERT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "negated.png")), Status::Saved);
    EXPECT_TRUE(editor->GetIO().IsSaved());

    editor->ApplyEffect(EffectsOf(SettingsEffectGrayscale()));
    EXPECT_FALSE(editor->GetIO().IsSaved());
    // Being saved belongs to the step and is not a flag that an edit clears for good: going back
    // to the saved step brings it back.
    editor->Undo();
    EXPECT_TRUE(editor->GetIO().IsSaved()) << "the step that was saved";
}

/// Makes a fresh folder the working one while it lives, so that what a test finds there is its own doing.
class OwnWorkingFolder
{
public:
    OwnWorkingFolder() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_folder.Path().utf8string());
    }
    OwnWorkingFolder(const OwnWorkingFolder&) = delete;
    OwnWorkingFolder& operator=(const OwnWorkingFolder&) = delete;
    // Goes back first; m_folder is destroyed after this body, when its folder is no longer the
    // working one.
    ~OwnWorkingFolder() { std::filesystem::current_path(m_previous); }

private:
    TempDir m_folder;
    std::filesystem::path m_previous;
};

TEST(Save, ACopyWithoutAFileNameIsRefusedAsOneWithAnEmptyName)
{
    const OwnWorkingFolder working; // A ".png" left there by anything else would be taken for the copy.
    Editor editor(Picture());
    editor->GetIO().GetSettingsSave() = SaveTo(editor.Folder / "photo.png");
    editor->GetIO().GetSettingsSave().SetFileName("");
    // Set to something, so that the check below shows that a refused copy clears the path it was
    // given.
    ioPath copy = editor.Folder / "before";
    EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::FileError);
    EXPECT_EQ(copy, ioPath());
    const auto events = editor.Log.Take();
    ASSERT_THAT(events.ErrorNames(), ElementsAre("SAVE"));
    EXPECT_EQ(DescriptionOf(events.Errors[0]), "Cannot replace: the file name is empty");
    // A relative path, so it looks in the working folder: an empty name with the extension "png"
    // would have ended up there.
    EXPECT_FALSE(ioPath(".png").exists());
}

TEST(Save, WithoutWaitingTheBytesArriveAsAnEvent)
{
    Editor editor(Picture());
    SettingsSave settings = SaveTo(editor.Folder / "later.bmp");
    settings.SetWaitMode(false);
    // Failed here means that nothing is saved yet, not that something went wrong: the content
    // comes later through the log's Saves, and no file is written, as the last check shows.
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Failed);
    const auto events = editor.Log.TakeWhen([](const auto& log) { return !log.Saves.empty(); });
    // 40 by 30 pixels of three bytes are 3600 bytes, and a BMP's headers come on top.
    EXPECT_GT(events.Saves[0].Blob->GetSize(), 40U * 30 * 3);
    EXPECT_FALSE((editor.Folder / "later.bmp").exists());
}

/// What a host can tell of a failure: the report's name, and the exception's type, code and description.
std::string Describe(const ICoreEventHandler::ThrowEvent& event)
{
    std::ostringstream text;
    text << event.Name;
    try {
        std::rethrow_exception(event.Error);
    } catch (const std::exception& error) {
        text << ' ' << typeid(error).name() << " \"" << GetDescription(error) << '"';
        // A cross cast, which gives null for exceptions that do not derive from boost::exception;
        // those are described without a code.
        if (const auto* tagged = dynamic_cast<const boost::exception*>(&error)) {
            if (const auto* code = boost::get_error_info<TagLumetraErrorCode>(*tagged))
                text << " code " << static_cast<int>(*code);
        }
    }
    return text.str();
}

// Each case is saved twice with the same settings, first waiting and then on the save thread, and
// the two reports are compared as text.
TEST(Save, OneOnTheSaveThreadThatFailsIsReportedOnceAsAWaitingOneIs)
{
    struct Case
    {
        const char* Name;
        FramePtr Picture;
        const char* File;
        std::function<void(SettingsSave&)> Change;
        bool NamesFail = false;
    };
    // Stands in for the effect that SettingsEffectDeepColorizer asks for, so a save with those
    // settings fails by an exception from inside.
    const ScriptedEffect failing([](FramePtr&, Core::IProgressController&) {
        DRAVIK_THROW(LumetraException() << TagDescription("The effect has failed"));
    });
    // JPEG stores its width in 16 bits, so 65535 is the most it can state and 70000 cannot be
    // encoded. A case without a Change keeps the settings that SaveTo made.
    const Case cases[] = {
        {"too wide for JPEG", NoiseFrame(PixFmt::Rgb, 70000, 2), "wide.jpg", {}},
        {"unknown codec", Picture(), "photo.png", [](SettingsSave& settings) { settings.SetCodecID("Unknown"); }},
        {"unknown TIFF compression", Picture(), "photo.tif",
         [](SettingsSave& settings) {
             const auto zip = Tavrin::CompressionSettings::Create();
             zip->SetCompressionAlgorithm("zip");
             settings.SetFormatSetting(zip);
         }},
        {"failing effect", Picture(), "photo.png",
         [](SettingsSave& settings) {
             settings.AddEffectVideoSetting(std::make_shared<SettingsEffectDeepColorizer>());
         }},
        {"project whose frames cannot be named", Picture(), "work.lumetra", {}, true},
    };
    std::atomic<bool> namesFail = false;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Editor editor;
        editor.Setup.InitialFrame = test.Picture;
        // The names must work until the editor is open, so namesFail is set after that. The
        // counter is shared because an atomic cannot be copied, and copies of the lambda count on
        // together.
        editor.Setup.NameGenerator = [&namesFail, count = std::make_shared<std::atomic<int>>()] {
            if (namesFail)
                throw std::runtime_error("No more names");
            return std::to_string((*count)++);
        };
        editor.Open();
        SettingsSave settings = SaveTo(editor.Folder / test.File);
        if (test.Change)
            test.Change(settings);

        namesFail = test.NamesFail;
        EXPECT_NE(editor->GetIO().Save(settings), Status::Saved);
        const std::vector<ICoreEventHandler::ThrowEvent> waiting = editor.Log.Take().Errors;
        ASSERT_EQ(waiting.size(), 1U);

        settings.SetWaitMode(false);
        editor->GetIO().Save(settings);
        // Also ends on a save, so that one which wrongly succeeds shows up in the checks and does
        // not leave the test waiting.
        const auto failed =
            editor.Log.TakeWhen([](const auto& log) { return !log.Errors.empty() || !log.Saves.empty(); });
        // The save thread keeps to the order of requests: what this one brings comes after all that the failed one did.
        namesFail = false;
        // A fence: once its bytes arrive, a second report of the failed save would be in the log
        // as well, so no errors in after means that it was reported once.
        SettingsSave next = SaveTo(editor.Folder / "next.png");
        next.SetWaitMode(false);
        editor->GetIO().Save(next);
        const auto after = editor.Log.TakeWhen([](const auto& log) { return !log.Saves.empty(); });

        EXPECT_THAT(failed.Saves, IsEmpty());
        EXPECT_EQ(failed.Errors.size(), 1U);
        if (!failed.Errors.empty()) {
            EXPECT_EQ(Describe(failed.Errors[0]), Describe(waiting[0]));
        }
        EXPECT_THAT(after.Errors, IsEmpty());
        EXPECT_EQ(after.Saves.size(), 1U);
    }
}

// The effects of a save run inside its encoder, so they show when two encoders run at once.
TEST(Save, AWaitingSaveDoesNotEncodeWhileTheSaveThreadDoes)
{
    // Long enough for the waiting save to reach its encoder, were it free to.
    constexpr std::chrono::milliseconds kChanceToOverlap{500};
    std::mutex mutex;
    std::condition_variable changed;
    int encoding = 0;
    int mostAtOnce = 0;
    int runs = 0;
    // encoding counts the effects running now and mostAtOnce keeps its peak. wait_for releases the
    // mutex while the first run sleeps, so a second encoder could enter, raise the peak to 2 and
    // wake it.
    const ScriptedEffect watching([&](FramePtr&, Core::IProgressController&) {
        std::unique_lock lock(mutex);
        mostAtOnce = std::max(mostAtOnce, ++encoding);
        changed.notify_all();
        if (++runs == 1)
            changed.wait_for(lock, kChanceToOverlap, [&] { return mostAtOnce > 1; });
        --encoding;
    });

    Editor editor(Picture());
    SettingsSave settings = SaveTo(editor.Folder / "photo.png");
    settings.AddEffectVideoSetting(std::make_shared<SettingsEffectDeepColorizer>());
    settings.SetWaitMode(false);
    editor->GetIO().Save(settings);
    {
        // Makes sure that the save thread has reached its effect before the waiting save begins.
        // The lock has to go before that save, whose own effect needs the mutex.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return runs == 1; }));
    }
    settings.SetWaitMode(true);
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Saved);
    EXPECT_THAT(editor.Log.TakeWhen([](const auto& log) { return !log.Saves.empty(); }).Errors, IsEmpty());
    EXPECT_EQ(mostAtOnce, 1);
}

TEST(MaskFiles, LoadUndoablyAndReportWhatGoesWrong)
{
    Editor editor(Picture());
    ILumetraIO& io = editor->GetIO();
    const ioPath path = editor.Folder / "mask.pgm";
    io.SaveMask(path, nullptr);
    // The mask above was null and left no file, so there is nothing to read here; both failures
    // are reported and neither throws.
    io.LoadMask(path);
    WriteText(path, "the old mask");
    {
        const FileSizeLimit limit(100);
        // A PGM of 40 by 30 pixels needs 1200 bytes or more for them, so a limit of 100 cuts it
        // short.
        io.SaveMask(path, MakeMask(40, 30));
    }
    EXPECT_EQ(ReadText(path), "the old mask");
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("SAVE_MASK", "READ_MASK", "SAVE_MASK"));

    const FramePtr first = MakeMask(40, 30, {0, 5, 0, 5}, 90);
    const FramePtr second = MakeMask(40, 30, {20, 30, 20, 30}, 91);
    // The third mask is made without an area, and loading it changes nothing: the second stays in
    // place, and one Undo leads straight to the first.
    for (const FramePtr& mask : {first, second, MakeMask(40, 30)}) {
        io.SaveMask(path, mask);
        io.LoadMask(path);
    }
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), second));
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), first));

    // A mask of another size than the picture's 40 by 30 throws, unlike the missing file above,
    // which is reported.
    io.SaveMask(path, MakeMask(4, 3));
    EXPECT_THROW(io.LoadMask(path), LumetraException);
}

} // namespace
} // namespace Dravik::Lumetra
