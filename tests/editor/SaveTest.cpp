/*
 * Tests how an editing object keeps its work on disk: sessions that are saved and reopened,
 * projects packed into one archive, images, copies and mask files. A typical test edits a picture
 * through Editor, saves, then damages the files, limits their size or competes for the session,
 * and opens the object again to compare pictures, history position and reported errors. A session
 * is a JSON dump, the records of the frames that it names, and a ledger, so helpers walk the dump
 * to find the record of one step. Editor.Log collects what a host is told, and Take empties it, so
 * a check covers what came since the last one. A table of public calls drives one parameterised
 * test of save, restore, undo and redo.
 */
#include "support/Editor.h"

#include <Lumetra/Effects/Cut.h>
#include <Lumetra/Effects/Simple.h>
#include <Lumetra/Effects/Tile.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/RawDataVideoStorage.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Core/Files.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Neural.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <typeinfo>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

// The same seed gives the same noise, so a test can call this again for the picture it expects
// instead of keeping the frame. Another seed gives a picture that cannot be mistaken for it.
FramePtr Picture(unsigned seed = 1)
{
    return NoiseFrame(PixFmt::Rgb, 40, 30, seed);
}

// `event.Error` must hold an exception. Only a LumetraException is caught, so another type fails
// the test that asked; a caught one without a code gives nullopt, which equals no expected code.
std::optional<LumetraError> CodeOf(const ICoreEventHandler::ThrowEvent& event)
{
    try {
        std::rethrow_exception(event.Error);
    } catch (const LumetraException& error) {
        const auto* code = boost::get_error_info<TagLumetraErrorCode>(error);
        return code ? std::optional(*code) : std::nullopt;
    }
}

// Takes whatever derives from std::exception, a wider range than CodeOf, since a description can
// be had without an error code.
std::string DescriptionOf(const ICoreEventHandler::ThrowEvent& event)
{
    try {
        std::rethrow_exception(event.Error);
    } catch (const std::exception& error) {
        return GetDescription(error);
    }
}

// Holds copies of what the exception carried, which is gone once its handler ends.
struct SessionFailure
{
    LumetraError Code{}; ///< 0 for none.
    std::string Description;
    std::string What;
};

/// What a session save throws; nothing if it does not throw.
std::optional<SessionFailure> SessionSaveFailure(const Editor& editor)
{
    // A failed session save is thrown to the caller and not reported as an event, so it has to be
    // caught here. Anything but a Core::IOException passes through and fails the test.
    try {
        editor->GetIO().SaveSession();
    } catch (const Core::IOException& error) {
        const auto* code = boost::get_error_info<TagLumetraErrorCode>(error);
        return SessionFailure{code ? *code : LumetraError{}, GetDescription(error), error.what()};
    }
    return std::nullopt;
}

/// The record of a step's picture in the saved session, or with `maskState` that of the state in the step's masks.
ioPath RecordOf(const Editor& editor, std::uint32_t step, std::optional<std::uint32_t> maskState = std::nullopt)
{
    // The dump refers to frames by number: the FrameIndex of a step, or of a state in its masks,
    // is a place in Frames.StorageItems, and the entry there has the file name. If step 1 has
    // FrameIndex 2, its record is the file named by StorageItems[2]. Only files are read, so this
    // also works once the object is released, but a session must have been saved.
    const ioPath folder = editor.Setup.SessionFolder;
    const Core::Property dump =
        Core::PropertySerializer::FromJson(ReadText(folder / (editor.Setup.SessionName + ".json")));
    const Core::Property& history = dump["Undo"];
    const Core::Property& item = history["Items"][step];
    const Core::Property& listed = maskState ? item["Mask"]["Items"][*maskState] : item;
    const auto frame = static_cast<std::size_t>(listed["FrameIndex"].GetInt());
    return folder / history["Frames"]["StorageItems"][frame]["StorageItem"]["FileName"].GetString();
}

TEST(Session, ReopensWithItsRedoEvenWhenEditingWentOn)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const FramePtr negative = editor->GetVideo();
    editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
    const FramePtr blurred = editor->GetVideo();
    editor->Undo();
    editor->GetUISettings()->Set("zoom", 1.5);
    editor->SetPainterSettings(SettingsPainterSelBrush::Create());
    editor->GetIO().SaveSession();
    // The undo and the crop cut off the blurred step in memory, while the saved dump still names
    // its record. That record has to stay on disk, or the redo after the restore would have
    // nothing to show.
    editor->Undo();
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(0, 0, 5, 5)));

    // The object is released before another takes the same session, which one object holds at a
    // time. The new initial frame is a different picture, so a session that was not restored would
    // show at once.
    editor.Object = nullptr;
    editor.Setup.InitialFrame = Picture(2);
    editor.Object = ILumetra::Create(editor.Setup);
    editor->SetPainterSettings(SettingsPainterColorBrush::Create()); // Ignored until the restore is finished.
    EXPECT_EQ(editor->GetPainterSettings()->GetClassId(), SettingsPainterSelBrush::CLASS_ID);
    EXPECT_EQ(editor->GetUISettings()->Get("zoom", 0.0), 1.5);
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    // The opened picture comes back from the session as well, and not from the InitialFrame that
    // was handed in.
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), Picture()));
    EXPECT_THAT(ListFolder(editor.Folder.Path()), ElementsAre("work"));
}

/// The names and contents of the files in a folder.
std::map<std::string, std::string> ContentOf(const ioPath& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFolder(folder))
        files[name] = ReadText(folder / name);
    return files;
}

/// Ways in which the dump of a saved session may come to be unusable, while its records are still there.
std::vector<std::function<void(const ioPath&)>> SessionDamages()
{
    // Changes the first place where `from` stands. If the dump does not contain it, find gives
    // npos and replace throws std::out_of_range, so a damage that no longer matches the dump fails
    // the test instead of doing nothing.
    const auto replaceInDump = [](const char* from, const char* to) {
        return [=](const ioPath& dump) {
            std::string text = ReadText(dump);
            WriteText(dump, text.replace(text.find(from), std::strlen(from), to));
        };
    };
    // Each damage meets the restore at another place: text that ends halfway, another root name,
    // another product, no history, an unknown painter class, a short record. The fifth needs a
    // selection brush set before the save, since otherwise the dump has no such class to rename.
    return {
        [](const ioPath& dump) { std::filesystem::resize_file(dump.c_str(), dump.file_size() / 2); },
        replaceInDump("LumetraDump", "Other"),
        replaceInDump("\"test\"", "\"another product\""),
        replaceInDump("\"Undo\"", "\"Missing\""),
        replaceInDump(SettingsPainterSelBrush::CLASS_ID, "typePaintUnknown"),
        [](const ioPath& dump) { // The record of the current picture is cut short.
            const Core::Property history = Core::PropertySerializer::FromJson(ReadText(dump))["Undo"];
            // `Index` is the current step, so this is the frame that the session would open with.
            // A short record of another step would not make the whole session unusable.
            const auto frame = history["Items"][static_cast<std::size_t>(history["Index"].GetInt())]["FrameIndex"];
            const ioPath record =
                dump.parent_path() /
                history["Frames"]["StorageItems"][static_cast<std::size_t>(frame.GetInt())]["StorageItem"]["FileName"]
                    .GetString();
            std::filesystem::resize_file(record.c_str(), record.file_size() - 1);
        },
    };
}

TEST(Session, OneThatCannotBeReadGivesANewOneWithNothingOfTheOld)
{
    std::vector<std::function<void(const ioPath&)>> damages = SessionDamages();
    // One more way: the dump stays and everything beside it goes. The `||` skips the removal for
    // the dump's own name.
    damages.emplace_back([](const ioPath& dump) {
        for (const std::string& name : ListFolder(dump.parent_path()))
            std::ignore = name == dump.filename() || (dump.parent_path() / name).remove();
    });
    for (const auto& damage : damages) {
        Editor editor(Picture());
        editor->GetUISettings()->Set("zoom", 1.5);
        editor->SetPainterSettings(SettingsPainterSelBrush::Create());
        editor->GetIO().SaveSession();
        // Done while the object still lives; Open then lets it go and starts from the damaged
        // files.
        damage(editor.Setup.SessionFolder / "session.json");

        // File name and extension must come from this new setup, and the old zoom must not show
        // up: a restore that fails partway may leave nothing of what it had already read.
        editor.Setup.File = editor.Folder / "other.tif";
        editor.Setup.InitialFrame = Picture(2);
        editor.Open();
        EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(2)));
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileName(), editor.Setup.File.utf8string());
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileExt(), "tif");
        EXPECT_FALSE(editor->GetUISettings()->HasKey("zoom"));
    }
}

TEST(Session, OneThatCannotBeRestoredIsToldAndKeptAsideWithItsRecords)
{
    for (std::size_t index = 0; const auto& damage : SessionDamages()) {
        SCOPED_TRACE(index++);
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->SetPainterSettings(SettingsPainterSelBrush::Create());
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        const ioPath folder = editor.Setup.SessionFolder;
        damage(folder / "session.json");
        // The dump and its records, but not the ledger, which the session that follows keeps.
        std::map<std::string, std::string> kept = ContentOf(folder);
        // The dump is expected under a new name with the same bytes. The records keep their names,
        // since the dump refers to them by name.
        kept["session.unrestorable.json"] = kept.at("session.json");
        kept.erase("session.json");
        kept.erase("session.records");

        // The host is told when it finishes the restore, and goes on with the picture.
        editor.Setup.InitialFrame = Picture(2);
        editor.Object = ILumetra::Create(editor.Setup);
        // A handler can be registered only once Create has returned, so the failure has to wait
        // for FinishSessionRestore to be told.
        editor->RegisterCoreEventHandler(&editor.Log);
        editor->GetIO().FinishSessionRestore();
        const auto told = editor.Log.Take();
        ASSERT_THAT(told.ErrorNames(), ElementsAre("RESTORE"));
        EXPECT_EQ(CodeOf(told.Errors[0]), LumetraError::OpenFailed);
        EXPECT_THAT(DescriptionOf(told.Errors[0]),
                    testing::HasSubstr((folder / "session.unrestorable.json").utf8string()));
        EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(2)));

        // The new session is saved, edited, saved over and restored, and leaves the old one where it was.
        editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
        editor->GetIO().SaveSession();
        // Undo and another edit cut off the blurred step, so the second save has a record that it
        // no longer needs. Tidying it up must not touch the records of the session kept aside.
        editor->Undo();
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        editor.Object = ILumetra::Create(editor.Setup);
        editor->RegisterCoreEventHandler(&editor.Log);
        editor->GetIO().FinishSessionRestore();
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
        // The negative stands at step 1, having taken the place of the blurred step.
        EXPECT_EQ(editor->GetCurrentIndex(), 1U);
        const std::map<std::string, std::string> now = ContentOf(folder);
        EXPECT_TRUE(now.contains("session.unrestorable.records"));
        for (const auto& [name, content] : kept)
            EXPECT_TRUE(now.contains(name) && now.at(name) == content) << name;

        // Once the host has deleted the dump kept aside, the next start lets its records go too.
        (folder / "session.unrestorable.json").remove();
        // Opening clears away what belonged to the deleted dump and must leave the records of the
        // current session alone, which the step index shows.
        editor.Open();
        EXPECT_EQ(editor->GetCurrentIndex(), 1U);
        for (const auto& [name, content] : kept)
            EXPECT_FALSE((folder / name).exists()) << name;
        EXPECT_FALSE((folder / "session.unrestorable.records").exists());
    }
}

// Two windows on one document, or two instances that restore the same session.
TEST(Session, IsHeldByOneObjectAtATime)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    editor->GetIO().SaveSession();
    // A save that fails at the dump leaves a record that only the object knows of.
    editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
    const FramePtr blurred = editor->GetVideo();
    // The limit of 50000 bytes lets the blurred picture through, 40 x 30 pixels at a few bytes
    // each, but stops the dump, which the note of 100000 characters makes too long. The record is
    // thus written while no dump names it.
    editor->GetUISettings()->Set("notes", std::string(100000, 'x'));
    {
        const FileSizeLimit full(50000);
        ASSERT_NE(SessionSaveFailure(editor), std::nullopt);
    }

    const ioPath folder = editor.Setup.SessionFolder;
    const auto before = ContentOf(folder);
    // A second object that tidied the folder before it was refused would delete that unnamed
    // record. Comparing the contents before and after shows that it touched nothing.
    try {
        ILumetra::Create(editor.Setup);
        ADD_FAILURE() << "A second object took the session";
    } catch (const OpenExceptionSorvane& error) {
        EXPECT_THAT(GetDescription(error), testing::HasSubstr("in use"));
    }
    EXPECT_TRUE(ContentOf(folder) == before);
    ILumetra::Initializer other = editor.Setup;
    other.SessionName = "other";
    other.InitialFrame = Picture(2);
    EXPECT_TRUE(SameColors(ILumetra::Create(other)->GetVideo(), Picture(2))) << "another name is another session";

    // The first object still has its picture, its history and its hold, and the same save succeeds
    // now that the size limit has ended.
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    editor->Undo();
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    EXPECT_EQ(SessionSaveFailure(editor), std::nullopt);
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "also after a restore, which tidies";
}

// A host may fork a crash reporter or a worker pool that does not exec: the child takes no share of the session.
TEST(Session, IsHeldByItsProcessAloneAndNotByAChildThatItForks)
{
    Editor editor(Picture());
    editor->GetIO().SaveSession();
    // The pipe keeps the child alive: it blocks in read until the parent closes the write end, so
    // the checks in between run while both processes exist.
    int wait[2];
    ASSERT_EQ(::pipe(wait), 0);
    const pid_t child = ::fork();
    // The child closes its own copy of the write end first, as its read would otherwise never see
    // the end of the pipe. It leaves by _exit, so that no exit handlers inherited from the parent
    // run in it.
    if (child == 0) {
        ::close(wait[1]);
        for (char c = 0; TEMP_FAILURE_RETRY(::read(wait[0], &c, 1)) > 0;) {
        }
        ::_exit(0);
    }
    ::close(wait[0]);
    ASSERT_GT(child, 0);

    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the child left the object its hold";
    // The child is still running here. A lock shared with it through the fork would outlast the
    // parent's release, and Open would be refused.
    editor.Object = nullptr;
    EXPECT_NO_THROW(editor.Open()) << "the last Release let the session go";
    ::close(wait[1]);
    // Closing the write end lets the child finish, and waitpid makes sure that it has before the
    // hold is tried once more.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the end of the child let nothing go";
}

// A cleaner of temporary files, or the user, may take the session folder away at any moment.
TEST(Session, WhoseFolderWasRemovedIsHeldAgainBeforeItIsSavedAgainOrNotSavedOver)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    editor->GetIO().SaveSession();
    const ioPath folder = editor.Setup.SessionFolder;
    // With the folder goes the ledger by which the object holds its session, so the next save has
    // to make both again and take the hold anew.
    std::filesystem::remove_all(folder.c_str());
    editor->GetIO().SaveSession();
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the folder made again is held again";

    // An object that takes the session while the folder is gone keeps it: the first one cannot save over it.
    std::filesystem::remove_all(folder.c_str());
    // Nothing is left on disk that tells of the first object's hold, so Create succeeds and the
    // second object is the holder from here on.
    ILumetra::Initializer second = editor.Setup;
    second.InitialFrame = Picture(2);
    Ptr<ILumetra> other = ILumetra::Create(second);
    other->GetIO().SaveSession();
    const auto before = ContentOf(folder);
    const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
    ASSERT_TRUE(failure) << "the object saved over the session of another";
    EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
    EXPECT_THAT(failure->Description, testing::HasSubstr("in use by another editing object"));
    EXPECT_TRUE(ContentOf(folder) == before);

    // Both objects are released and a third picture is offered, so Picture(2) can come only from
    // the session that the second object saved.
    editor.Object = nullptr;
    other = nullptr;
    editor.Setup.InitialFrame = Picture(3);
    editor.Open();
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(2)));
}

// A session name names two files in the session folder, and nothing outside it.
TEST(Session, NameThatIsNoFileNameInTheFolderIsRefusedBeforeAnythingIsWritten)
{
    // The last name has a zero byte inside and is built with its length; from a plain literal it
    // would end at the zero and be the ordinary name "a".
    const std::vector<std::string> paths = {"../esc", "..",   ".",     "a/b",
                                            "/esc",   "a\\b", "c:esc", std::string("a\0b", 3)};
    for (const std::string& name : paths) {
        SCOPED_TRACE(name);
        Editor editor;
        editor.Setup.SessionName = name;
        editor.Setup.InitialFrame = Picture();
        try {
            ILumetra::Create(editor.Setup);
            ADD_FAILURE() << "A session name that is a path was taken";
        } catch (const LumetraException& error) {
            EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::InvalidInput);
            EXPECT_THAT(GetDescription(error), testing::HasSubstr("session name"));
        }
        // Not even the session folder has been made, so the name has to be checked before anything
        // else is done on disk.
        EXPECT_THAT(ListFolder(editor.Folder.Path()), IsEmpty());
    }
    // Dots and spaces are allowed as long as the name is not itself a relative path: "..esc" gives
    // the file "..esc.json" in the session folder.
    for (const std::string name : {"..esc", "esc..", "a b.c"}) {
        SCOPED_TRACE(name);
        Editor editor;
        editor.Setup.SessionName = name;
        editor.Setup.InitialFrame = Picture();
        editor.Open();
        editor->GetIO().SaveSession();
        EXPECT_TRUE((editor.Setup.SessionFolder / (name + ".json")).exists());
        EXPECT_THAT(ListFolder(editor.Folder.Path()), ElementsAre("work"));
    }
}

// Other versions of the library read this dump: its keys and their order stay, and painter state is written only
// when there is some to restore.
TEST(Session, TheDumpKeepsItsKeysInTheirOrder)
{
    // Saves, then lists the name of the root followed by those of its direct children, in the
    // order of the file. Nested keys are not looked at.
    const auto keysOf = [](const Editor& editor) {
        editor->GetIO().SaveSession();
        const Core::Property dump = Core::PropertySerializer::FromJson(
            ReadText(editor.Setup.SessionFolder / (editor.Setup.SessionName + ".json")));
        std::vector<std::string> keys{dump.Name()};
        for (const Core::Property& child : dump)
            keys.push_back(child.Name());
        return keys;
    };
    Editor editor(Picture());
    EXPECT_THAT(keysOf(editor), ElementsAre("LumetraDump", "ProductID", "VersionNumber", "File", "FormatCodec", "Undo",
                                            "ImageMetaData", "SaveSettings", "UISettings"));

    // The plain painter leaves no key in the dump, while the brush settings add one between
    // SaveSettings and UISettings.
    editor->SetBrushSettings(SettingsBrush());
    editor->SetPainterSettings(SettingsPainter::Create());
    EXPECT_THAT(keysOf(editor), ElementsAre("LumetraDump", "ProductID", "VersionNumber", "File", "FormatCodec", "Undo",
                                            "ImageMetaData", "SaveSettings", "BrushSettings", "UISettings"));

    // The selection brush does have state to restore, so PainterSettings appears after
    // BrushSettings, and the keys around it keep their places.
    editor->SetPainterSettings(SettingsPainterSelBrush::Create());
    EXPECT_THAT(keysOf(editor),
                ElementsAre("LumetraDump", "ProductID", "VersionNumber", "File", "FormatCodec", "Undo", "ImageMetaData",
                            "SaveSettings", "BrushSettings", "PainterSettings", "UISettings"));
}

TEST(Session, ItsRecordsGoWithTheDumpThatNamesThem)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const ioPath project = editor.Folder / "work.lumetra";
    ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
    editor->GetIO().SaveSession();
    const std::vector<std::string> saved = ListFolder(editor.Setup.SessionFolder);
    // At least four files: the dump, the ledger and the records of two steps.
    ASSERT_GT(saved.size(), 3U);

    // A project replaces the session that it opens in, even one without a ledger, as earlier versions wrote them.
    (editor.Setup.SessionFolder / "session.records").remove();
    editor.Setup.File = project;
    // Without an initial frame the object loads the File of its setup, here the project.
    editor.Setup.InitialFrame = nullptr;
    editor.Open();
    const std::vector<std::string> opened = ListFolder(editor.Setup.SessionFolder);
    EXPECT_EQ(opened.size(), 3U) << "the dump, its ledger and the project's one record";
    // Of the files that were there before, only the two named after the session are found again,
    // because the new session has written its own under those names. The old records are gone.
    for (const std::string& name : saved)
        EXPECT_EQ(std::ranges::count(opened, name), name.starts_with("session.") ? 1 : 0) << name;

    // With the dump deleted, as a host may do to open another image, the next session starts afresh.
    (editor.Setup.SessionFolder / "session.json").remove();
    editor.Setup.File = editor.Folder / "photo.png";
    editor.Setup.InitialFrame = Picture(2);
    editor.Open();
    EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), ElementsAre("session.records")) << "empty, it holds the name";
    // A session that was never saved leaves nothing behind: releasing the object takes its empty
    // ledger along.
    editor.Object = nullptr;
    EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), IsEmpty());
}

TEST(Session, ItsLedgerStaysInProportionToItsRecordsAndHoldsTheSessionThroughout)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    // Each round writes a record for the step that the next one cuts off, and deletes it: 60 would take 3.4 KB.
    const ioPath ledger = editor.Setup.SessionFolder / "session.records";
    std::uint64_t largest = 0;
    for (int round = 0; round < 60; ++round) {
        editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
        editor->Undo();
        editor->GetIO().SaveSession();
        // Measured after each save, as a ledger that had grown long and was then rewritten could
        // look small at the end.
        largest = std::max(largest, ledger.file_size());
    }
    EXPECT_LT(largest, 2048U);
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the rewritten ledger is held too";
    // Rewriting the ledger must not cost a record that still counts: the negative and the step to
    // redo both come back.
    editor.Open();
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
    EXPECT_TRUE(editor->CanRedo());
}

// A ledger may be damaged, or written by somebody else, in a folder that the host shares with other files.
TEST(Session, ALedgerDeletesOnlyRecordsWhateverItNames)
{
    // Written to memory, so that the leftovers below can be made from the bytes of a real record.
    std::string record;
    CoreUtil::SaveRawFrame(MakeMask(2, 2), Core::DataOutputString::Create(record));
    // The session's own ledger, and that of a session kept aside whose dump the host has deleted.
    for (const char* ledger : {"session.records", "session.unrestorable-2.records"}) {
        SCOPED_TRACE(ledger);
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        const FramePtr negative = editor->GetVideo();
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        const ioPath folder = editor.Setup.SessionFolder;
        // All of these must stay. Two are empty, as a record just created is, so being empty must
        // not be enough to count as a leftover. The session's own records are among the kept files
        // too, and only the dump that names them tells them from the leftovers.
        WriteText(folder / "notes.txt", "the host's");
        WriteText(folder / "session.unrestorable.json", ReadText(folder / "session.json"));
        WriteText(folder / "session.unrestorable.records", "");
        WriteText(folder / "other.records", "");
        WriteText(folder / ".saving-1234", "a save of somebody's");
        std::map<std::string, std::string> kept = ContentOf(folder);
        kept.erase("session.records"); // Rewritten.

        // What a killed process leaves: a record whole, cut short, and created but not yet written.
        const std::map<std::string, std::string> leftovers = {
            {"frame-1", record}, {"frame-2", record.substr(0, 30)}, {"frame-3", ""}};
        // A ledger has a line for each record, `+` and the name. The one made here goes on from
        // the real lines and adds the kept files, the leftovers and the session's own ledger, as
        // if all of them were records.
        std::string listed = ReadText(folder / "session.records");
        for (const auto& files : {kept, leftovers})
            for (const auto& [name, content] : files) {
                WriteText(folder / name, content);
                listed += "+" + name + "\n";
            }
        listed += "+session.records\n";
        // In the second round the session's own ledger stays as it was. The names then stand in a
        // ledger without a dump, whose records are due to be cleared away.
        WriteText(folder / ledger, listed);

        editor.Open();
        EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
        for (const auto& [name, content] : kept)
            EXPECT_TRUE(ContentOf(folder).contains(name) && ReadText(folder / name) == content) << name;
        for (const auto& [name, content] : leftovers)
            EXPECT_FALSE((folder / name).exists()) << name;
        // Opened once more, since the first opening has rewritten the ledger; something wrongly
        // dropped then would be noticed now.
        editor.Open();
        EXPECT_TRUE(SameFrame(editor->GetVideo(), negative)) << "the dump is still there";
        EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "and so is the ledger that holds it";
    }
}

/// Moves every frame of a saved history up by `by` places, as the dumps of earlier versions could have them.
void ShiftFrames(Core::Property& node, std::int64_t by)
{
    // Walks the whole tree, since steps and the mask states within them each have a FrameIndex.
    // The list of frames has to be moved by the same number of places, or the steps would name
    // other frames.
    for (std::size_t i = 0; i < node.Count(); ++i) {
        Core::Property& child = *node.ChildAt(i);
        if (child.Name() == "FrameIndex")
            child.SetValue(child.GetInt() + by);
        else
            ShiftFrames(child, by);
    }
}

TEST(Session, ItsDumpStaysInProportionToItsHistoryHoweverLongItRuns)
{
    Editor editor(Picture());
    const ioPath dump = editor.Setup.SessionFolder / "session.json";
    // Each round leaves a history of two steps: the opened picture and the last edit.
    const auto dumpAfter = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // Even rounds blur and odd ones negate. The counts used, 10 and 300, are both even, so
            // the last round is an odd one and each dump is measured with the same kind of edit at
            // its end.
            editor->Undo();
            editor->ApplyEffect(round % 2 == 0 ? EffectsOf(SettingsEffectBlur())
                                               : EffectsOf(SettingsEffectNegateVideo()));
        }
        editor->GetIO().SaveSession();
        EXPECT_EQ(editor->GetCurrentIndex(), 1U);
        return dump.file_size();
    };
    // Gives the first round a step to undo; from then on each round replaces step 1.
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const std::uint64_t first = dumpAfter(10);
    // The allowance is a fixed 64 bytes and does not grow with the rounds: one entry left behind
    // for each of 300 replaced frames would go far beyond it.
    EXPECT_LE(dumpAfter(300), first + 64);
    const FramePtr last = editor->GetVideo();
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), last));
    EXPECT_LE(dumpAfter(300), first + 64) << "after a restore too";

    // Earlier versions wrote the frames that the history no longer holds as empty entries.
    Core::Property old = Core::PropertySerializer::FromJson(ReadText(dump));
    Core::Property& frames = old["Undo"]["Frames"]["StorageItems"];
    // Taken as an object of its own before the list is rebuilt. The last entry is that of the
    // selection, and as nothing is selected it names no file and can serve as the pattern for the
    // empty ones.
    const Core::Property empty = *frames.ChildAt(frames.Count() - 1);
    ASSERT_EQ(empty["StorageItem"]["FileName"].GetString(), "") << "the selection slot";
    constexpr int kEmpty = 1000;
    // Every frame number goes up by 1000 while 1000 empty entries are put in front. A step that
    // named entry 1 now names entry 1001, which is the same record as before.
    ShiftFrames(old["Undo"], kEmpty);
    Core::Property shifted("", frames.Value());
    for (int i = 0; i < kEmpty; ++i)
        shifted.Add(empty);
    for (const Core::Property& item : frames)
        shifted.Add(item);
    frames.CopyDataFrom(shifted);
    editor.Object = nullptr;
    WriteText(dump, Core::PropertySerializer::ToJson(old));
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), last));
    // This save has to leave out the empty entries and number the frames afresh, or the file would
    // stay as long as the one just written by hand.
    editor->GetIO().SaveSession();
    EXPECT_LE(dump.file_size(), first + 64);
    editor->Undo();
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture()));
}

TEST(Session, GoesOnInTheFormatOfItsLastSave)
{
    Editor editor(Picture());
    // Saving as BMP changes the format that the session remembers, and after the restore
    // GetSettingsSave must still give both the file and its codec. A BMP file starts with the
    // letters BM, so another format under this name would be noticed.
    ASSERT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "out.bmp")), Status::Saved);
    editor->GetIO().SaveSession();
    editor.Open();
    ASSERT_EQ(editor->GetIO().Save(editor->GetIO().GetSettingsSave()), Status::Saved);
    EXPECT_THAT(ReadText(editor.Folder / "out.bmp"), testing::StartsWith("BM"));
}

TEST(Session, AFailedSaveIsToldAndLeavesTheOldSessionAndTheObjectAsTheyWere)
{
    Editor editor(Picture());
    editor->GetIO().SaveSession();
    const FramePtr original = editor->GetVideo();
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const FramePtr negative = editor->GetVideo();
    {
        // The record of a picture is longer than 100 bytes, so the save fails there, before a new
        // dump could replace the old one.
        const FileSizeLimit full(100);
        const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
        // The host is told why, not only where.
        EXPECT_THAT(failure->Description, testing::StartsWith("The session cannot be saved in " +
                                                              editor.Setup.SessionFolder.utf8string() + ": "));
        // The system's own text for a write beyond the file size limit has to come through to the
        // host.
        EXPECT_THAT(failure->Description, testing::HasSubstr("File too large"));
        EXPECT_THAT(failure->What, testing::HasSubstr("(LumetraError 4)"));
    }
    {
        // Elsewhere, since the object holds the session.
        const TempDir elsewhere;
        ILumetra::Initializer copy = editor.Setup;
        copy.SessionFolder = elsewhere / "work";
        // The copy has its own folder and so its own hold. It must show the picture of the first
        // save, since the negative was never completely written.
        std::filesystem::copy(editor.Setup.SessionFolder.c_str(), copy.SessionFolder.c_str());
        EXPECT_TRUE(SameFrame(ILumetra::Create(copy)->GetVideo(), original)) << "the old session is whole";
    }

    ioPath copy;
    // Copy, undo and redo all go on from memory. The log stays empty because the failure was
    // thrown to the caller and is not reported as an event as well.
    EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::Saved);
    editor->Undo();
    EXPECT_TRUE(editor->CanRedo());
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());

    EXPECT_FALSE(SessionSaveFailure(editor));
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), original));
}

// A cleaner of temporary files, or the user, may take the session folder away at any moment.
TEST(Session, ASaveKeepsThePicturesInMemorySoThatTheyOutliveTheFolder)
{
    Editor editor(Picture());
    const FramePtr original = editor->GetVideo();
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const FramePtr negative = editor->GetVideo();
    const std::uint64_t inMemory = editor->GetDataSize();
    editor->GetIO().SaveSession();
    EXPECT_EQ(editor->GetDataSize(), inMemory) << "only the memory budget moves pictures out";

    // From here on, pictures for display, saving and undo can come only from memory.
    std::filesystem::remove_all(editor.Setup.SessionFolder.c_str());
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "photo.bmp")), Status::Saved);
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), original));
    // Puts the object back at the negative, from which the reopened session is to start. The save
    // then has to write records again that it had already written once.
    editor->Redo();
    EXPECT_FALSE(SessionSaveFailure(editor)) << "the folder is made again, with all that the session needs";
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());

    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), original));
}

TEST(Session, ASaveThatCannotMakeTheFolderAgainSaysWhy)
{
    Editor editor(Picture());
    const ioPath folder = editor.Setup.SessionFolder;
    // A plain file now stands where the folder was, so the folder cannot be made. The save has to
    // give the system's reason and leave that file alone.
    std::filesystem::remove_all(folder.c_str());
    WriteText(folder, "somebody's file");
    const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
    EXPECT_THAT(failure->What, testing::StartsWith("The session cannot be saved in " + folder.utf8string() + ": "));
    EXPECT_THAT(failure->What, testing::HasSubstr("Not a directory"));
    EXPECT_THAT(failure->What, testing::EndsWith("(LumetraError 4)"));
    EXPECT_EQ(ReadText(folder), "somebody's file");
}

TEST(Session, OnceThePictureIsLostNoSaveReturnsAsIfItHadWritten)
{
    // The picture and its selection fill the memory that the history keeps frames in, so the selection goes to disk.
    constexpr std::uint32_t kWidth = 8000;
    constexpr std::uint32_t kHeight = 7000;
    const CropInfo all{0, kWidth, 0, kHeight};
    // The picture takes 8000 x 7000 x 4 = 224,000,000 bytes. That is less than the ten pictures of
    // 26,214,400 bytes, 262,144,000 together, with which the next test fills the memory, so it is
    // the selection that goes over.
    Editor editor(DataVideoFF::Create(PixFmt::Bgra, {kWidth, kHeight}, Color::Gray(100)));
    const Ptr<ISettingsPainter> painter = SettingsPainter::Create();
    painter->SetCurrentTool(editor->GetCurrentTool());
    editor->AddMask(MakeMask(kWidth, kHeight, all, 90), MaskInfo(all, MaskInfo::MaskInfoEx(painter, {})));
    editor->GetIO().SaveSession(); // Once the selection has been written.
    std::filesystem::remove_all(editor.Setup.SessionFolder.c_str());

    // The only copy of the selection went with the folder, so the masked picture cannot be shown.
    // The image save and the session save must then both fail rather than write a state without
    // the selection.
    EXPECT_FALSE(editor->GetVideoMasked());
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "photo.bmp")), Status::Failed);
    const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
    ASSERT_TRUE(failure) << "the session that the host would go on from is not on disk";
    EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
    EXPECT_THAT(failure->Description, testing::HasSubstr("No such file or directory"));
    EXPECT_THAT(failure->What, testing::HasSubstr("(LumetraError 4)"));
    // The loss is reported once and the failed image save once. The failed session save was thrown
    // and adds no event.
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("FATAL_ERROR", "SAVE"));
    EXPECT_FALSE((editor.Folder / "photo.bmp").exists());
}

TEST(Session, PicturesThatCannotBeSwappedOutStayAndTheHostIsToldOnce)
{
    // Ten of these fill the memory that the history keeps pictures in before it swaps.
    const auto large = [](unsigned step) {
        // Each byte of the colour is multiplied by step + 1, from 1, 2, 3, 4 at step 0 to 11, 22,
        // 33, 44 at step 10. None passes 255, so no two steps have the same colour.
        return DataVideoFF::Create(PixFmt::Bgra, {4096, 1600}, Color::FromRGBA(0x01020304U * (step + 1)));
    };
    // What the host is shown at each step, for the walk through the history to compare with.
    std::vector<std::size_t> shown;
    const auto digest = [](const FramePtr& frame) {
        // Mixes the rows in order, so that the test keeps one number for a step and not its frame
        // of about 26 MB. A null frame gives 0.
        std::size_t hash = 0;
        for (std::uint32_t y = 0; frame && y < frame->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const char*>(frame->GetPlane().Row(y));
            hash = hash * 31 + std::hash<std::string_view>()({row, frame->GetPlane().Width});
        }
        return hash;
    };
    Editor editor(large(0));
    shown.push_back(digest(editor->GetVideo()));
    {
        const FileSizeLimit full(100);
        for (unsigned step = 1; step <= 10; ++step) {
            editor->AddSettings(SettingsCore(EffectOf(SettingsEffectNegateVideo())), large(step), nullptr, {});
            shown.push_back(digest(editor->GetVideo()));
        }
        // Waits for the report to arrive. There must be just one, however many pictures could not
        // be written.
        const auto told = editor.Log.TakeWhen([](const auto& log) { return !log.Errors.empty(); });
        ASSERT_THAT(told.ErrorNames(), ElementsAre("SWAP"));
        EXPECT_EQ(CodeOf(told.Errors[0]), LumetraError::StorageFailed);
        EXPECT_THAT(DescriptionOf(told.Errors[0]), testing::HasSubstr(editor.Setup.SessionFolder.utf8string()));
        EXPECT_THAT(DescriptionOf(told.Errors[0]), testing::HasSubstr("File too large"));

        // Runs from step 9 down to 0: the condition compares the old value and then lowers it,
        // which lets an unsigned counter stop after 0.
        for (std::uint32_t step = 10; step-- > 0;) {
            editor->Undo();
            EXPECT_EQ(digest(editor->GetVideo()), shown[step]) << "step " << step;
        }
        EXPECT_FALSE(editor->CanUndo());
        for (std::uint32_t step = 1; step <= 10; ++step) {
            editor->Redo();
            EXPECT_EQ(digest(editor->GetVideo()), shown[step]) << "step " << step;
        }
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    }
    // The size limit has ended with the block, so the pictures that had to stay in memory can now
    // be written with the session.
    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_EQ(digest(editor->GetVideo()), shown[10]);
    editor->Undo();
    EXPECT_EQ(digest(editor->GetVideo()), shown[9]);
    // All eleven digests differ; otherwise a step that shows the picture of another could pass the
    // comparisons above.
    EXPECT_EQ(std::set(shown.begin(), shown.end()).size(), shown.size()) << "the steps can be told apart";
}

/// A record cut short, one that is whole but of another frame, and one that has gone.
std::vector<std::function<void(const ioPath&)>> RecordDamages()
{
    // Captured by value below, because the returned functions outlive this string.
    std::string smaller;
    CoreUtil::SaveRawFrame(MakeMask(2, 2), Core::DataOutputString::Create(smaller));
    return {
        [](const ioPath& record) { std::filesystem::resize_file(record.c_str(), record.file_size() - 1); },
        [smaller](const ioPath& record) { WriteText(record, smaller); },
        [](const ioPath& record) { ASSERT_TRUE(record.remove()); },
    };
}

TEST(Session, ADamagedRecordCostsOnlyItsStep)
{
    for (const auto& damage : RecordDamages()) {
        Editor editor(Picture());
        std::vector<FramePtr> pictures{editor->GetVideo()};
        for (const EffectsSettings& effects : {EffectsOf(SettingsEffectNegateVideo()), EffectsOf(SettingsEffectBlur()),
                                               EffectsOf(SettingsEffectNegateVideo())}) {
            editor->ApplyEffect(effects);
            pictures.push_back(editor->GetVideo());
        }
        editor->Undo();
        editor->GetIO().SaveSession();
        // The history stands at step 2 of 0 to 3, so both neighbours lose their record. The living
        // object does not need these files, and the damage shows only after Open.
        damage(RecordOf(editor, 1));
        damage(RecordOf(editor, 3));

        editor.Open();
        ASSERT_EQ(editor->GetCurrentIndex(), 2U);
        // Step 0 still has a whole record, yet undo is not offered, since the way there leads
        // through step 1.
        EXPECT_FALSE(editor->CanUndo());
        EXPECT_FALSE(editor->CanRedo());
        // Asked all the same, the object reports one error for each call and stays at step 2 with
        // its picture.
        editor->Undo();
        editor->Redo();
        EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("UNDO", "REDO"));
        EXPECT_EQ(editor->GetCurrentIndex(), 2U);
        EXPECT_TRUE(SameFrame(editor->GetVideo(), pictures[2]));

        // The readable steps go on as before, also through another session.
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        // The new negative takes the place of the damaged step 3, so redo works again, here and
        // after another session. Undo from step 2 is not tried, as step 1 is still lost.
        EXPECT_TRUE(SameFrame(editor->GetVideo(), pictures[3]));
        editor->Undo();
        editor->GetIO().SaveSession();
        editor.Open();
        EXPECT_TRUE(SameFrame(editor->GetVideo(), pictures[2]));
        editor->Redo();
        EXPECT_TRUE(SameFrame(editor->GetVideo(), pictures[3]));
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    }
}

TEST(Session, ADamagedClipCostsOnlyTheMaskMovesThatExchangeIt)
{
    for (const auto& damage : RecordDamages()) {
        Editor editor(Picture());
        // Squares of 10, 20 and 30 pixels make the mask states 1 to 3 of step 0, and the undo goes
        // back to state 2. A move between states exchanges a clip with the mask, and each clip has
        // a record.
        for (const std::uint32_t size : {10U, 20U, 30U}) {
            const CropInfo rect{0, size, 0, size};
            editor->AddMask(MakeMask(40, 30, rect, 90), MaskInfo(rect, {}));
        }
        editor->Undo();
        const FramePtr mask = editor->GetMaskVideo(kNoIndex);
        editor->GetIO().SaveSession();
        // Undoing from mask state 2 exchanges its clip, redoing that of state 3.
        damage(RecordOf(editor, 0, 2));
        damage(RecordOf(editor, 0, 3));

        editor.Open();
        // The ten rounds are a bound: a move that stayed possible for ever would fail the checks
        // below instead of hanging the test.
        for (int i = 0; i < 10 && editor->CanUndo(); ++i)
            editor->Undo();
        for (int i = 0; i < 10 && editor->CanRedo(); ++i)
            editor->Redo();
        EXPECT_FALSE(editor->CanUndo());
        EXPECT_FALSE(editor->CanRedo());
        // Wherever the damage is noticed, in the loops or here, each direction may be reported
        // only once, and the mask must stay in state 2.
        editor->Undo();
        editor->Redo();
        EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("UNDO", "REDO"));
        EXPECT_EQ(editor->GetCurrentMaskIndex(), 2U);
        EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), mask));

        // A new mask step records a clip of its own, so it goes back and forth.
        const CropInfo rect{20, 40, 0, 30};
        // A deep copy, so that filling columns 20 to 39 does not change the frame that `mask` is
        // compared with later.
        const FramePtr added = mask->Copy(CopyMode::Deep);
        added->Fill(Color::Gray(90), rect);
        editor->AddMask(added, MaskInfo(rect, {}));
        ASSERT_TRUE(editor->CanUndo());
        editor->Undo();
        EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), mask));
        // Back in state 2, whose own clip is still damaged, so the way back ends here.
        EXPECT_FALSE(editor->CanUndo());
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    }
}

TEST(Session, ARecordOfTheCurrentPictureOrSelectionThatCannotBeReadIsNamedWithWhy)
{
    const struct
    {
        bool Selection;
        bool Removed;
        const char* Why;
    } cases[] = {
        {false, true, "No such file or directory"},
        {false, false, "is not a whole frame of its listed size"},
        {true, true, "No such file or directory"},
        {true, false, "is not a whole frame of its listed size"},
    };
    // Both kinds of frame with both kinds of loss. A damaged neighbour costs only its step, but
    // without the current picture or selection there is nothing to go on from, so the whole
    // session is put aside.
    for (const auto& [selection, removed, why] : cases) {
        SCOPED_TRACE(testing::Message() << (selection ? "selection " : "picture ") << why);
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        const CropInfo rect{0, 10, 0, 10};
        editor->AddMask(MakeMask(40, 30, rect, 90), MaskInfo(rect, {}));
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        // Looked up after the release, which works since RecordOf needs only the files. The effect
        // made step 1, and the record of the selection is the one listed for state 0 of that
        // step's masks.
        const ioPath record = selection ? RecordOf(editor, 1, 0) : RecordOf(editor, 1);
        if (removed)
            ASSERT_TRUE(record.remove());
        else
            std::filesystem::resize_file(record.c_str(), record.file_size() - 1);

        editor.Object = ILumetra::Create(editor.Setup);
        editor->RegisterCoreEventHandler(&editor.Log);
        editor->GetIO().FinishSessionRestore();
        const auto told = editor.Log.Take();
        ASSERT_THAT(told.ErrorNames(), ElementsAre("RESTORE"));
        EXPECT_THAT(DescriptionOf(told.Errors[0]), testing::HasSubstr(record.utf8string()));
        EXPECT_THAT(DescriptionOf(told.Errors[0]), testing::HasSubstr(why));
        EXPECT_TRUE((editor.Setup.SessionFolder / "session.unrestorable.json").exists());
    }
}

/// What a host sees of the history at its position.
struct Sight
{
    std::uint32_t Step = 0;
    std::uint32_t MaskStep = 0;
    FramePtr Picture;
    FramePtr Mask;
    std::vector<std::pair<ShapeType, double>> Shapes; ///< Kind and place of each visible one.
};

Sight SightOf(const Editor& editor)
{
    // Shapes are reduced to their kind and horizontal place, enough to tell added, removed and
    // moved ones apart. A shape moved only up or down would look the same.
    Sight sight{editor->GetCurrentIndex(),
                editor->GetCurrentMaskIndex(),
                editor->GetVideo(),
                editor->GetMaskVideo(kNoIndex),
                {}};
    for (const ShapeInfo& shape : editor->GetVisibleShapes(ShapeType::All))
        sight.Shapes.emplace_back(shape->GetShapeType(), shape->Position.PositionX);
    return sight;
}

testing::AssertionResult Same(const Sight& a, const Sight& b)
{
    // Numbers and shapes are compared before pixels, so a failure names the plainest difference
    // first. `a` is what was found and `b` what was expected.
    if (a.Step != b.Step || a.MaskStep != b.MaskStep)
        return testing::AssertionFailure()
               << "at step " << a.Step << "." << a.MaskStep << ", not " << b.Step << "." << b.MaskStep;
    if (a.Shapes != b.Shapes)
        return testing::AssertionFailure() << "other shapes";
    // The `!` turns each pointer into a truth value: one null mask is a difference, while two
    // nulls agree and skip the comparison of pixels.
    if (!a.Mask != !b.Mask)
        return testing::AssertionFailure() << (a.Mask ? "a mask" : "no mask") << " where the other has none";
    if (a.Mask && !SameFrame(a.Mask, b.Mask))
        return testing::AssertionFailure() << "another mask";
    return SameFrame(a.Picture, b.Picture);
}

/// Draws a blue pixel for each line.
struct LineRenderer final : IShapeRenderer
{
    RenderResult RenderShape(FramePtr picture, const ShapeInfo& shape) override
    {
        // Shapes of other kinds get an empty result. For a line, the single pixel in column 0 and
        // row 0 is filled in the frame that was passed in, and that frame is returned.
        if (!shape->In(ShapeType::Line))
            return {};
        picture->Fill(Color(0, 0, 255), {0, 1, 0, 1});
        return {picture, {0, 0, 1, 1}};
    }
};

/// One kind of public call that records a step, and what comes before it.
struct Recording
{
    // `Name` becomes part of the test's name, `Prepare` makes the state that the call needs, and
    // `Record` has to change something that SightOf sees, or the test stops early.
    const char* Name;
    std::function<void(Editor&)> Prepare;
    std::function<void(Editor&)> Record;
};

// GoogleTest finds this function through the type and prints the name of a failing case instead of
// the bytes of the struct.
void PrintTo(const Recording& recording, std::ostream* out)
{
    *out << recording.Name;
}

// Columns 5 to 24 and rows 4 to 19 of the 40 x 30 picture, 20 x 16 pixels, so there is unselected
// area on every side.
constexpr CropInfo kRegion{5, 25, 4, 20};

// The painter may be null, which gives a selection without a tool. It is the painter that sets the
// selection cases apart: that of a tool, the plain one of a host, or none.
void SelectRegion(Editor& editor, const Ptr<ISettingsPainter>& painter)
{
    editor->AddMask(MakeMask(40, 30, kRegion, 90), MaskInfo(kRegion, {painter, {}}));
}

ShapeInfo LineAt(double x)
{
    // Only `x` can be chosen, since that is the coordinate that SightOf compares.
    ShapeInfo line = LineInfo::Create(IToolsId::Value::NONE);
    line->MoveTo({x, 0.5});
    return line;
}

SettingsCore RemovalOnBlue(const ioPath& image = {})
{
    // The colour is set in every case; the one case that passes an image writes that file before
    // it calls this.
    SettingsCore step(EffectOf(SettingsEffectRemoveBackground()));
    const auto background = MakeRef<BackgroundSettings>();
    background->SetBgColor(Color(0, 0, 255));
    background->SetBgFileName(image.utf8string());
    step.SetBackgroundSettings(background);
    return step;
}

SettingsEffectTranspose QuarterTurn()
{
    // AddAngle90 changes an existing settings object, so it cannot stand inside the EffectsOf
    // call. The 40 x 30 picture becomes one of 30 x 40, so neighbouring steps differ in size.
    SettingsEffectTranspose turn;
    turn.AddAngle90();
    return turn;
}

const auto kNothing = [](Editor&) {};
const auto kNegate = [](Editor& editor) { editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo())); };
const auto kSelectByTool = [](Editor& editor) { SelectRegion(editor, SettingsPainterSelLasso::Create()); };
const auto kLine = [](Editor& editor) { editor->AddShape(LineAt(0.5), nullptr); };

// Each records a step through another public call; every painter's stroke is tried likewise with the painter tests.
const Recording kRecordings[] = {
    {"Effect", kNothing, kNegate},
    {"GenericEffect", kNothing,
     [](Editor& e) {
         e->ApplyEffect(EffectsSettings(EffectSettingsSimple::Create(std::make_shared<SettingsEffectBlur>())));
     }},
    {"EffectOfTheHost", kNothing,
     [](Editor& e) {
         // The scripted effect is a local and gone when this call ends, so undo, redo and restore
         // have to show the recorded pictures and cannot count on running it again.
         const ScriptedEffect effect([](FramePtr& frame, Core::IProgressController&) {
             frame = RunEffect(SettingsEffectNegateVideo(), frame);
         });
         e->ApplyEffect(ScriptedEffect::Request(true));
     }},
    {"Tiles", kNothing,
     [](Editor& e) {
         const auto tiles = TileSettings::Create(2, 1);
         // Only one of the two tiles gets an effect; the other stays without.
         tiles->Effect(1, 0) = {EffectOf(SettingsEffectNegateVideo())};
         e->ApplyEffect(EffectsSettings(tiles));
     }},
    {"EffectsOfStepsOfTheirOwn", kNothing,
     [](Editor& e) {
         EffectsSettings two = EffectsOf(SettingsEffectNegateVideo(), SettingsEffectBlur());
         // Splits the call into two steps. One undo then leads to the negative and not to the
         // opened picture, which is why the test compares with a sight taken after its undo.
         two.Effects()[0]->HelperSetting().SetApplyMode(HelperSettings::ApplySettings::OwnStep);
         e->ApplyEffect(two);
     }},
    {"EffectReplacingTheStep", kNegate,
     [](Editor& e) {
         EffectsSettings replacing = EffectsOf(SettingsEffectBlur());
         // Takes the place of the step that kNegate made instead of adding one, so the undo leads
         // from the blurred picture straight to the opened one.
         replacing.Effects()[0]->HelperSetting().SetUndoSet(true);
         e->ApplyEffect(replacing);
     }},
    {"Crop", kSelectByTool, [](Editor& e) { e->ApplyEffect(EffectsOf(SettingsEffectCrop(2, 3, 30, 20))); }},
    {"QuarterTurn", kSelectByTool, [](Editor& e) { e->ApplyEffect(EffectsOf(QuarterTurn())); }},
    {"Rotation", kLine, [](Editor& e) { e->ApplyEffect(EffectsOf(SettingsEffectRotate({}, 10, Color()))); }},
    {"Resize", kSelectByTool,
     [](Editor& e) {
         e->ApplyEffect(EffectsOf(SettingsResizer({20, 15}, SettingsResizer::ResizeMode::Exact)));
     }},
    {"BackgroundRemoval", kSelectByTool, [](Editor& e) { e->ApplyEffect(RemovalOnBlue()); }},
    {"ImageBackground", kSelectByTool,
     [](Editor& e) {
         // A gray file written as a mask serves as the background image. With 6 x 20 pixels it has
         // neither the size nor the proportions of the picture.
         const ioPath image = e.Folder / "ground.pgm";
         e->GetIO().SaveMask(image, MakeMask(6, 20));
         e->ApplyEffect(RemovalOnBlue(image));
     }},
    {"MergedForeground",
     [](Editor& e) {
         kSelectByTool(e);
         e->ApplyEffect(RemovalOnBlue());
     },
     [](Editor& e) { e->GetBackground().MergeForeground(); }},
    {"SelectionOfATool", kNothing, kSelectByTool},
    {"SelectionOfTheHost", kNothing, [](Editor& e) { SelectRegion(e, SettingsPainter::Create()); }},
    {"SelectionWithoutPainter", kNothing, [](Editor& e) { SelectRegion(e, nullptr); }},
    {"SelectionFromAFile", kNothing,
     [](Editor& e) {
         const ioPath file = e.Folder / "mask.pgm";
         // Only writes the file; the LoadMask that follows is the call that records a step.
         e->GetIO().SaveMask(file, MakeMask(40, 30, kRegion, 90));
         e->GetIO().LoadMask(file);
     }},
    {"GrownSelection", kSelectByTool, [](Editor& e) { e->ResizePaintedArea(2); }},
    {"SelectionTakenBack", kSelectByTool, [](Editor& e) { e->ResetMask(0); }},
    {"Shape", kNothing, kLine},
    {"Shapes", kNothing,
     [](Editor& e) {
         e->AddShapes({LineAt(0.2), ArrowInfo::Create(IToolsId::Value::NONE)});
     }},
    {"ShapeWithPixels", kNothing,
     [](Editor& e) { e->AddShape(PixmapInfo::Create(IToolsId::Value::NONE), NoiseFrame(PixFmt::Bgra, 8, 6)); }},
    {"MovedShape", kLine,
     [](Editor& e) {
         ShapeInfo line(e->GetShapeInfo(0, kNoIndex).GetImpl());
         // From 0.5 to 0.7, a move that SightOf can see.
         line->MoveTo({0.7, 0.5});
         e->ChangeShape(line);
     }},
    {"RemovedShapes", kLine, [](Editor& e) { e->RemoveShapes(ShapeType::All); }},
    {"Paste", [](Editor& e) { e->AddShape(PixmapInfo::Create(IToolsId::Value::NONE), nullptr); },
     [](Editor& e) { e->Paste(e->GetShapes(ShapeType::Pixmap).at(0), NoiseFrame(PixFmt::Rgb, 60, 30)); }},
    {"AppliedShapes", kLine,
     [](Editor& e) {
         // Changes one pixel for the line, which is enough for the picture to differ once the
         // shapes are applied.
         LineRenderer renderer;
         e->ApplyShapes(renderer);
     }},
    {"Cut", kNothing, [](Editor& e) { e->CopyPaste(CutSettings::Create(e->GetRectangleContours(kRegion))); }},
    {"ResetToTheOpenedImage", kNegate, [](Editor& e) { e->Reset(ResetSettings(kNoIndex)); }},
    {"ResetKeepingTheMasks",
     [](Editor& e) {
         // The selection is made on the opened picture and the negative comes after it, so the
         // reset to step 0 finds a mask there to keep.
         SelectRegion(e, SettingsPainter::Create());
         kNegate(e);
     },
     [](Editor& e) {
         ResetSettings reset(0);
         reset.SetKeepSrcMask(true);
         e->Reset(reset);
     }},
    {"ResetKeepingTheCurrentMask",
     [](Editor& e) {
         // The other way round: the selection is made on the negative, so the mask to keep is the
         // current one and not that of step 0.
         kNegate(e);
         kSelectByTool(e);
     },
     [](Editor& e) {
         ResetSettings reset(0);
         reset.SetKeepCurrentMask(true);
         reset.SetToolId(ToolsId(IToolsId::Value::CROP));
         e->Reset(reset);
     }},
    {"Transaction", kNothing,
     [](Editor& e) {
         IUndoTransactionManager& transaction = e->GetUndoTransactionManager();
         transaction.BeginTransaction();
         // A selection, a shape and an effect go into one commit, so the session has to keep three
         // kinds of change that were recorded together.
         SelectRegion(e, SettingsPainter::Create());
         kLine(e);
         kNegate(e);
         transaction.CommitTransaction();
     }},
    {"AddedStep", kNothing,
     [](Editor& e) {
         // Picture and mask are handed over ready made and are not the result of the named effect.
         // A restore that ran the effect instead of reading the records would show another
         // picture.
         e->AddSettings(SettingsCore(EffectOf(SettingsEffectNegateVideo())), NoiseFrame(PixFmt::Rgb, 40, 30, 7),
                        MakeMask(40, 30, kRegion, 90), MaskInfo(kRegion, {SettingsPainter::Create(), {}}));
     }},
    {"ReplacedStep", kNegate,
     [](Editor& e) {
         e->ReplaceCurrent(SettingsCore(EffectOf(SettingsEffectNegateVideo())), NoiseFrame(PixFmt::Rgb, 40, 30, 7),
                           MakeMask(40, 30, kRegion, 90), MaskInfo(kRegion, {SettingsPainter::Create(), {}}));
     }},
};

class EveryRecording : public testing::TestWithParam<Recording>
{};

TEST_P(EveryRecording, IsRestoredWithItsSessionAndStillUndoes)
{
    Editor editor(Picture());
    GetParam().Prepare(editor);
    const Sight before = SightOf(editor);
    GetParam().Record(editor);
    const Sight recorded = SightOf(editor);
    // Guards the rest: if the call recorded nothing, the comparisons below could hold without
    // showing anything.
    ASSERT_FALSE(Same(recorded, before)) << "the call records nothing";
    // Undo and redo are tried first in the object that made the step, so that a difference after
    // Open can be put down to saving or restoring.
    editor->Undo();
    const Sight undone = SightOf(editor);
    editor->Redo();
    ASSERT_TRUE(Same(SightOf(editor), recorded));
    ASSERT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());

    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_TRUE(Same(SightOf(editor), recorded));
    editor->Undo();
    EXPECT_TRUE(Same(SightOf(editor), undone));
    editor->Redo();
    EXPECT_TRUE(Same(SightOf(editor), recorded));
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
}

// Names each test after its case, so one ends in "/Crop". GoogleTest accepts only letters, digits
// and underscores here, and no name twice.
INSTANTIATE_TEST_SUITE_P(Session, EveryRecording, testing::ValuesIn(kRecordings),
                         [](const auto& test) { return test.param.Name; });

// A dialog that rolls back its transaction leaves the history as it found it, and so does the session saved after.
// The copy holds the line on the negative: the line on the opened picture was never saved, before or after a restore.
TEST(Save, AnUndoFromTheSavedStateIsUnsavedAndTheRedoSavedAgain)
{
    Editor editor(Picture());
    editor->AddShape(LineAt(0.5), nullptr);
    kNegate(editor);
    ioPath copy;
    ASSERT_EQ(editor->GetIO().SaveCopy(copy), ILumetraIO::SaveStatus::Saved);
    // The second round repeats the checks on a restored object, so the mark of what was saved has
    // to be part of the session.
    for (const bool restored : {false, true}) {
        if (restored) {
            editor->GetIO().SaveSession();
            editor.Open();
        }
        EXPECT_TRUE(editor->GetIO().IsSaved()) << restored;
        editor->Undo();
        EXPECT_FALSE(editor->GetIO().IsSaved()) << restored;
        editor->Redo();
        EXPECT_TRUE(editor->GetIO().IsSaved()) << restored;
    }
}

TEST(Session, KeepsWhatCouldBeRedoneBeforeATransactionThatWasRolledBack)
{
    const std::pair<const char*, std::function<void(Editor&)>> changes[] = {
        {"crop", [](Editor& e) { e->ApplyEffect(EffectsOf(SettingsEffectCrop(2, 3, 30, 20))); }},
        {"shape", kLine},
        {"mask", kSelectByTool},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Editor editor(Picture());
        kNegate(editor);
        const Sight negated = SightOf(editor);
        // Leaves the negative as a step to redo. A new edit would cut it off, which is what the
        // rollback has to take back.
        editor->Undo();
        const Sight opened = SightOf(editor);

        IUndoTransactionManager& transaction = editor->GetUndoTransactionManager();
        transaction.BeginTransaction();
        change(editor);
        transaction.RollbackTransaction();
        EXPECT_TRUE(Same(SightOf(editor), opened));
        EXPECT_TRUE(editor->CanRedo());

        editor->GetIO().SaveSession();
        // The dump written after the rollback must still name the record of the step to redo, or
        // the redo below would fail.
        editor.Open();
        EXPECT_TRUE(Same(SightOf(editor), opened));
        editor->Redo();
        EXPECT_TRUE(Same(SightOf(editor), negated));
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    }
}

// An undo and a reset within a transaction that is rolled back: both go, in the object and in the session saved after,
// and the undo can still be made.
TEST(Session, KeepsTheHistoryOfATransactionWhoseUndoAndResetWereRolledBack)
{
    Editor editor(Picture());
    // The steps are 1 negative, 2 cropped, 3 negative again. Within the transaction an undo goes
    // to 2 and a reset goes by step 1, and the rollback has to return to 3 from both.
    kNegate(editor);
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(2, 3, 30, 20)));
    kNegate(editor);
    const Sight last = SightOf(editor);

    IUndoTransactionManager& transaction = editor->GetUndoTransactionManager();
    transaction.BeginTransaction();
    editor->Undo();
    const Sight undone = SightOf(editor);
    ResetSettings reset(1);
    reset.SetKeepSrcMask(true);
    reset.SetKeepCurrentMask(true);
    editor->Reset(reset);
    transaction.RollbackTransaction();
    EXPECT_TRUE(Same(SightOf(editor), last));
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    EXPECT_FALSE(editor->CanRedo());

    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    EXPECT_TRUE(Same(SightOf(editor), last));
    editor->Undo();
    EXPECT_TRUE(Same(SightOf(editor), undone));
}

TEST(Project, ReopensAloneWithPictureAndShapes)
{
    // The project lies outside the first editor's own folder, so what the second editor shows can
    // come only from the project.
    const TempDir keep;
    const ioPath project = keep / "work.lumetra";
    FramePtr picture;
    ShapeInfo arrow = ArrowInfo::Create(IToolsId::Value::SHAPE_ARROW);
    {
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        // A project does not give this shape back: after the reopening only the arrow is expected.
        editor->AddShape(LassoInfo::Create(IToolsId::Value::NONE), nullptr);
        arrow->MoveTo({0.2, 0.7});
        editor->AddShape(arrow, nullptr);
        // Index 1 is the arrow, after the lasso at 0. It is read back so that the reopened shape
        // is compared with the one that the object held when it saved.
        arrow = editor->GetShapeInfo(1, kNoIndex).GetImpl();
        picture = editor->GetVideo();

        ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
        EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), ElementsAre("session.records")) << "which holds the name";
        // Saving a project leaves the image's own settings alone: the format stays PNG, and the
        // image still counts as unsaved.
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileExt(), "png");
        EXPECT_FALSE(editor->GetIO().IsSaved());
    }
    Editor editor;
    editor.Setup.File = project;
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), picture));
    EXPECT_THAT(editor->GetShapes(ShapeType::All), ElementsAre(arrow));
    // The shapes are part of what was saved, not a step after it.
    EXPECT_FALSE(editor->CanUndo());
    // With no step to undo, the call must leave the arrow in place.
    editor->Undo();
    EXPECT_THAT(editor->GetVisibleShapes(ShapeType::All), ElementsAre(arrow));
}

TEST(Project, ThatCannotBeRestoredSaysWhy)
{
    const TempDir keep;
    const ioPath project = keep / "work.lumetra";
    {
        Editor editor(Picture());
        ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
    }
    // Gives the reason for a refusal, or "opened" if there was none, which then shows as a plain
    // mismatch of text.
    const auto openingError = [&](const ILumetra::Initializer& setup) {
        try {
            ILumetra::Create(setup);
        } catch (const Tavrin::ImageLoaderException& error) {
            return GetDescription(error);
        }
        return std::string("opened");
    };
    Editor editor;
    editor.Setup.File = project;
    editor.Setup.ProductID = "another";
    EXPECT_EQ(openingError(editor.Setup),
              "Cannot open " + project.utf8string() + ": it was saved under another ProductID");
    // The right ProductID again, so that the second refusal can come only from the session folder,
    // which is cleared next.
    editor.Setup.ProductID = "test";
    editor.Setup.SessionFolder = {};
    EXPECT_EQ(openingError(editor.Setup), "Cannot open " + project.utf8string() +
                                              ": a project opens only with a session folder and a session name");
}

using Entries = std::vector<std::pair<std::string, std::string>>;

/// A project saved from a picture: its entries, decrypted and in order, and the picture.
std::pair<Entries, FramePtr> MakeProject()
{
    Editor editor(Picture(3));
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const ioPath project = editor.Folder / "made.lumetra";
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function has one to give.
    EXPECT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
    const auto archive = Tavrin::BlobDeserializerZip::Create(project, Tavrin::SaltPassword(editor.Setup.ProductID));
    Entries entries;
    // The archive gives the record first and the dump last. Each pair is added with empty content
    // and filled through the reference from emplace_back, which is used before the next addition
    // can move the pairs.
    for (const std::string& name : archive->GetEntryNames())
        archive->ReadEntry(name, Core::DataOutputString::Create(entries.emplace_back(name, "").second));
    return {entries, editor->GetVideo()};
}

void Pack(const ioPath& project, const Entries& entries)
{
    // Uses the ProductID that the editors of these tests have, so an archive refused later is
    // refused for its entries and not for its encryption.
    const auto archive = Tavrin::BlobSerializerZip::Create(Tavrin::SaltPassword("test"));
    for (const auto& [name, content] : entries)
        archive->CreateEntry(name)->Write(content.data(), content.size());
    Core::ReplaceFile(project, archive->Finish()->GetBytes());
}

std::uint32_t Crc32(std::string_view data)
{
    // The CRC-32 of zip files, worked out bit by bit from the lowest. `0U - (crc & 1U)` is all
    // ones if the lowest bit is set and 0 otherwise, which applies the polynomial without a
    // branch. Empty data gives ~0xFFFFFFFF, which is 0.
    constexpr std::uint32_t kPolynomial = 0xEDB88320;
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : data) {
        // The cast is needed where char is signed: byte 0x80 would widen to 0xFFFFFF80 and change
        // the upper bits as well.
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (kPolynomial & (0U - (crc & 1U)));
    }
    return ~crc;
}

/// The zip archive that a common tool writes by default: stored, and not encrypted.
void PackPlain(const ioPath& project, const Entries& entries)
{
    // Appends the low `bytes` bytes of `value`, lowest first, as the zip format wants them:
    // 0x04034b50 in 4 bytes becomes 50 4B 03 04, which begins with the letters PK.
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int byte = 0; byte < bytes; ++byte)
            out += static_cast<char>(value >> (8 * byte) & 0xFF);
    };
    // Local headers and contents gather in `files` and the central directory in `directory`. They
    // are joined after the loop, when the sizes and offsets for the end record are known.
    std::string files;
    std::string directory;
    for (const auto& [name, content] : entries) {
        // Version 2.0, UTF-8 name, stored, 1980-01-01, CRC, both sizes, name length, no extra field.
        std::string header;
        // The local header and the directory entry have these fields in common, so they are built
        // once and used in both.
        put(header, 20, 2);
        put(header, 0x800, 2);
        put(header, 0, 2);
        // The low two bytes are the time, midnight, and the high two the date: 0x21 is day 1 plus
        // 32 times month 1, with 0 years after 1980.
        put(header, std::uint64_t{0x21} << 16, 4);
        put(header, Crc32(content), 4);
        put(header, content.size(), 4);
        put(header, content.size(), 4);
        put(header, name.size(), 2);
        put(header, 0, 2);
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        directory += header;
        put(directory, 0, 2); // No comment,
        put(directory, 0, 2); // the first disk,
        put(directory, 0, 6); // no attributes.
        // The offset of this entry's local header, which is the length of `files` before the entry
        // is added to it: 0 for the first. Taken after the addition, it would point past the
        // entry.
        put(directory, files.size(), 4);
        directory += name;
        put(files, 0x04034b50, 4);
        files += header + name + content;
    }
    std::string end;
    put(end, 0x06054b50, 4);
    // Four zero bytes are the two disk numbers. The count of entries follows twice, for this disk
    // and in total, then the size of the directory and its offset, which is the length of all that
    // stands before it.
    put(end, 0, 4);
    put(end, entries.size(), 2);
    put(end, entries.size(), 2);
    put(end, directory.size(), 4);
    put(end, files.size(), 4);
    put(end, 0, 2);
    WriteText(project, files + directory + end);
}

/// Every file of a folder with its content.
TEST(Project, UnpacksItsRecordsUnderNewNamesAndNothingElse)
{
    auto [entries, picture] = MakeProject();
    ASSERT_EQ(entries.size(), 2U);
    // Its record is named like another session's dump, and it holds a host's file too.
    const std::string record = entries[0].first;
    std::string& dump = entries[1].second;
    // The name is changed in the dump and in the entry alike, so the project stays complete in
    // itself and only the clash with the files in the folder is tested.
    dump.replace(dump.find(record), record.size(), "other.json");
    entries[0].first = "other.json";
    // Inserted last, because it shifts the other entries, after which `dump` would no longer refer
    // to the dump.
    entries.insert(entries.begin(), {"notes.txt", "the project's"});

    Editor editor;
    // The folder is made and filled before any object opens in it, so the files are there when the
    // project is unpacked.
    editor.Setup.SessionFolder.create_directory();
    WriteText(editor.Setup.SessionFolder / "other.json", "another session");
    WriteText(editor.Setup.SessionFolder / "notes.txt", "the host's");
    editor.Setup.File = editor.Folder / "hostile.lumetra";
    Pack(editor.Setup.File, entries);
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), picture));
    EXPECT_EQ(ReadText(editor.Setup.SessionFolder / "other.json"), "another session");
    EXPECT_EQ(ReadText(editor.Setup.SessionFolder / "notes.txt"), "the host's");
    EXPECT_EQ(ListFolder(editor.Setup.SessionFolder).size(), 5U) << "the dump, its ledger and one record beside them";
}

TEST(Project, AHostileOneIsRefusedAndTheSessionStaysAsItWas)
{
    struct Hostile
    {
        // `Spoil` changes the entries in place and `Write` makes the file from them. Pack is the
        // default, so only the case of the plain archive names a writer.
        std::function<void(Entries&)> Spoil;
        void (*Write)(const ioPath&, const Entries&) = Pack;
    };
    const Hostile hostiles[] = {
        {[](Entries& entries) {
            entries.insert(entries.begin(), {"../evil", "x"});
        }},
        {[](Entries& entries) { entries.erase(entries.begin()); }}, // It lacks a record that its dump names.
        {[](Entries&) {}, PackPlain},
    };
    // Made once and copied for each case, since `Spoil` changes what it is given.
    const Entries genuine = MakeProject().first;
    for (std::size_t index = 0; index < std::size(hostiles); ++index) {
        SCOPED_TRACE(index);
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->GetIO().SaveSession();
        // The session is let go so that the same editor can open the project in its place. Without
        // an initial frame, the object has to turn to the file.
        editor.Object = nullptr;
        editor.Setup.InitialFrame = nullptr;
        WriteText(editor.Setup.SessionFolder / "notes.txt", "the host's");
        const auto before = ContentOf(editor.Setup.SessionFolder);

        Entries entries = genuine;
        hostiles[index].Spoil(entries);
        editor.Setup.File = editor.Folder / "hostile.lumetra";
        hostiles[index].Write(editor.Setup.File, entries);
        EXPECT_THROW(editor.Open(), Tavrin::ImageLoaderException);
        EXPECT_TRUE(ContentOf(editor.Setup.SessionFolder) == before);
    }
}

TEST(Save, AFailureLeavesTheOldFileAndSaysWhatFailed)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    // Remembered to show at the end that no failed save has taken over the settings.
    const std::string opened = editor->GetIO().GetSettingsSave().GetFileName();
    SettingsSave settings = SaveTo(editor.Setup.File);
    WriteText(editor.Setup.File, "the original");
    {
        // There are two kinds of failure here: FileError when the bytes cannot get into the file,
        // be it cut short, without a folder or without a name, and Failed when the bytes could not
        // be made at all.
        const FileSizeLimit limit(100);
        EXPECT_EQ(editor->GetIO().Save(settings), Status::FileError);
    }
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "missing/photo.png")), Status::FileError);
    // Copied before the codec changes, so that the empty name is the only thing that can stop this
    // save.
    SettingsSave unnamed = settings;
    unnamed.SetFileName("");
    EXPECT_EQ(editor->GetIO().Save(unnamed), Status::FileError);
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
    // Goes one level beyond kMaxDepth, since it counts from 0 up to and including it. An image
    // does not hold these settings, so the copy at the end still succeeds.
    for (std::size_t depth = 0; depth <= Core::PropertySerializer::kMaxDepth; ++depth)
        deep = deep->CreateChild("deeper");
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "photo.lumetra")), Status::Failed);

    const auto events = editor.Log.Take();
    ASSERT_THAT(events.ErrorNames(), ElementsAre("SAVE", "SAVE", "SAVE", "SAVE", "SAVE", "SAVE"));
    EXPECT_EQ(CodeOf(events.Errors[0]), LumetraError::WriteIncomplete);
    EXPECT_EQ(CodeOf(events.Errors[1]), LumetraError::IoFailed);
    EXPECT_EQ(CodeOf(events.Errors[2]), LumetraError::IoFailed);
    EXPECT_EQ(DescriptionOf(events.Errors[2]), "Cannot replace: the file name is empty");
    // Each description has to name the setting that could not be used, here the codec and the
    // compression, so that a host can tell the two apart.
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

/// The sizes at which a write is cut short: from nothing to well past `largest`.
std::vector<std::uint64_t> CutOffs(std::uint64_t largest)
{
    // Both 0 and `largest` are among the 43 sizes. For 3600 they are 0, 90, 180 and so on to 3600,
    // then 3690 and 3780. Multiplying before dividing keeps the steps even when `largest` is no
    // multiple of 40.
    constexpr std::uint64_t kSteps = 40;
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t step = 0; step <= kSteps + 2; ++step)
        sizes.push_back(largest * step / kSteps);
    return sizes;
}

/// An image as long as it was before; a project, whose archive differs each time, that can be read.
bool IsWhole(const ioPath& file, std::uint64_t size)
{
    // For a project `size` is not used. It is judged by its last entry, the dump, which comes
    // after the records in the archive.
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

        bool saved = false;
        for (const std::uint64_t limit : CutOffs(size)) {
            // Put back for each limit, as the round before may have replaced it.
            WriteText(editor.Folder / name, old);
            Status status;
            {
                // The limit ends with this block, before the test itself reads and writes the
                // file.
                const FileSizeLimit cut(limit);
                status = editor->GetIO().Save(settings);
            }
            const std::string bytes = ReadText(editor.Folder / name);
            // Either outcome is allowed at any limit, but status and file must agree: Saved with a
            // whole new file, or FileError with the old bytes.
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
        // Shows that some limit was high enough; otherwise only failures would have been tested.
        EXPECT_TRUE(saved) << name;
        // Removed so that the listing for the next name finds nothing but the session folder and
        // that name.
        std::filesystem::remove((editor.Folder / name).c_str());
    }
}

TEST(Session, AWriteCutShortAnywhereReopensTheOldSessionOrTheNewOne)
{
    // Worked out without a session, so that the expected pictures do not depend on what is tested.
    const FramePtr negative = RunEffect(SettingsEffectNegateVideo(), Picture());
    const FramePtr blurred = RunEffect(SettingsEffectBlur(), negative);
    // A session is saved, edited further, and saved again with files no longer than `limit`.
    const auto saveTwice = [](Editor& editor, std::uint64_t limit) {
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->GetIO().SaveSession();
        editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
        // Only the second save is limited. The limit ends with the function, so the reopening is
        // not affected by it.
        const FileSizeLimit cut(limit);
        try {
            editor->GetIO().SaveSession();
        } catch (const Core::IOException&) {
            // The dump itself was cut short.
        }
    };
    std::uint64_t largest = 0;
    {
        Editor editor(Picture());
        // A run with a limit that no file reaches gives the length of the longest file, be it the
        // dump or a record, from which the cuts are taken.
        saveTwice(editor, UINT64_MAX);
        for (const std::string& name : ListFolder(editor.Setup.SessionFolder))
            largest = std::max(largest, (editor.Setup.SessionFolder / name).file_size());
    }

    bool savedOnce = false;
    for (const std::uint64_t limit : CutOffs(largest)) {
        Editor editor(Picture());
        saveTwice(editor, limit);
        editor.Open();
        // The step index tells which session came back: 2 with the blurred step, 1 without it.
        // Either will do, but picture and undo must then match it, so that a mixture of the two is
        // noticed.
        const bool saved = editor->GetCurrentIndex() == 2;
        savedOnce |= saved;
        EXPECT_TRUE(SameColors(editor->GetVideo(), saved ? blurred : negative)) << "cut at " << limit;
        editor->Undo();
        EXPECT_TRUE(SameColors(editor->GetVideo(), saved ? negative : Picture())) << "cut at " << limit;
    }
    EXPECT_TRUE(savedOnce);
}

TEST(Save, ACopyTakesAFreeNameAndAFormatThatCanBeWritten)
{
    // The settings ask for WebP, which cannot be written here, so the copy goes by the picture:
    // JPEG for Rgb, and PNG for Bgra, whose alpha channel JPEG cannot hold. `photo.jpg` exists
    // already, hence `photo_1.jpg`, while `photo.png` is free.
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
    // The mark belongs to the step and not to the object, so going back makes the picture count as
    // saved without another save.
    editor->Undo();
    EXPECT_TRUE(editor->GetIO().IsSaved()) << "the step that was saved";
}

/// Makes a fresh folder the working one while it lives, so that what a test finds there is its own doing.
class OwnWorkingFolder
{
public:
    // The old folder is remembered before the body changes it. The working folder belongs to the
    // whole process, so nothing else may rely on relative paths meanwhile.
    OwnWorkingFolder() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_folder.Path().utf8string());
    }
    OwnWorkingFolder(const OwnWorkingFolder&) = delete;
    OwnWorkingFolder& operator=(const OwnWorkingFolder&) = delete;
    // Runs before the members are destroyed, so the temporary folder is no longer the working one
    // when its turn comes.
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
    // Starts with a path so that the clearing can be seen: after a failure the host must not be
    // left with the name of a file that was not written.
    ioPath copy = editor.Folder / "before";
    EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::FileError);
    EXPECT_EQ(copy, ioPath());
    const auto events = editor.Log.Take();
    ASSERT_THAT(events.ErrorNames(), ElementsAre("SAVE"));
    EXPECT_EQ(DescriptionOf(events.Errors[0]), "Cannot replace: the file name is empty");
    // An empty name with the extension added to it would be this file in the working folder.
    EXPECT_FALSE(ioPath(".png").exists());
}

TEST(Save, WithoutWaitingTheBytesArriveAsAnEvent)
{
    Editor editor(Picture());
    SettingsSave settings = SaveTo(editor.Folder / "later.bmp");
    settings.SetWaitMode(false);
    // Without waiting, Save cannot return the outcome, and what it returns here is Failed although
    // the bytes do arrive. A host has to go by the event.
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Failed);
    const auto events = editor.Log.TakeWhen([](const auto& log) { return !log.Saves.empty(); });
    // A BMP holds the 40 x 30 pixels at 3 bytes uncompressed, which is 3600 bytes, and its headers
    // come on top. The bytes go to the host, and no file is written.
    EXPECT_GT(events.Saves[0].Blob->GetSize(), 40U * 30 * 3);
    EXPECT_FALSE((editor.Folder / "later.bmp").exists());
}

/// What a host can tell of a failure: the report's name, and the exception's type, code and description.
std::string Describe(const ICoreEventHandler::ThrowEvent& event)
{
    std::ostringstream text;
    // Two reports give the same text only if name, type, description and code agree, so one
    // comparison of strings covers them all. The name of the type depends on the implementation
    // and is fit only for comparing within one run.
    text << event.Name;
    try {
        std::rethrow_exception(event.Error);
    } catch (const std::exception& error) {
        text << ' ' << typeid(error).name() << " \"" << GetDescription(error) << '"';
        // The handler sees a std::exception, but the code is attached to the boost::exception base
        // of the same object, so a dynamic cast has to find it. An error without that base gives
        // null and is described without a code.
        if (const auto* tagged = dynamic_cast<const boost::exception*>(&error)) {
            if (const auto* code = boost::get_error_info<TagLumetraErrorCode>(*tagged))
                text << " code " << static_cast<int>(*code);
        }
    }
    return text.str();
}

TEST(Save, OneOnTheSaveThreadThatFailsIsReportedOnceAsAWaitingOneIs)
{
    struct Case
    {
        const char* Name;
        FramePtr Picture;
        const char* File;
        // May be empty, in which case the settings are used as they are.
        std::function<void(SettingsSave&)> Change;
        bool NamesFail = false;
    };
    // Runs in the case that asks for SettingsEffectDeepColorizer. It is declared before the
    // editors, so it outlives the save threads that may call it.
    const ScriptedEffect failing([](FramePtr&, Core::IProgressController&) {
        DRAVIK_THROW(LumetraException() << TagDescription("The effect has failed"));
    });
    // A side of a JPEG has at most 65535 pixels, so a width of 70000 cannot be encoded. The last
    // case fails in the name generator and not through its settings.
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
    // Atomic, because the generator may read it on the save thread while the test changes it.
    std::atomic<bool> namesFail = false;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Editor editor;
        editor.Setup.InitialFrame = test.Picture;
        // The counter is shared through a pointer, so copies of this function go on with one
        // sequence and do not repeat each other's names.
        editor.Setup.NameGenerator = [&namesFail, count = std::make_shared<std::atomic<int>>()] {
            if (namesFail)
                throw std::runtime_error("No more names");
            return std::to_string((*count)++);
        };
        editor.Open();
        SettingsSave settings = SaveTo(editor.Folder / test.File);
        if (test.Change)
            test.Change(settings);

        // Switched on only now, so that Open itself can still get names.
        namesFail = test.NamesFail;
        EXPECT_NE(editor->GetIO().Save(settings), Status::Saved);
        // The report of the waiting save is the measure with which that of the save thread is
        // compared.
        const std::vector<ICoreEventHandler::ThrowEvent> waiting = editor.Log.Take().Errors;
        ASSERT_EQ(waiting.size(), 1U);

        settings.SetWaitMode(false);
        editor->GetIO().Save(settings);
        // A save that arrives ends the wait too, so a case that wrongly succeeds fails the checks
        // below instead of waiting in vain.
        const auto failed =
            editor.Log.TakeWhen([](const auto& log) { return !log.Errors.empty() || !log.Saves.empty(); });
        // The save thread keeps to the order of requests: what this one brings comes after all that the failed one did.
        namesFail = false;
        SettingsSave next = SaveTo(editor.Folder / "next.png");
        next.SetWaitMode(false);
        editor->GetIO().Save(next);
        // A second report of the same failure would come before this save and so be found in
        // `after.Errors`.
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
    // Guards the three counters, which the effect changes on whichever thread is encoding.
    std::mutex mutex;
    std::condition_variable changed;
    int encoding = 0;
    int mostAtOnce = 0;
    int runs = 0;
    const ScriptedEffect watching([&](FramePtr&, Core::IProgressController&) {
        // Only the first run waits, for at most 500 ms, and wait_for gives up the mutex meanwhile,
        // so that a second encoder could enter and be counted. The notice goes out before `runs`
        // is raised, but a waiting thread cannot look at it until the mutex is free.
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
        // The second save starts only once the first is inside its effect. Otherwise the two might
        // run one after the other by chance, and the test would pass without showing anything.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return runs == 1; }));
    }
    settings.SetWaitMode(true);
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Saved);
    // Waits for the first save to finish, after which no encoder touches the counters and
    // `mostAtOnce` can be read without the mutex.
    EXPECT_THAT(editor.Log.TakeWhen([](const auto& log) { return !log.Saves.empty(); }).Errors, IsEmpty());
    EXPECT_EQ(mostAtOnce, 1);
}

TEST(MaskFiles, LoadUndoablyAndReportWhatGoesWrong)
{
    Editor editor(Picture());
    ILumetraIO& io = editor->GetIO();
    const ioPath path = editor.Folder / "mask.pgm";
    // A null mask cannot be saved, so there is no file to load after it. Both failures are
    // reported as events, and neither call throws.
    io.SaveMask(path, nullptr);
    io.LoadMask(path);
    WriteText(path, "the old mask");
    {
        const FileSizeLimit limit(100);
        io.SaveMask(path, MakeMask(40, 30));
    }
    EXPECT_EQ(ReadText(path), "the old mask");
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("SAVE_MASK", "READ_MASK", "SAVE_MASK"));

    const FramePtr first = MakeMask(40, 30, {0, 5, 0, 5}, 90);
    const FramePtr second = MakeMask(40, 30, {20, 30, 20, 30}, 91);
    // The third mask has nothing selected, and loading it adds no step: the current mask is still
    // the second, and one undo leads to the first.
    for (const FramePtr& mask : {first, second, MakeMask(40, 30)}) {
        io.SaveMask(path, mask);
        io.LoadMask(path);
    }
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), second));
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), first));

    // A mask of 4 x 3 does not fit the 40 x 30 picture. This is thrown to the caller, unlike the
    // file that could not be read above.
    io.SaveMask(path, MakeMask(4, 3));
    EXPECT_THROW(io.LoadMask(path), LumetraException);
}

} // namespace
} // namespace Dravik::Lumetra
