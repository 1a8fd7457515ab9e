// A session between processes: a holder that forks, a holder that dies, another process that takes a session whose
// folder was removed, and a start that is killed while it keeps aside a session that it cannot restore.

#include "durability/Child.h"
#include "durability/Scenario.h"
#include "support/Children.h"
#include "support/Files.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <map>

namespace Dravik::Test::Crash {
namespace {

using namespace Lumetra;
using testing::Each;
using testing::IsEmpty;
using testing::Not;

/// More than a start makes; reaching it means that the child never stopped writing.
constexpr int kMaxWrites = 200;

int OpenInAnotherProcess(const ioPath& folder)
{
    return Child(folder, kOpen).Finish().Status;
}

constexpr int kOpened = static_cast<int>(OpenOutcome::Opened);
constexpr int kInUse = static_cast<int>(OpenOutcome::InUse);

/// The temporary files of saves, anywhere in the folder.
std::vector<std::string> Leftovers(const ioPath& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.c_str()))
        if (entry.path().filename().string().starts_with(".saving-"))
            names.push_back(entry.path().string());
    return names;
}

// A crash reporter or a worker pool that a host forks, and that does not exec, gets no share of the session; nor does a
// child that runs no fork handler, as the async-signal-safe _Fork of a crash handler or the system call makes it.
TEST(Session, IsLetGoWhenItsHolderDiesThoughAChildThatItForkedLivesOn)
{
    for (const ChildMaker& maker : kChildMakers) {
        SCOPED_TRACE(maker.Name);
        const TempDir folder;
        Child holder(folder.Path(), kForkHolder + std::string(maker.Name));
        ASSERT_TRUE(holder.WaitUntilSaving());
        std::string forked;
        ASSERT_TRUE(holder.ReadLine(forked));
        EXPECT_EQ(OpenInAnotherProcess(folder.Path()), kInUse) << "the holder has it while it lives";

        holder.Kill();
        EXPECT_TRUE(holder.Finish().Killed);
        ASSERT_EQ(::kill(std::stoi(forked), 0), 0) << "the forked child is still there";
        EXPECT_EQ(OpenInAnotherProcess(folder.Path()), kOpened);
        holder.CloseInput(); // which ends the forked child
    }
}

TEST(Session, IsLetGoWhenItsHolderReleasesItThoughAChildThatItMadeLivesOn)
{
    for (const ChildMaker& maker : kChildMakers) {
        SCOPED_TRACE(maker.Name);
        const TempDir folder;
        Child holder(folder.Path(), kForkReleaser + std::string(maker.Name));
        ASSERT_TRUE(holder.WaitUntilSaving());
        std::string forked;
        ASSERT_TRUE(holder.ReadLine(forked));
        EXPECT_EQ(OpenInAnotherProcess(folder.Path()), kOpened);
        holder.CloseInput();
        EXPECT_FALSE(holder.Finish().Killed);
    }
}

// A cleaner of temporary files may remove the folder while the object goes on in memory.
TEST(Session, WhoseFolderWasRemovedIsHeldAgainOrNotSavedOver)
{
    const TempDir folder;
    ILumetra::Initializer setup = SetupFor(folder.Path());
    setup.InitialFrame = NoiseFrame(PixFmt::Rgb, 40, 30, 2);
    Ptr<ILumetra> editor = ILumetra::Create(setup);
    editor->GetIO().SaveSession();

    std::filesystem::remove_all(SessionFolder(folder.Path()).c_str());
    editor->GetIO().SaveSession();
    EXPECT_EQ(OpenInAnotherProcess(folder.Path()), kInUse) << "the folder made again is held again";

    // Another process takes the session while the folder is gone: it is then that process's, whole.
    std::filesystem::remove_all(SessionFolder(folder.Path()).c_str());
    Child other(folder.Path(), kHold);
    ASSERT_TRUE(other.WaitUntilSaving());
    const std::string dump = ReadText(DumpPath(folder.Path()));
    try {
        editor->GetIO().SaveSession();
        ADD_FAILURE() << "The session was saved over another object's";
    } catch (const Core::IOException& error) {
        EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::StorageFailed);
        EXPECT_THAT(GetDescription(error), testing::HasSubstr("in use by another editing object"));
    }
    EXPECT_TRUE(ReadText(DumpPath(folder.Path())) == dump) << "the other process's dump is as it saved it";

    // Once that process has let it go, the session is still the one that it saved, which is not this object's.
    other.CloseInput();
    other.Finish();
    try {
        editor->GetIO().SaveSession();
        ADD_FAILURE() << "The session was saved over one that another object saved meanwhile";
    } catch (const Core::IOException& error) {
        EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::StorageFailed);
        EXPECT_THAT(GetDescription(error), testing::HasSubstr("another editing object"));
    }
    EXPECT_TRUE(ReadText(DumpPath(folder.Path())) == dump) << "the other process's dump is as it saved it";
    editor = nullptr;

    setup.InitialFrame = nullptr;
    editor = ILumetra::Create(setup);
    EXPECT_TRUE(SameColors(editor->GetVideo(), SetupFor(folder.Path()).InitialFrame));
}

/// Every file of the folder, by name, with its content; a folder in it has none.
std::map<std::string, std::string> ContentOf(const ioPath& folder)
{
    std::map<std::string, std::string> content;
    for (const std::string& name : ListFolder(folder))
        content[name] = (folder / name).is_directory() ? "" : ReadText(folder / name);
    return content;
}

// An object whose folder was removed, and whose session another process then took, goes on editing pictures large
// enough to be swapped out: they stay in memory, and nothing of it goes into the other's folder, where its records, its
// lines in the ledger or the rewriting of the ledger would change that session, or let a third one take it.
TEST(Session, AnObjectThatLostItsHoldWritesNothingInTheFolder)
{
    // Ten of these fill the memory that the history keeps pictures in before it swaps.
    const auto large = [](unsigned step) {
        return Proc::DataVideoFF::Create(PixFmt::Bgra, {4096, 1600}, Proc::Color::FromRGBA(0x01020304U * (step + 1)));
    };
    const TempDir folder;
    ILumetra::Initializer setup = SetupFor(folder.Path());
    setup.InitialFrame = large(0);
    // Long names fill a ledger in a few lines, so that it is soon rewritten.
    setup.NameGenerator = [count = 0]() mutable { return std::string(200, 'r') + std::to_string(++count); };
    Ptr<ILumetra> editor = ILumetra::Create(setup);
    EventLog log;
    editor->RegisterCoreEventHandler(&log);
    editor->GetIO().SaveSession();

    std::filesystem::remove_all(SessionFolder(folder.Path()).c_str());
    Child other(folder.Path(), kHold);
    ASSERT_TRUE(other.WaitUntilSaving());
    const std::map<std::string, std::string> before = ContentOf(SessionFolder(folder.Path()));
    constexpr unsigned kSteps = 16;
    for (unsigned step = 1; step <= kSteps; ++step)
        editor->AddSettings(SettingsCore(EffectOf(Proc::SettingsEffectNegateVideo())), large(step), nullptr, {});
    EXPECT_EQ(editor->GetCurrentIndex(), kSteps);
    editor->Undo();
    EXPECT_TRUE(SameColors(editor->GetVideo(), large(kSteps - 1)));
    editor->UnregisterCoreEventHandler(&log);
    editor = nullptr; // which finishes its writes

    EXPECT_TRUE(ContentOf(SessionFolder(folder.Path())) == before) << "the other's folder has been changed";
    EXPECT_EQ(OpenInAnotherProcess(folder.Path()), kInUse) << "the other process still holds it";
    other.CloseInput();
    other.Finish();
    setup = SetupFor(folder.Path());
    EXPECT_TRUE(SameColors(ILumetra::Create(setup)->GetVideo(), setup.InitialFrame));
}

// A full disk or a file-size limit may stop the dump alone, once the frames have been written.
TEST(Session, ADumpThatCannotBeWrittenThrowsTheStorageCode)
{
    const TempDir folder;
    ILumetra::Initializer setup = SetupFor(folder.Path());
    setup.InitialFrame = NoiseFrame(PixFmt::Rgb, 40, 30, 2);
    const Ptr<ILumetra> editor = ILumetra::Create(setup);
    editor->GetIO().SaveSession();
    const std::string dump = ReadText(DumpPath(folder.Path()));
    editor->GetUISettings()->Set("notes", std::string(100000, 'x'));
    {
        const FileSizeLimit limit(50000);
        try {
            editor->GetIO().SaveSession();
            ADD_FAILURE() << "The dump was not written, and the save returned";
        } catch (const LumetraException& error) {
            EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::StorageFailed);
            EXPECT_THAT(error.what(), testing::EndsWith("(LumetraError 4)"));
            EXPECT_THAT(GetDescription(error), testing::HasSubstr("File too large"));
            EXPECT_NE(dynamic_cast<const Core::IOException*>(&error), nullptr) << "hosts catch this type";
        }
    }
    EXPECT_TRUE(ReadText(DumpPath(folder.Path())) == dump);
    editor->GetIO().SaveSession();
    EXPECT_FALSE(ReadText(DumpPath(folder.Path())) == dump);
}

/// Two objects on the session at once, each in a process of its own, whose outcomes are checked.
void LookTwice(const ioPath& folder, const std::string& stage, const std::function<void(const Outcome&)>& check)
{
    Child first(folder, stage);
    ASSERT_TRUE(first.WaitUntilSaving());
    Child second(folder, stage);
    ASSERT_TRUE(second.WaitUntilSaving());
    first.CloseInput();
    second.CloseInput();
    check(first.Finish());
    check(second.Finish());
}

// A session that cannot be held, in a folder that the user cannot write or with a directory for its ledger: Create
// restores nothing, opens the file as a new session, and the host hears why in a "RESTORE" event that names the ledger.
// So two such objects at once never both take the session on, and nothing of the folder changes. While an object
// holds the session, Create refuses the user who cannot write as it refuses every other.
TEST(Session, ThatCannotBeHeldIsNotRestoredAndTheHostIsTold)
{
    const TempDir root;
    std::filesystem::permissions(root.Path().c_str(), std::filesystem::perms(0755));
    const ioPath folder = SessionFolder(root.Path());
    const ioPath ledger = folder / (std::string(kSessionName) + ".records");
    {
        const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(root.Path()));
        editor->ApplyEffect(EffectsOf(Proc::SettingsEffectNegateVideo()));
        editor->GetIO().SaveSession();
    }
    const auto unheld = [&](const Outcome& outcome) {
        EXPECT_EQ(outcome.Status, kOpened);
        EXPECT_EQ(outcome.Step, 0) << "the session was restored";
        EXPECT_THAT(outcome.Errors, testing::ElementsAre("RESTORE"));
        EXPECT_THAT(outcome.Told, testing::ElementsAre(ledger.utf8string()));
    };
    std::map<std::string, std::string> before = ContentOf(folder);
    LookTwice(root.Path(), kLookAsNobody, unheld);
    EXPECT_TRUE(ContentOf(folder) == before);

    {
        Child holder(root.Path(), kHold);
        ASSERT_TRUE(holder.WaitUntilSaving());
        Child refused(root.Path(), kLookAsNobody);
        refused.CloseInput();
        EXPECT_EQ(refused.Finish().Status, kInUse) << "the user who cannot write took the session of another";
        holder.CloseInput();
        holder.Finish();
    }

    ASSERT_TRUE(ledger.remove() && ledger.create_directory());
    before = ContentOf(folder);
    LookTwice(root.Path(), kLook, unheld);
    {
        const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(root.Path()));
        EventLog log;
        editor->RegisterCoreEventHandler(&log);
        // Twelve of these fill the memory that the history keeps pictures in before it swaps: they stay in memory.
        for (unsigned step = 1; step <= 12; ++step)
            editor->AddSettings(SettingsCore(EffectOf(Proc::SettingsEffectNegateVideo())),
                                Proc::DataVideoFF::Create(PixFmt::Bgra, {4096, 1600}, Proc::Color::FromRGBA(step)),
                                nullptr, {});
        EXPECT_THAT(log.TakeWhen([](const auto& told) { return !told.Errors.empty(); }).ErrorNames(),
                    testing::ElementsAre("SWAP"));
        editor->UnregisterCoreEventHandler(&log);
        try {
            editor->GetIO().SaveSession();
            ADD_FAILURE() << "A session that nobody can hold was saved";
        } catch (const Core::IOException& error) {
            EXPECT_THAT(GetDescription(error), testing::HasSubstr("cannot be held"));
        }
        EXPECT_TRUE(ContentOf(folder) == before);
        // Once it can be held, the session on disk is still one that this object did not restore.
        ASSERT_TRUE(ledger.remove());
        try {
            editor->GetIO().SaveSession();
            ADD_FAILURE() << "A session that this object did not restore was saved over";
        } catch (const Core::IOException& error) {
            EXPECT_THAT(GetDescription(error), testing::HasSubstr("another editing object"));
        }
        EXPECT_TRUE(ReadText(DumpPath(root.Path())) == before.at(DumpPath(root.Path()).filename().utf8string()));
    }
}

// A host that sets a file-size limit and leaves SIGXFSZ at its default is not killed by the library's writes, on its
// own thread or on the history's: the session save throws "File too large", and the swap tells of it once.
TEST(Session, AFileSizeLimitFailsTheWritesWithoutKillingTheHost)
{
    const TempDir folder;
    Child limited(folder.Path(), kLimited);
    const Outcome outcome = limited.Finish();
    ASSERT_TRUE(outcome.Reported) << "the host died";
    EXPECT_EQ(outcome.Status, static_cast<int>(SessionOutcome::Threw));
    EXPECT_THAT(outcome.Errors, testing::ElementsAre("SWAP"));
}

// A host duplicates a document by copying its dump, and the copy then names the records of the original. Whichever of
// the two sessions later cuts a step off, or replaces its current picture, and saves, or has a project opened in its
// place, the records go from its own dump but are still the other's: deleted, they would cost the other session its
// picture, and it would be kept aside.
TEST(Session, RecordsThatACopiedDumpNamesOutliveTheEditsOfEitherSession)
{
    constexpr char kCopy[] = "copy";
    struct Case
    {
        const char* What;
        const char* Stage;
        const char* Acting; ///< The session whose object, in another process, edits and saves.
        const char* Other;  ///< The one that is restored afterwards.
    };
    const Case kCases[] = {
        {"the original undoes, adds a step and saves", NameOf(Target::Session), kSessionName, kCopy},
        {"the original replaces its current picture and saves", kReplace, kSessionName, kCopy},
        {"the copy undoes, adds a step and saves", NameOf(Target::Session), kCopy, kSessionName},
        {"a project is opened in place of the original", NameOf(Target::OpenProject), kSessionName, kCopy},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.What);
        const TempDir folder;
        Child(folder.Path(), kPrepare).Finish();
        WriteText(SessionFolder(folder.Path()) / (std::string(kCopy) + ".json"), ReadText(DumpPath(folder.Path())));
        EXPECT_EQ(Child(folder.Path(), test.Stage, Action::None, 0, test.Acting).Finish().Status,
                  static_cast<int>(SessionOutcome::Saved));

        const ILumetra::Initializer setup = SetupFor(folder.Path(), test.Other);
        EventLog log;
        const Ptr<ILumetra> other = ILumetra::Create(setup);
        other->RegisterCoreEventHandler(&log);
        other->GetIO().FinishSessionRestore();
        EXPECT_THAT(log.Take().ErrorNames(), IsEmpty()) << "restored, not kept aside";
        EXPECT_TRUE(
            SameColors(other->GetVideo(), Proc::RunEffect(Proc::SettingsEffectNegateVideo(), setup.InitialFrame)));
        other->Undo();
        EXPECT_THAT(log.Take().ErrorNames(), IsEmpty()) << "the step before is there too";
        EXPECT_TRUE(SameColors(other->GetVideo(), setup.InitialFrame));
    }
}

// Killed at each of its writes, the start that keeps an unrestorable session aside leaves it for the next start to
// keep aside whole, and that one leaves nothing that the host would have to find and delete: every copy kept aside is
// one that a "RESTORE" event named, so that the host knows of each.
TEST(Session, AKillWhileOneIsKeptAsideLeavesNothingThatALaterStartKeeps)
{
    const TempDir root;
    const ioPath old = root / "old";
    Child(old, kPrepare).Finish();
    // Another product's session is ours in form, so its records are kept with it.
    Core::Property changed = Core::PropertySerializer::FromJson(ReadText(DumpPath(old)));
    changed["ProductID"].SetValue(std::string("another"));
    WriteText(DumpPath(old), Core::PropertySerializer::ToJson(changed));
    const std::string kept = ReadText(DumpPath(old));

    bool struckAll = false;
    for (int at = 1; !struckAll && at < kMaxWrites; ++at) {
        SCOPED_TRACE(testing::Message() << "killed at call " << at);
        const ioPath folder = root / std::to_string(at);
        std::filesystem::copy(old.c_str(), folder.c_str(), std::filesystem::copy_options::recursive);
        const Outcome killed = Child(folder, kOpen, Action::Kill, at).Finish();
        struckAll = killed.Reported && killed.Writes < at;

        const Outcome next = Child(folder, kOpen).Finish();
        EXPECT_EQ(next.Status, kOpened);
        EXPECT_THAT(Leftovers(folder), IsEmpty());
        std::vector<std::string> asides;
        std::vector<std::string> asideNames;
        for (const std::string& name : ListFolder(SessionFolder(folder)))
            if (name.starts_with("session.unrestorable") && name.ends_with(".json")) {
                asides.push_back(ReadText(SessionFolder(folder) / name));
                asideNames.push_back(name);
            }
        EXPECT_THAT(asides, testing::AllOf(Not(IsEmpty()), Each(kept)));
        std::vector<std::string> told;
        for (const Outcome* start : {&killed, &next})
            for (const std::string& path : start->Told)
                told.push_back(ioPath(path).filename().utf8string());
        EXPECT_THAT(asideNames, testing::UnorderedElementsAreArray(told)) << "each kept copy, and it once";

        // Once the host has deleted what was kept aside, a start takes the rest with it.
        for (const std::string& name : ListFolder(SessionFolder(folder)))
            if (name.starts_with("session.unrestorable") && name.ends_with(".json"))
                (SessionFolder(folder) / name).remove();
        EXPECT_EQ(OpenInAnotherProcess(folder), kOpened);
        EXPECT_THAT(ListFolder(SessionFolder(folder)), IsEmpty());
    }
    EXPECT_TRUE(struckAll) << "The start never stopped writing";
}

} // namespace
} // namespace Dravik::Test::Crash
