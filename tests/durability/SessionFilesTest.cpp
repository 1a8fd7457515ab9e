// The files of a session in its folder: the names that it takes, the kept-aside copies of a session that cannot be
// restored, and what tidying the folder spares.

#include "support/Editor.h"
#include "support/Errors.h"
#include "support/Files.h"
#include "support/Frames.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Core/Files.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using testing::ElementsAre;
using testing::IsEmpty;

Proc::FramePtr Picture(unsigned seed = 1)
{
    return NoiseFrame(PixFmt::Rgb, 16, 12, seed);
}

std::map<std::string, std::string> ContentOf(const ioPath& folder)
{
    std::map<std::string, std::string> content;
    for (const std::string& name : ListFolder(folder))
        if (const ioPath path = folder / name; path.is_regular_file())
            content[name] = ReadText(path);
    return content;
}

/// Creates the object, as a host does, and returns the files that the "RESTORE" events of its start named.
std::vector<std::string> StartAndHearWhatIsKept(Editor& editor)
{
    editor.Object = nullptr;
    editor.Object = ILumetra::Create(editor.Setup);
    editor->RegisterCoreEventHandler(&editor.Log);
    editor->GetIO().FinishSessionRestore();
    std::vector<std::string> kept;
    for (const ICoreEventHandler::ThrowEvent& error : editor.Log.Take().Errors) {
        EXPECT_EQ(error.Name, "RESTORE");
        try {
            std::rethrow_exception(error.Error);
        } catch (const boost::exception& thrown) {
            const std::string* file = boost::get_error_info<TagFilename>(thrown);
            kept.push_back(file ? ioPath(*file).filename().utf8string() : "");
        }
    }
    return kept;
}

EffectsSettings Negate()
{
    return EffectsOf(Proc::SettingsEffectNegateVideo());
}

// Every name that the library gives the session's files, the longest being that of the ledger of the 99th session kept
// aside, fits in the folder or the session is refused. One that were taken all the same could not be held by the lock
// on its ledger, nor saved, nor kept aside.
TEST(SessionFiles, NameIsTakenOnlyIfAllTheFilesThatItNamesFitInTheFolder)
{
    const TempDir probe;
    const long nameMax = ::pathconf(probe.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 0);
    const std::size_t longest = static_cast<std::size_t>(nameMax) - std::strlen(".unrestorable-99.records");
    for (std::size_t length = 228; length <= 256; ++length) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        Editor editor;
        editor.Setup.SessionName = std::string(length - 1, 'n') + 'e';
        editor.Setup.InitialFrame = Picture();
        const std::string& name = editor.Setup.SessionName;
        if (length > longest) {
            const CaughtError refused = CatchLumetraError([&] { ILumetra::Create(editor.Setup); });
            EXPECT_EQ(refused.Code, LumetraError::InvalidInput);
            EXPECT_THAT(refused.Description, testing::HasSubstr("too long"));
            EXPECT_THAT(ListFolder(editor.Folder.Path()), IsEmpty()) << "nothing is written";
            continue;
        }
        editor.Open();
        editor->ApplyEffect(Negate());
        editor->GetIO().SaveSession();
        EXPECT_THROW(ILumetra::Create(editor.Setup), OpenExceptionSorvane) << "the session is held";

        // Kept aside twice, under both forms of the name.
        const ioPath dump = editor.Setup.SessionFolder / (name + ".json");
        for (const std::string number : {"", "-2"}) {
            editor.Object = nullptr;
            WriteText(dump, "damaged" + number);
            EXPECT_THAT(StartAndHearWhatIsKept(editor), ElementsAre(name + ".unrestorable" + number + ".json"));
            EXPECT_EQ(ReadText(editor.Setup.SessionFolder / (name + ".unrestorable" + number + ".json")),
                      "damaged" + number);
            editor->GetIO().SaveSession();
        }
        editor.Open();
        EXPECT_TRUE(SameColors(editor->GetVideo(), Picture()));
    }
}

// A ledger that cannot be opened holds nothing, and two objects could then save over each other's session.
TEST(SessionFiles, OneThatCannotBeHeldIsNotSaved)
{
    Editor editor;
    Core::CreateFolder(editor.Setup.SessionFolder);
    std::filesystem::create_symlink((editor.Folder / "gone" / "ledger").c_str(),
                                    (editor.Setup.SessionFolder / "session.records").c_str());
    editor.Setup.InitialFrame = Picture();
    editor.Open();
    try {
        editor->GetIO().SaveSession();
        ADD_FAILURE() << "A session that is not held was saved";
    } catch (const Core::IOException& error) {
        EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::StorageFailed);
        EXPECT_THAT(GetDescription(error), testing::HasSubstr("cannot be held"));
    }
    EXPECT_FALSE((editor.Setup.SessionFolder / "session.json").exists());
}

// A kept-aside copy of session "session" is "session.unrestorable.json", and a save's temporary file begins with
// ".saving-": a session of such a name would take the files of another, or lose its own to another's start.
TEST(SessionFiles, NameThatTheLibrarysOwnFilesHaveIsRefused)
{
    Editor editor(Picture());
    editor->GetIO().SaveSession();
    editor.Object = nullptr;
    const ioPath folder = editor.Setup.SessionFolder;
    WriteText(folder / "session.json", "damaged");
    ASSERT_THAT(StartAndHearWhatIsKept(editor), ElementsAre("session.unrestorable.json"));
    editor.Object = nullptr;
    const std::map<std::string, std::string> before = ContentOf(folder);

    for (const std::string name : {"session.unrestorable", "session.unrestorable-2", "session.unrestorable-17",
                                   ".saving-1", ".saving-14695981039346656037-1"}) {
        SCOPED_TRACE(name);
        ILumetra::Initializer setup = editor.Setup;
        setup.SessionName = name;
        const CaughtError refused = CatchLumetraError([&] { ILumetra::Create(setup); });
        EXPECT_EQ(refused.Code, LumetraError::InvalidInput);
        EXPECT_THAT(refused.Description, testing::HasSubstr(name));
        EXPECT_TRUE(ContentOf(folder) == before);
    }
    // Names that only look like them are sessions of their own, which leave the other's files alone.
    for (const std::string name : {"session.unrestorable.x", "session.unrestorable-", "session.unrestorable-2x",
                                   "unrestorable", "saving-1", "x.saving-1", ".saving"}) {
        SCOPED_TRACE(name);
        Editor other;
        other.Setup = editor.Setup;
        other.Setup.StatisticsHandler = &other.Log;
        other.Setup.SessionName = name;
        other.Setup.InitialFrame = Picture(2);
        EXPECT_THAT(StartAndHearWhatIsKept(other), IsEmpty());
        other->GetIO().SaveSession();
        other.Object = nullptr;
        EXPECT_THAT(StartAndHearWhatIsKept(other), IsEmpty());
        EXPECT_TRUE(SameColors(other->GetVideo(), Picture(2)));
        other.Object = nullptr;
        std::map<std::string, std::string> now = ContentOf(folder);
        for (const auto& [file, content] : before)
            EXPECT_TRUE(now.contains(file) && now.at(file) == content) << file;
    }
}

// What a start that died while it kept the session aside leaves: the copy made, the dump not yet removed. The next
// start finishes that copy, rather than making a second that the host would hear of while the first stayed unknown.
TEST(SessionFiles, ACopyKeptAsideByAStartThatDiedIsTheOneThatTheNextStartNames)
{
    Editor editor(Picture());
    editor->ApplyEffect(Negate());
    editor->GetIO().SaveSession();
    editor.Object = nullptr;
    const ioPath folder = editor.Setup.SessionFolder;
    std::string dump = ReadText(folder / "session.json");
    dump.replace(dump.find("\"test\""), 6, "\"another\"");
    WriteText(folder / "session.json", dump);
    WriteText(folder / "session.unrestorable.json", dump);
    WriteText(folder / "session.unrestorable.records", ReadText(folder / "session.records"));

    EXPECT_THAT(StartAndHearWhatIsKept(editor), ElementsAre("session.unrestorable.json"));
    editor.Object = nullptr;
    EXPECT_EQ(ReadText(folder / "session.unrestorable.json"), dump);
    EXPECT_FALSE((folder / "session.unrestorable-2.json").exists());
    EXPECT_FALSE((folder / "session.json").exists());

    // Once the host has deleted it, nothing is left of it.
    (folder / "session.unrestorable.json").remove();
    editor.Open();
    editor.Object = nullptr;
    EXPECT_THAT(ListFolder(folder), IsEmpty());
}

// A damaged ledger of one session, or one of somebody else's, may name the records of another session whose own
// ledger has gone: that session's dump still names them, and it is restored whole.
TEST(SessionFiles, TidyingSparesTheRecordsThatAnyDumpNames)
{
    Editor editor;
    editor.Setup.SessionName = "t";
    editor.Setup.InitialFrame = Picture();
    editor.Open();
    editor->ApplyEffect(Negate());
    const Proc::FramePtr negative = editor->GetVideo();
    editor->GetIO().SaveSession();
    editor.Object = nullptr;
    const ioPath folder = editor.Setup.SessionFolder;
    std::map<std::string, std::string> records;
    for (const auto& [name, content] : ContentOf(folder))
        if (!name.ends_with(".json") && !name.ends_with(".records"))
            records[name] = content;
    ASSERT_THAT(records, testing::Not(IsEmpty()));
    ASSERT_TRUE((folder / "t.records").remove());

    editor.Setup.SessionName = "s";
    editor.Setup.InitialFrame = Picture(2);
    editor.Open();
    editor->GetIO().SaveSession();
    editor.Object = nullptr;
    std::string ledger = ReadText(folder / "s.records");
    for (const auto& [name, content] : records)
        ledger += "+" + name + "\n";
    WriteText(folder / "s.records", ledger);
    editor.Open();
    editor.Object = nullptr;
    for (const auto& [name, content] : records)
        EXPECT_TRUE((folder / name).exists() && ReadText(folder / name) == content) << name;

    editor.Setup.SessionName = "t";
    EXPECT_THAT(StartAndHearWhatIsKept(editor), IsEmpty());
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
}

// The library makes no links, so a link that a ledger names is the host's, whatever its target holds.
TEST(SessionFiles, TidyingLeavesALinkThatALedgerNames)
{
    Editor editor(Picture());
    editor->GetIO().SaveSession();
    editor.Object = nullptr;
    const ioPath folder = editor.Setup.SessionFolder;
    WriteText(editor.Folder / "target", ""); // As a record that a crash cut short begins.
    std::filesystem::create_symlink((editor.Folder / "target").c_str(), (folder / "link").c_str());
    WriteText(folder / "session.records", ReadText(folder / "session.records") + "+link\n");

    editor.Open();
    EXPECT_TRUE(std::filesystem::is_symlink((folder / "link").c_str()));
    EXPECT_TRUE((editor.Folder / "target").exists());
}

/// The start of the names of the temporary files of saves of `target`, which a later save of it removes.
std::string TemporaryPrefixOf(const std::string& target)
{
    std::uint64_t hash = 14695981039346656037ULL; // 64-bit FNV-1a, as the library names them
    for (const char c : target)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return ".saving-" + std::to_string(hash) + '-';
}

// A host's generator may give any text. A name that leads out of the folder, that the folder cannot take, or that the
// library's own files or the ledger's lines would be confused with, is put in the folder under a name of the library's
// own: nothing is written elsewhere, every save goes through, and the restored session has every step.
TEST(SessionFiles, RecordNamesFromTheHostsGeneratorStayInTheFolder)
{
    struct Case
    {
        const char* What;
        std::function<std::string(int)> Name; ///< Given the number of the call.
    };
    const Case kCases[] = {
        {"a way up", [](int call) { return "../escape-" + std::to_string(call); }},
        {"a folder below", [](int call) { return "below/frame-" + std::to_string(call); }},
        {"longer than the folder takes", [](int call) { return std::string(256, 'r') + std::to_string(call); }},
        {"as long as the folder takes, every time", [](int) { return std::string(255, 'r'); }},
        {"a line break, which the ledger cannot list", [](int call) { return "frame\n" + std::to_string(call); }},
        {"a temporary name that the dump's next save removes",
         [](int call) { return TemporaryPrefixOf("session.json") + std::to_string(call); }},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.What);
        Editor editor;
        editor.Setup.NameGenerator = [&test, call = 0]() mutable { return test.Name(++call); };
        editor.Setup.InitialFrame = Picture();
        editor.Open();
        const Proc::FramePtr negative = Proc::RunEffect(Proc::SettingsEffectNegateVideo(), Picture());
        for (int step = 0; step < 3; ++step) {
            editor->ApplyEffect(Negate());
            EXPECT_NO_THROW(editor->GetIO().SaveSession());
        }
        const ioPath folder = editor.Setup.SessionFolder;
        const std::string ledger = ReadText(folder / "session.records");
        std::vector<std::string> records;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(editor.Folder.Path().c_str())) {
            const ioPath path = entry.path().string();
            EXPECT_TRUE(path == folder || path.parent_path() == folder) << path << " lies outside the session folder";
            if (const std::string name = path.filename().utf8string();
                path.parent_path() == folder && !name.ends_with(".json") && !name.ends_with(".records")) {
                records.push_back(name);
                EXPECT_THAT(ledger, testing::HasSubstr("+" + name + "\n")) << "a later start could tidy it";
            }
        }
        EXPECT_THAT(records, testing::SizeIs(4));

        EXPECT_THAT(StartAndHearWhatIsKept(editor), IsEmpty());
        for (int step = 3; step >= 0; --step) {
            EXPECT_TRUE(SameColors(editor->GetVideo(), step % 2 == 0 ? Picture() : negative)) << "step " << step;
            editor->Undo();
        }
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    }
}

// The library's own words come first, then the folder that the host gave and the system's reason.
TEST(SessionFiles, AFolderThatCannotBeMadeIsNamedWithTheReason)
{
    Editor editor;
    WriteText(editor.Folder / "file", "in the way");
    editor.Setup.SessionFolder = editor.Folder / "file" / "work";
    editor.Setup.InitialFrame = Picture();
    const CaughtError refused = CatchLumetraError([&] { ILumetra::Create(editor.Setup); });
    EXPECT_EQ(refused.Code, LumetraError::StorageFailed);
    EXPECT_THAT(refused.Description,
                testing::StartsWith("Cannot create temp folder " + editor.Setup.SessionFolder.utf8string() +
                                    ": Not a directory"));
}

} // namespace
} // namespace Dravik::Test
