// Saving and restoring sessions, and what becomes of them when their files are damaged or go.

#include "editor/SaveSupport.h"
#include "support/Errors.h"

namespace Dravik::Lumetra {
namespace {

using namespace Saving;
using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

// A plain copy of what the caught exception held, so that a test can look at it after the catch
// block has ended. It travels in an optional: no value means that the save went through, while a
// value with Code 0 means that it threw without an error code attached.
struct SessionFailure
{
    LumetraError Code{}; ///< 0 for none.
    std::string Description;
    std::string What;
};

/// What a session save throws; nothing if it does not throw.
std::optional<SessionFailure> SessionSaveFailure(const Editor& editor)
{
    try {
        // Only Core::IOException is turned into a result. An exception of another type passes
        // through and fails the calling test, so a save that breaks in an unexpected way is not
        // mistaken for a storage failure.
        editor->GetIO().SaveSession();
    } catch (const Core::IOException& error) {
        // Boost hands back a null pointer when the exception carries no such tag; this becomes the
        // zero code instead of a dereference of null.
        const auto* code = boost::get_error_info<TagLumetraErrorCode>(error);
        return SessionFailure{code ? *code : LumetraError{}, GetDescription(error), error.what()};
    }
    return std::nullopt;
}

/// The record of a step's picture in the saved session, or with `maskState` that of the state in the step's masks.
ioPath RecordOf(const Editor& editor, std::uint32_t step, std::optional<std::uint32_t> maskState = std::nullopt)
{
    // The answer comes from the dump on disk and not from the object, so a SaveSession must have
    // gone before, and a step that was added since is not found.
    const ioPath folder = editor.Setup.SessionFolder;
    const Core::Property dump =
        Core::PropertySerializer::FromJson(ReadText(folder / (editor.Setup.SessionName + ".json")));
    const Core::Property& history = dump["Undo"];
    const Core::Property& item = history["Items"][step];
    const Core::Property& listed = maskState ? item["Mask"]["Items"][*maskState] : item;
    // A step does not name its file directly. Its FrameIndex is a position in the list
    // Frames/StorageItems, and the entry there holds the file name, relative to the session
    // folder. With a FrameIndex of 2, for instance, the third entry names the record.
    const auto frame = static_cast<std::size_t>(listed["FrameIndex"].GetInt());
    return folder / history["Frames"]["StorageItems"][frame]["StorageItem"]["FileName"].GetString();
}

/// Works in another folder while it lives, as a host may after Create.
class WorkingFolder
{
public:
    // The initializer of m_old runs before the body, so it notes the folder that was current
    // before the change. Instances can therefore be nested: the inner one goes back to the folder
    // of the outer one, and that one to the folder of the test.
    explicit WorkingFolder(const ioPath& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.c_str());
    }
    // A copy would set the working folder back a second time, at the end of its own life, when
    // another folder may rightly be current.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

// A relative session folder is the one that it named at Create: a host that changes its working folder afterwards
// goes on saving the same session, where the next save would have started a second one under the new folder.
TEST(Session, ARelativeFolderStaysWhereItWasAtCreate)
{
    Editor editor;
    const ioPath first = editor.Folder / "first";
    const ioPath second = editor.Folder / "second";
    ASSERT_TRUE(first.create_directory() && second.create_directory());
    // Relative on purpose. It gets its meaning from the working folder at the time of Open, which
    // is why the path expected below is first / "work".
    editor.Setup.SessionFolder = "work";
    editor.Setup.InitialFrame = Picture();
    FramePtr negative;
    {
        const WorkingFolder start(first);
        editor.Open();
        EXPECT_EQ(editor->GetIO().GetSessionFolder(), first / "work");
        editor->GetIO().SaveSession();
        {
            const WorkingFolder moved(second);
            editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
            negative = editor->GetVideo();
            editor->GetIO().SaveSession();
        }
        // The object is released before the second folder is listed, so that files written as late
        // as its release would be seen there too.
        editor.Object = nullptr;
        EXPECT_THAT(ListFolder(second), IsEmpty());
        // Without an initial frame the picture can come only from the saved session. The setup
        // still says "work", and the inner WorkingFolder has gone, so the name leads to first /
        // "work" again.
        editor.Setup.InitialFrame = nullptr;
        editor.Open();
    }
    // Index 1 is the state of the second save, made while the working folder was the other one.
    // Had that save gone elsewhere, the session here would still be at index 0 with the unedited
    // picture.
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
}

// The history is saved at step 1 of 2, with the blur waiting as redo. Then the object goes back to
// step 0 and crops, which cuts the negative and the blur out of its own history. The saved session
// still needs the records of both, so editing after a save must not take them away.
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
    editor->Undo();
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(0, 0, 5, 5)));

    editor.Object = nullptr;
    // Another picture than the one in the session, so that a start from the initial frame would
    // show in the comparisons below.
    editor.Setup.InitialFrame = Picture(2);
    // Create is called directly, and FinishSessionRestore is not called in this test. The restored
    // tool, settings and pictures can thus be checked in the state before the restore is finished.
    editor.Object = ILumetra::Create(editor.Setup);
    editor->SetPainterSettings(SettingsPainterColorBrush::Create()); // Ignored until the restore is finished.
    EXPECT_EQ(editor->GetPainterSettings()->GetClassId(), SettingsPainterSelBrush::CLASS_ID);
    EXPECT_EQ(editor->GetUISettings()->Get("zoom", 0.0), 1.5);
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), Picture()));
    EXPECT_THAT(ListFolder(editor.Folder.Path()), ElementsAre("work"));
}

// The same refusal has two wordings. Before FinishSessionRestore the message also names that call,
// as the tool just set was ignored; afterwards it is the bare sentence, and setting the tool
// helps. Hence the prefix match for the first and the exact match for the second.
TEST(Session, AStrokeBeforeTheRestoreIsFinishedIsRefusedWithTheReason)
{
    Editor editor(Picture());
    editor->GetIO().SaveSession(); // With no tool chosen.

    editor.Object = nullptr;
    editor.Object = ILumetra::Create(editor.Setup);
    editor->SetPainterSettings(SettingsPainterSelBrush::Create()); // Ignored until the restore is finished.
    const CaughtError early = CatchLumetraError([&] { editor->PaintStart(1, 1); });
    EXPECT_THAT(early.Description, testing::StartsWith("Painter was not initialized yet"));
    EXPECT_THAT(early.Description, testing::HasSubstr("FinishSessionRestore"));

    // From here on the settings calls take effect. The tool passed before this line is not
    // remembered, so the stroke is still refused until the brush and the painter are set again
    // below.
    editor->GetIO().FinishSessionRestore();
    const CaughtError unset = CatchLumetraError([&] { editor->PaintStart(1, 1); });
    EXPECT_EQ(unset.Description, "Painter was not initialized yet");
    editor->SetBrushSettings(SettingsBrush());
    editor->SetPainterSettings(SettingsPainterSelBrush::Create());
    EXPECT_NO_THROW(editor->PaintStart(1, 1));
}

/// Ways in which the dump of a saved session may come to be unusable, while its records are still there.
std::vector<std::function<void(const ioPath&)>> SessionDamages()
{
    // Builds a damage that swaps the first occurrence of one text for another. The closure copies
    // the pointers and not the characters, so both arguments must outlive the returned list, as
    // string literals do.
    const auto replaceInDump = [](const char* from, const char* to) {
        return [=](const ioPath& dump) {
            // If the text is not in the dump, find gives npos and replace throws
            // std::out_of_range. A key that gets renamed therefore breaks the test, where an
            // undamaged dump might have gone unnoticed.
            std::string text = ReadText(dump);
            WriteText(dump, text.replace(text.find(from), std::strlen(from), to));
        };
    };
    return {
        [](const ioPath& dump) { std::filesystem::resize_file(dump.c_str(), dump.file_size() / 2); },
        replaceInDump("LumetraDump", "Other"),
        replaceInDump("\"test\"", "\"another product\""),
        replaceInDump("\"Undo\"", "\"Missing\""),
        replaceInDump(SettingsPainterSelBrush::CLASS_ID, "typePaintUnknown"),
        [](const ioPath& dump) { // The record of the current picture is cut short.
            const Core::Property history = Core::PropertySerializer::FromJson(ReadText(dump))["Undo"];
            // The dump's Index is the current step; its FrameIndex leads through the list of
            // stored frames to the file name, as in RecordOf. The dump itself stays valid, so this
            // case shows that a readable dump is not enough when the current picture cannot be
            // read.
            const auto frame = history["Items"][static_cast<std::size_t>(history["Index"].GetInt())]["FrameIndex"];
            const ioPath record =
                dump.parent_path() /
                history["Frames"]["StorageItems"][static_cast<std::size_t>(frame.GetInt())]["StorageItem"]["FileName"]
                    .GetString();
            // One byte less is the smallest cut: the header and nearly all pixels are still there,
            // and only the length tells that the record is not whole.
            std::filesystem::resize_file(record.c_str(), record.file_size() - 1);
        },
    };
}

// Each damage is tried on an editor of its own. What the old session held, namely picture, file
// name, format and UI settings, differs from what the new setup asks for, so that anything carried
// over would fail a check.
TEST(Session, OneThatCannotBeReadGivesANewOneWithNothingOfTheOld)
{
    std::vector<std::function<void(const ioPath&)>> damages = SessionDamages();
    // One more damage, of use only here: the dump stays and its records go. The || stops at the
    // dump's own name, so remove is not called for it. It is not part of SessionDamages because
    // the next test expects the records to be there still.
    damages.emplace_back([](const ioPath& dump) {
        for (const std::string& name : ListFolder(dump.parent_path()))
            std::ignore = name == dump.filename() || (dump.parent_path() / name).remove();
    });
    for (const auto& damage : damages) {
        Editor editor(Picture());
        editor->GetUISettings()->Set("zoom", 1.5);
        editor->SetPainterSettings(SettingsPainterSelBrush::Create());
        editor->GetIO().SaveSession();
        damage(editor.Setup.SessionFolder / "session.json");

        // A new name with another extension, so that save settings taken from the old session
        // would give themselves away in the two checks below.
        editor.Setup.File = editor.Folder / "other.tif";
        editor.Setup.InitialFrame = Picture(2);
        editor.Open();
        EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(2)));
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileName(), editor.Setup.File.utf8string());
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileExt(), "tif");
        EXPECT_FALSE(editor->GetUISettings()->HasKey("zoom"));
    }
}

// Follows an unusable session through its whole further life: it is renamed and reported, it
// survives the saves of the session that takes its place, and its records are deleted only after
// its dump is gone.
TEST(Session, OneThatCannotBeRestoredIsToldAndKeptAsideWithItsRecords)
{
    // The damages are lambdas without names, so the index in the trace is what tells which of them
    // a failed check belongs to.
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
        // The expected state is made from the damaged folder. The dump should reappear under the
        // new name with the same bytes, and the records should keep both their names and their
        // contents.
        kept["session.unrestorable.json"] = kept.at("session.json");
        kept.erase("session.json");
        kept.erase("session.records");

        // The host is told when it finishes the restore, and goes on with the picture.
        editor.Setup.InitialFrame = Picture(2);
        // Create meets the damage but has no handler to tell yet. The error comes out of
        // FinishSessionRestore, so the handler has to be registered between the two calls.
        editor.Object = ILumetra::Create(editor.Setup);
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
        // Going back and applying another effect cuts off the blur, whose record the save above
        // had written. The second save can then clean up after its own history, which must not
        // touch the records of the session kept aside.
        editor->Undo();
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        editor.Object = ILumetra::Create(editor.Setup);
        editor->RegisterCoreEventHandler(&editor.Log);
        editor->GetIO().FinishSessionRestore();
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
        // One step, the negative that replaced the blur, and no error told: the new session
        // restores normally beside the old one.
        EXPECT_EQ(editor->GetCurrentIndex(), 1U);
        const std::map<std::string, std::string> now = ContentOf(folder);
        // The session kept aside has a ledger of its own, under the name that matches its dump.
        // That ties the old records to that dump and not to the session now in use.
        EXPECT_TRUE(now.contains("session.unrestorable.records"));
        for (const auto& [name, content] : kept)
            EXPECT_TRUE(now.contains(name) && now.at(name) == content) << name;

        // Once the host has deleted the dump kept aside, the next start lets its records go too.
        (folder / "session.unrestorable.json").remove();
        editor.Open();
        // The start that clears away the old records must leave the current session as it was,
        // still at its one edit.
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
    // This alone makes the dump longer than 100000 characters, twice the limit set below, while
    // the small picture's record fits under it. The save thus gets as far as the dump and stops
    // there.
    editor->GetUISettings()->Set("notes", std::string(100000, 'x'));
    {
        const FileSizeLimit full(50000);
        ASSERT_NE(SessionSaveFailure(editor), std::nullopt);
    }

    const ioPath folder = editor.Setup.SessionFolder;
    // The second Create has to be refused before it changes the folder. Tidying on its part would
    // be harmful here: the blur's record is in no dump yet, so to another object it would look
    // like a leftover.
    const auto before = ContentOf(folder);
    try {
        ILumetra::Create(editor.Setup);
        ADD_FAILURE() << "A second object took the session";
    } catch (const OpenExceptionSorvane& error) {
        EXPECT_THAT(GetDescription(error), testing::HasSubstr("in use"));
    }
    EXPECT_TRUE(ContentOf(folder) == before);
    // The hold goes with the session name and not with the folder: another name in the same folder
    // opens while the first session is still in use.
    ILumetra::Initializer other = editor.Setup;
    other.SessionName = "other";
    other.InitialFrame = Picture(2);
    EXPECT_TRUE(SameColors(ILumetra::Create(other)->GetVideo(), Picture(2))) << "another name is another session";

    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    // The round trip makes the first object use its history again, after both its failed save and
    // the refused Create.
    editor->Undo();
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    // The size limit ended with its scope, so the same save now goes through, long notes included,
    // and the session can be reopened at the blur.
    EXPECT_EQ(SessionSaveFailure(editor), std::nullopt);
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "also after a restore, which tidies";
}

// A host may fork a crash reporter or a worker pool that does not exec: the child takes no share of the session.
TEST(Session, IsHeldByItsProcessAloneAndNotByAChildThatItForks)
{
    // fork gives the child copies of the open descriptors, and a hold bound to those could outlast
    // the object or end too early. The test checks three moments: child and object alive, object
    // released while the child lives, and child ended while a new object holds the session.
    Editor editor(Picture());
    editor->GetIO().SaveSession();
    // The pipe keeps the child alive for as long as the parent wants. The child waits in read,
    // which returns 0 once the last write end is closed. It has to close its own copy first, or
    // that end of file would not come.
    int wait[2];
    ASSERT_EQ(::pipe(wait), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(wait[1]);
        // Nothing is written to the pipe, so the loop ends at end of file; a read interrupted by a
        // signal is tried again. The child then leaves through _exit, which skips the exit
        // handlers and destructors that would otherwise run on its copy of the parent's objects.
        for (char c = 0; TEMP_FAILURE_RETRY(::read(wait[0], &c, 1)) > 0;) {
        }
        ::_exit(0);
    }
    ::close(wait[0]);
    // A failed fork gives -1, which passes by the child's branch and is caught here.
    ASSERT_GT(child, 0);

    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the child left the object its hold";
    // The child is still waiting at this point, so the session must become free through the
    // release in this process alone.
    editor.Object = nullptr;
    EXPECT_NO_THROW(editor.Open()) << "the last Release let the session go";
    ::close(wait[1]);
    int status = 0;
    // Waiting for the child makes sure that its descriptors are closed before the last check, and
    // also leaves no zombie behind. The object opened above must hold the session still.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the end of the child let nothing go";
}

// A cleaner of temporary files, or the user, may take the session folder away at any moment.
TEST(Session, WhoseFolderWasRemovedIsHeldAgainBeforeItIsSavedAgainOrNotSavedOver)
{
    // Three pictures tell three sources apart: Picture() belongs to the first object, Picture(2)
    // to the second, and Picture(3) is what a start without a session would show. The last check
    // therefore proves that the second object's session was the one on disk.
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    editor->GetIO().SaveSession();
    const ioPath folder = editor.Setup.SessionFolder;
    std::filesystem::remove_all(folder.c_str());
    editor->GetIO().SaveSession();
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the folder made again is held again";

    // An object that takes the session while the folder is gone keeps it: the first one cannot save over it.
    std::filesystem::remove_all(folder.c_str());
    ILumetra::Initializer second = editor.Setup;
    second.InitialFrame = Picture(2);
    // The first object is still alive, but the file system no longer shows its claim, so the
    // second Create succeeds. From then on it is the first object that has to notice, at its next
    // save, that the session has passed to another.
    Ptr<ILumetra> other = ILumetra::Create(second);
    other->GetIO().SaveSession();
    // Taken after the second object's save, so the comparison below shows that the refused save
    // left neither a changed file nor an extra one.
    const auto before = ContentOf(folder);
    const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
    ASSERT_TRUE(failure) << "the object saved over the session of another";
    EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
    EXPECT_THAT(failure->Description, testing::HasSubstr("in use by another editing object"));
    EXPECT_TRUE(ContentOf(folder) == before);

    editor.Object = nullptr;
    other = nullptr;
    editor.Setup.InitialFrame = Picture(3);
    editor.Open();
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(2)));
}

// A session name names two files in the session folder, and nothing outside it.
TEST(Session, NameThatIsNoFileNameInTheFolderIsRefusedBeforeAnythingIsWritten)
{
    // Steps up, the folder names "." and "..", both kinds of separator, an absolute path, a drive
    // prefix and an embedded null. The last needs its length given: without it the string would
    // end at the null and be the plain name "a".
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
        // Even the session folder "work" is not there, so the name is checked before the folder is
        // made.
        EXPECT_THAT(ListFolder(editor.Folder.Path()), IsEmpty());
    }
    // Dots and spaces are fine within a name; only the whole names "." and ".." mean a folder. The
    // ".json" is added and does not replace what looks like an extension: "a b.c" gives "a
    // b.c.json".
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
    // Saves and returns the name of the root followed by those of its direct children, in file
    // order. ElementsAre then checks the order and the number of keys together, so an added key
    // fails the test just as a missing one does.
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

    editor->SetBrushSettings(SettingsBrush());
    // The basic painter brings no PainterSettings key, only the brush settings appear. The
    // selection brush further down adds the key, between BrushSettings and UISettings and not at
    // the end.
    editor->SetPainterSettings(SettingsPainter::Create());
    EXPECT_THAT(keysOf(editor), ElementsAre("LumetraDump", "ProductID", "VersionNumber", "File", "FormatCodec", "Undo",
                                            "ImageMetaData", "SaveSettings", "BrushSettings", "UISettings"));

    editor->SetPainterSettings(SettingsPainterSelBrush::Create());
    EXPECT_THAT(keysOf(editor),
                ElementsAre("LumetraDump", "ProductID", "VersionNumber", "File", "FormatCodec", "Undo", "ImageMetaData",
                            "SaveSettings", "BrushSettings", "PainterSettings", "UISettings"));
}

// Follows the files through two changes of session. Records of the old dump must go when a project
// takes its place, and when the host deletes the dump; the ledger itself goes with the release of
// an object that has no records.
TEST(Session, ItsRecordsGoWithTheDumpThatNamesThem)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const ioPath project = editor.Folder / "work.lumetra";
    ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
    editor->GetIO().SaveSession();
    const std::vector<std::string> saved = ListFolder(editor.Setup.SessionFolder);
    // More than a dump, a ledger and one record, so that there are at least two records whose
    // disappearance can be seen afterwards.
    ASSERT_GT(saved.size(), 3U);

    // A project replaces the session that it opens in, even one without a ledger, as earlier versions wrote them.
    (editor.Setup.SessionFolder / "session.records").remove();
    editor.Setup.File = project;
    editor.Setup.InitialFrame = nullptr;
    editor.Open();
    const std::vector<std::string> opened = ListFolder(editor.Setup.SessionFolder);
    EXPECT_EQ(opened.size(), 3U) << "the dump, its ledger and the project's one record";
    // The dump and the ledger come back under their old names, once each. The other names in the
    // list are records of the replaced session and must be gone, so the project's record has to
    // carry a name that was not among them.
    for (const std::string& name : saved)
        EXPECT_EQ(std::ranges::count(opened, name), name.starts_with("session.") ? 1 : 0) << name;

    // With the dump deleted, as a host may do to open another image, the next session starts afresh.
    (editor.Setup.SessionFolder / "session.json").remove();
    editor.Setup.File = editor.Folder / "photo.png";
    editor.Setup.InitialFrame = Picture(2);
    editor.Open();
    EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), ElementsAre("session.records")) << "empty, it holds the name";
    editor.Object = nullptr;
    EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), IsEmpty());
}

TEST(Session, ItsLedgerStaysInProportionToItsRecordsAndHoldsTheSessionThroughout)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    // Each round writes a record for the step that the next one cuts off, and deletes it: 60 would take 3.4 KB.
    const ioPath ledger = editor.Setup.SessionFolder / "session.records";
    // The peak is measured after each save, as a ledger that is rewritten gets shorter again and
    // its final size could hide how far it had grown.
    std::uint64_t largest = 0;
    for (int round = 0; round < 60; ++round) {
        editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
        editor->Undo();
        editor->GetIO().SaveSession();
        largest = std::max(largest, ledger.file_size());
    }
    // By the figure above, a round adds nearly 60 bytes, so a ledger that was only appended to
    // would pass 2048 bytes after some 36 of the 60 rounds. Staying below shows that it is
    // rewritten on the way.
    EXPECT_LT(largest, 2048U);
    EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the rewritten ledger is held too";
    editor.Open();
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
    EXPECT_TRUE(editor->CanRedo());
}

// A ledger may be damaged, or written by somebody else, in a folder that the host shares with other files.
TEST(Session, ALedgerDeletesOnlyRecordsWhateverItNames)
{
    // A real record of a tiny frame. Whole and cut to 30 bytes, it serves below as the leftovers
    // that are to be recognized as records and deleted.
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
        WriteText(folder / "notes.txt", "the host's");
        WriteText(folder / "session.unrestorable.json", ReadText(folder / "session.json"));
        WriteText(folder / "session.unrestorable.records", "");
        WriteText(folder / "other.records", "");
        WriteText(folder / ".saving-1234", "a save of somebody's");
        // These files must come through unchanged although the ledger is about to name them.
        // Besides the files just written, they include the session's own dump and records.
        std::map<std::string, std::string> kept = ContentOf(folder);
        kept.erase("session.records"); // Rewritten.

        // What a killed process leaves: a record whole, cut short, and created but not yet written.
        const std::map<std::string, std::string> leftovers = {
            {"frame-1", record}, {"frame-2", record.substr(0, 30)}, {"frame-3", ""}};
        // The forged ledger begins with the real entries and adds a line "+name" for the files to
        // keep and the leftovers alike. Being listed is therefore not enough to be deleted: what
        // the file is and whether a dump uses it has to count.
        std::string listed = ReadText(folder / "session.records");
        for (const auto& files : {kept, leftovers})
            for (const auto& [name, content] : files) {
                WriteText(folder / name, content);
                listed += "+" + name + "\n";
            }
        // The ledger names itself too, to show that this does not make the session delete the file
        // that it holds.
        listed += "+session.records\n";
        WriteText(folder / ledger, listed);

        editor.Open();
        EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
        for (const auto& [name, content] : kept)
            EXPECT_TRUE(ContentOf(folder).contains(name) && ReadText(folder / name) == content) << name;
        for (const auto& [name, content] : leftovers)
            EXPECT_FALSE((folder / name).exists()) << name;
        // A second start, since damage to the dump or to its records by the first one might show
        // only now.
        editor.Open();
        EXPECT_TRUE(SameFrame(editor->GetVideo(), negative)) << "the dump is still there";
        EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "and so is the ledger that holds it";
    }
}

/// Moves every frame of a saved history up by `by` places, as the dumps of earlier versions could have them.
void ShiftFrames(Core::Property& node, std::int64_t by)
{
    // Goes through the whole tree, as pictures and masks keep their FrameIndex at different
    // depths. With `by` 1000, an index of 2 becomes 1002. The caller must put the same number of
    // entries in front of the frame list, or the indexes point to the wrong frames.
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
            editor->Undo();
            editor->ApplyEffect(round % 2 == 0 ? EffectsOf(SettingsEffectBlur())
                                               : EffectsOf(SettingsEffectNegateVideo()));
        }
        editor->GetIO().SaveSession();
        EXPECT_EQ(editor->GetCurrentIndex(), 1U);
        return dump.file_size();
    };
    // The first undo in the rounds needs a step to take back.
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const std::uint64_t first = dumpAfter(10);
    // The 64 bytes leave room for numbers that gain digits. One entry left behind per round, even
    // of a single byte, would already add 300.
    EXPECT_LE(dumpAfter(300), first + 64);
    const FramePtr last = editor->GetVideo();
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), last));
    EXPECT_LE(dumpAfter(300), first + 64) << "after a restore too";

    // Earlier versions wrote the frames that the history no longer holds as empty entries.
    Core::Property old = Core::PropertySerializer::FromJson(ReadText(dump));
    Core::Property& frames = old["Undo"]["Frames"]["StorageItems"];
    // A copy and not a reference, because the list that it comes from is replaced below.
    const Core::Property empty = *frames.ChildAt(frames.Count() - 1);
    ASSERT_EQ(empty["StorageItem"]["FileName"].GetString(), "") << "the selection slot";
    constexpr int kEmpty = 1000;
    // The indexes move up by 1000 and 1000 empty entries go in front, so old frame 0 is found at
    // position 1000. The new list is built apart, as the old one is still being read while it
    // grows.
    ShiftFrames(old["Undo"], kEmpty);
    Core::Property shifted("", frames.Value());
    for (int i = 0; i < kEmpty; ++i)
        shifted.Add(empty);
    for (const Core::Property& item : frames)
        shifted.Add(item);
    frames.CopyDataFrom(shifted);
    editor.Object = nullptr;
    // Written only after the object has been released, as the dump belongs to it while it holds
    // the session.
    WriteText(dump, Core::PropertySerializer::ToJson(old));
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), last));
    editor->GetIO().SaveSession();
    // The restored history is written without the empty entries, so the dump is back within the
    // bound of the first one. The undo that follows checks that a step other than the current one
    // was also mapped to its frame correctly.
    EXPECT_LE(dump.file_size(), first + 64);
    editor->Undo();
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture()));
}

TEST(Session, GoesOnInTheFormatOfItsLastSave)
{
    Editor editor(Picture());
    ASSERT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "out.bmp")), Status::Saved);
    editor->GetIO().SaveSession();
    editor.Open();
    // The save settings come from the reopened session and no name or format is given here. The
    // file starts with "BM", the signature of a BMP, only if the format of the earlier save was
    // restored with the rest.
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
        // So small that even the tiny picture's record does not fit, so the save fails early and
        // not only at the dump.
        const FileSizeLimit full(100);
        const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
        // The host is told why, not only where.
        EXPECT_THAT(failure->Description, testing::StartsWith("The session cannot be saved in " +
                                                              editor.Setup.SessionFolder.utf8string() + ": "));
        EXPECT_THAT(failure->Description, testing::HasSubstr("File too large"));
        EXPECT_THAT(failure->What, testing::HasSubstr("(LumetraError 4)"));
    }
    {
        // Elsewhere, since the object holds the session.
        const TempDir elsewhere;
        ILumetra::Initializer copy = editor.Setup;
        copy.SessionFolder = elsewhere / "work";
        // The copy is made while the failed save is fresh and before anything repairs it. Opening
        // it must give the picture of the first save, without the edit that could not be stored.
        std::filesystem::copy(editor.Setup.SessionFolder.c_str(), copy.SessionFolder.c_str());
        EXPECT_TRUE(SameFrame(ILumetra::Create(copy)->GetVideo(), original)) << "the old session is whole";
    }

    ioPath copy;
    // The object must go on as if no save had been tried: a copy can be saved, undo and redo work,
    // and no error was logged, as the failure was already thrown to the caller.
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
    // Measured before the save. A save that swapped pictures out would lower the figure, and the
    // pictures would then be lost with the folder.
    const std::uint64_t inMemory = editor->GetDataSize();
    editor->GetIO().SaveSession();
    EXPECT_EQ(editor->GetDataSize(), inMemory) << "only the memory budget moves pictures out";

    std::filesystem::remove_all(editor.Setup.SessionFolder.c_str());
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "photo.bmp")), Status::Saved);
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), original));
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
    std::filesystem::remove_all(folder.c_str());
    // A plain file now has the folder's name, so the folder cannot be made. The save must report
    // the system's reason and leave that file as it is, which the last check confirms.
    WriteText(folder, "somebody's file");
    const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
    EXPECT_THAT(failure->What, testing::StartsWith("The session cannot be saved in " + folder.utf8string() + ": "));
    EXPECT_THAT(failure->What, testing::HasSubstr("Not a directory"));
    EXPECT_THAT(failure->What, testing::EndsWith("(LumetraError 4)"));
    EXPECT_EQ(ReadText(folder), "somebody's file");
}

// The opposite of the case where the pictures outlive the folder: here the selection is only on
// disk when the folder goes. Reading, saving a file and saving the session all need it, so each
// must fail openly instead of leaving out what is lost.
TEST(Session, OnceThePictureIsLostNoSaveReturnsAsIfItHadWritten)
{
    // The picture and its selection fill the memory that the history keeps frames in, so the selection goes to disk.
    constexpr std::uint32_t kWidth = 8000;
    constexpr std::uint32_t kHeight = 7000;
    const CropInfo all{0, kWidth, 0, kHeight};
    Editor editor(DataVideoFF::Create(PixFmt::Bgra, {kWidth, kHeight}, Color::Gray(100)));
    const Ptr<ISettingsPainter> painter = SettingsPainter::Create();
    painter->SetCurrentTool(editor->GetCurrentTool());
    editor->AddMask(MakeMask(kWidth, kHeight, all, 90), MaskInfo(all, MaskInfo::MaskInfoEx(painter, {})));
    editor->GetIO().SaveSession(); // Once the selection has been written.
    std::filesystem::remove_all(editor.Setup.SessionFolder.c_str());

    EXPECT_FALSE(editor->GetVideoMasked());
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "photo.bmp")), Status::Failed);
    const std::optional<SessionFailure> failure = SessionSaveFailure(editor);
    ASSERT_TRUE(failure) << "the session that the host would go on from is not on disk";
    EXPECT_EQ(failure->Code, LumetraError::StorageFailed);
    EXPECT_THAT(failure->Description, testing::HasSubstr("No such file or directory"));
    EXPECT_THAT(failure->What, testing::HasSubstr("(LumetraError 4)"));
    // The first error comes from the attempt to get the masked picture and the second from the
    // file save. The session save adds none, since it tells its caller by throwing.
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("FATAL_ERROR", "SAVE"));
    EXPECT_FALSE((editor.Folder / "photo.bmp").exists());
}

TEST(Session, PicturesThatCannotBeSwappedOutStayAndTheHostIsToldOnce)
{
    // Ten of these fill the memory that the history keeps pictures in before it swaps.
    const auto large = [](unsigned step) {
        // A picture takes 4096 x 1600 x 4 = 26,214,400 bytes, so ten make 250 MiB. The colour is
        // multiplied by the step number plus one; at step 10 that gives 0x0B16212C, so no channel
        // overflows into the next and the steps keep different colours.
        return DataVideoFF::Create(PixFmt::Bgra, {4096, 1600}, Color::FromRGBA(0x01020304U * (step + 1)));
    };
    // What the host is shown at each step, for the walk through the history to compare with.
    std::vector<std::size_t> shown;
    // Stands in for the pictures, so that the test need not keep eleven large frames of its own.
    // Rows are hashed one by one, without what may lie between them in memory, and the factor 31
    // makes their order count. A null frame gives 0.
    const auto digest = [](const FramePtr& frame) {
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
        // Ten steps on top of the opened picture make eleven, one more than fits. The history then
        // wants to swap out, which the limit of 100 bytes prevents.
        for (unsigned step = 1; step <= 10; ++step) {
            editor->AddSettings(SettingsCore(EffectOf(SettingsEffectNegateVideo())), large(step), nullptr, {});
            shown.push_back(digest(editor->GetVideo()));
        }
        const auto told = editor.Log.TakeWhen([](const auto& log) { return !log.Errors.empty(); });
        // Exactly one error, and none in the walk through the history below, although the memory
        // stays over its budget all the while.
        ASSERT_THAT(told.ErrorNames(), ElementsAre("SWAP"));
        EXPECT_EQ(CodeOf(told.Errors[0]), LumetraError::StorageFailed);
        EXPECT_THAT(DescriptionOf(told.Errors[0]), testing::HasSubstr(editor.Setup.SessionFolder.utf8string()));
        EXPECT_THAT(DescriptionOf(told.Errors[0]), testing::HasSubstr("File too large"));

        // The decrement comes after the test, so the body sees 9 down to 0, which are the steps
        // reached by the ten undos.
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
    // The limit has been lifted, so the pictures that could not be swapped out can now be stored.
    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_EQ(digest(editor->GetVideo()), shown[10]);
    editor->Undo();
    EXPECT_EQ(digest(editor->GetVideo()), shown[9]);
    // Without this the comparisons would prove little: two steps with the same digest could be
    // exchanged unnoticed.
    EXPECT_EQ(std::set(shown.begin(), shown.end()).size(), shown.size()) << "the steps can be told apart";
}

/// The damages that a restore can tell: a record cut short or grown, one whose header names no pixel format, one that
/// is whole but of a frame of another size, and one that has gone. Pixels changed in place, or the record of another
/// frame of the same size and format, read as a picture: the record has no checksum.
std::vector<std::function<void(const ioPath&)>> RecordDamages()
{
    // The record of a 2 x 2 mask: valid in itself, but not of the size that the dump lists. The
    // lambda that writes it captures it by value, because this string is gone once the list is
    // returned.
    std::string smaller;
    CoreUtil::SaveRawFrame(MakeMask(2, 2), Core::DataOutputString::Create(smaller));
    return {
        [](const ioPath& record) { std::filesystem::resize_file(record.c_str(), record.file_size() - 1); },
        [](const ioPath& record) { std::filesystem::resize_file(record.c_str(), record.file_size() + 1); },
        [](const ioPath& record) {
            std::string content = ReadText(record);
            // Overwrites the first four bytes and keeps the length, so the header is what gives
            // the damage away and not the file size.
            content.replace(0, 4, 4, '\xff');
            WriteText(record, content);
        },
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
        // Of the steps 0 to 3, step 2 is now current. Damage to 1 and 3 closes the way in both
        // directions while the current picture stays readable, so the session is restored and not
        // put aside.
        editor->Undo();
        editor->GetIO().SaveSession();
        damage(RecordOf(editor, 1));
        damage(RecordOf(editor, 3));

        editor.Open();
        ASSERT_EQ(editor->GetCurrentIndex(), 2U);
        EXPECT_FALSE(editor->CanUndo());
        EXPECT_FALSE(editor->CanRedo());
        // Called although neither is possible, to show that a refused move reports one error and
        // leaves the position where it was.
        editor->Undo();
        editor->Redo();
        EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("UNDO", "REDO"));
        EXPECT_EQ(editor->GetCurrentIndex(), 2U);
        EXPECT_TRUE(SameFrame(editor->GetVideo(), pictures[2]));

        // The readable steps go on as before, also through another session.
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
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
        // Three nested squares, so that the mask differs from state to state and a wrong clip
        // would be seen. After the undo, state 2 is current.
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
        // The bound of ten keeps the test from hanging should CanUndo or CanRedo stay true after a
        // move that fails.
        for (int i = 0; i < 10 && editor->CanUndo(); ++i)
            editor->Undo();
        for (int i = 0; i < 10 && editor->CanRedo(); ++i)
            editor->Redo();
        EXPECT_FALSE(editor->CanUndo());
        EXPECT_FALSE(editor->CanRedo());
        editor->Undo();
        editor->Redo();
        // The loops and the single calls after them together give just one error in each
        // direction, and the mask has not moved from state 2.
        EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("UNDO", "REDO"));
        EXPECT_EQ(editor->GetCurrentMaskIndex(), 2U);
        EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), mask));

        // A new mask step records a clip of its own, so it goes back and forth.
        const CropInfo rect{20, 40, 0, 30};
        // A deep copy, because the fill below would otherwise change `mask` too, which is still
        // needed as the expected result.
        const FramePtr added = mask->Copy(CopyMode::Deep);
        added->Fill(Color::Gray(90), rect);
        editor->AddMask(added, MaskInfo(rect, {}));
        ASSERT_TRUE(editor->CanUndo());
        editor->Undo();
        EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), mask));
        // Back at state 2 the way further down is still closed: the new step has brought a clip of
        // its own and has not repaired the damaged one.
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
    for (const auto& [selection, removed, why] : cases) {
        SCOPED_TRACE(testing::Message() << (selection ? "selection " : "picture ") << why);
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        const CropInfo rect{0, 10, 0, 10};
        editor->AddMask(MakeMask(40, 30, rect, 90), MaskInfo(rect, {}));
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        // The path must be read before Create, which moves the unrestorable dump to another name,
        // where RecordOf would not find it.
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

TEST(Session, AWriteCutShortAnywhereReopensTheOldSessionOrTheNewOne)
{
    // The expected pictures are made outside the editor under test, so an error in its history
    // cannot hide in both sides of the comparison.
    const FramePtr negative = RunEffect(SettingsEffectNegateVideo(), Picture());
    const FramePtr blurred = RunEffect(SettingsEffectBlur(), negative);
    // A session is saved, edited further, and saved again with files no longer than `limit`.
    const auto saveTwice = [](Editor& editor, std::uint64_t limit) {
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->GetIO().SaveSession();
        editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
        // Set after the first save, so that one is whole in every run and only the second is cut.
        // The limit ends with the lambda, and the reopening below is not affected.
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
        // A first run without a cut finds the size of the largest file, and the limits tried below
        // are derived from it.
        saveTwice(editor, UINT64_MAX);
        for (const std::string& name : ListFolder(editor.Setup.SessionFolder))
            largest = std::max(largest, (editor.Setup.SessionFolder / name).file_size());
    }

    bool savedOnce = false;
    for (const std::uint64_t limit : CutOffs(largest)) {
        Editor editor(Picture());
        saveTwice(editor, limit);
        editor.Open();
        // Index 2 means that the second save counts, and otherwise the first one must. Picture and
        // undo step are then both checked against that one session, so a mixture of old dump and
        // new records, or the reverse, would fail.
        const bool saved = editor->GetCurrentIndex() == 2;
        savedOnce |= saved;
        EXPECT_TRUE(SameColors(editor->GetVideo(), saved ? blurred : negative)) << "cut at " << limit;
        editor->Undo();
        EXPECT_TRUE(SameColors(editor->GetVideo(), saved ? negative : Picture())) << "cut at " << limit;
    }
    // At least one limit must have let the second save through, or the loop would have tested only
    // the return to the old session.
    EXPECT_TRUE(savedOnce);
}

} // namespace
} // namespace Dravik::Lumetra
