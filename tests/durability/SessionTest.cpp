// A session between processes: a holder that forks, a holder that dies, another process that takes a session whose
// folder was removed, and a start that is killed while it keeps aside a session that it cannot restore.

#include "durability/Child.h"
#include "durability/Scenario.h"
#include "support/Files.h"

#include <Lumetra/Exceptions.h>

#include <gmock/gmock.h>

#include <filesystem>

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

// A crash reporter or a worker pool that a host forks, and that does not exec, gets no share of the session.
TEST(Session, IsLetGoWhenItsHolderDiesThoughAChildThatItForkedLivesOn)
{
    const TempDir folder;
    Child holder(folder.Path(), kForkHolder);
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
    editor = nullptr;
    other.CloseInput();
    other.Finish();

    setup.InitialFrame = nullptr;
    editor = ILumetra::Create(setup);
    EXPECT_TRUE(SameColors(editor->GetVideo(), SetupFor(folder.Path()).InitialFrame));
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
