// A child process edits a session and saves an image, a project or the session, or opens a project in place of the
// session, and is failed or killed at each call that changes a file in turn, and at random moments. Whatever happened,
// the file must be the old one or the new one, a failure must have been reported as one, and the session must reopen
// whole, with nothing left beside it.

#include "durability/Child.h"
#include "durability/Scenario.h"
#include "support/Files.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <random>
#include <thread>

namespace Dravik::Test::Crash {
namespace {

using namespace Lumetra;
using Proc::FramePtr;
using testing::Contains;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

/// More than any save here makes; reaching it means that the child never stopped writing.
constexpr int kMaxWrites = 200;
constexpr int kRandomKills = 8;
constexpr int kConcurrentChildren = 4;

/// The steps of the session in a folder as a later process sees them, and where it stands.
struct SessionState
{
    std::uint32_t Current = 0;
    std::vector<FramePtr> Steps;
};

SessionState Reopen(const ioPath& folder)
{
    const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(folder));
    editor->GetIO().FinishSessionRestore();
    SessionState state{editor->GetCurrentIndex(), {}};
    while (editor->CanUndo())
        editor->Undo();
    state.Steps.push_back(editor->GetVideo());
    while (editor->CanRedo()) {
        editor->Redo();
        state.Steps.push_back(editor->GetVideo());
    }
    // Saving again from here must not trip over what a crashed save left behind.
    while (editor->GetCurrentIndex() > state.Current)
        editor->Undo();
    editor->GetIO().SaveSession();
    return state;
}

bool operator==(const SessionState& a, const SessionState& b)
{
    return a.Current == b.Current && std::ranges::equal(a.Steps, b.Steps, [](const auto& x, const auto& y) {
               return static_cast<bool>(SameFrame(x, y));
           });
}

void PrintTo(const SessionState& state, std::ostream* stream)
{
    *stream << "step " << state.Current << " of " << state.Steps.size();
}

/// The picture of a project, opened in a folder of its own.
FramePtr OpenProject(const ioPath& project)
{
    const TempDir session;
    ILumetra::Initializer setup = SetupFor(session.Path());
    setup.File = project;
    setup.InitialFrame = nullptr;
    return ILumetra::Create(setup)->GetVideo();
}

/// Once a session has been reopened, saved and released, its folder holds its dump, its ledger and what the dump names:
/// nothing that a killed or failed process left.
void ExpectOnlyTheSession(const ioPath& folder)
{
    const Core::Property dump = Core::PropertySerializer::FromJson(ReadText(DumpPath(folder)));
    std::vector<std::string> expected{DumpPath(folder).filename().utf8string(), std::string(kSessionName) + ".records"};
    for (const Core::Property& item : dump["Undo"]["Frames"]["StorageItems"])
        if (std::string name = item["StorageItem"]["FileName"].GetString(); !name.empty())
            expected.push_back(std::move(name));
    std::vector<std::string> files = ListFolder(SessionFolder(folder));
    std::erase_if(files, [](const std::string& name) { return name.starts_with(".saving-"); }); // No records.
    EXPECT_THAT(files, testing::UnorderedElementsAreArray(expected));
}

std::string ContentOf(const ioPath& path)
{
    return path.exists() ? ReadText(path) : std::string();
}

/// The temporary files of saves, anywhere in the folder.
std::vector<std::string> Leftovers(const ioPath& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.c_str())) {
        if (entry.path().filename().string().starts_with(".saving-"))
            names.push_back(entry.path().string());
    }
    return names;
}

class Crash : public testing::TestWithParam<Target>
{
protected:
    Crash()
    {
        Child(old, kPrepare).Finish();
        if (GetParam() == Target::FirstSession)
            DumpPath(old).remove();
        const ioPath saved = Copy(old);
        reference = Child(saved, NameOf(GetParam())).Finish();
        EXPECT_TRUE(reference.Reported);
        oldFile = ContentOf(TargetFile(old));
        newFile = ContentOf(TargetFile(saved));
        oldSession = Reopen(Copy(old));
        newSession = Reopen(saved);
        if (GetParam() == Target::Project)
            newProject = OpenProject(TargetFile(saved));
    }

    ioPath TargetFile(const ioPath& folder) const
    {
        return GetParam() == Target::Project ? ProjectPath(folder) : ImagePath(folder);
    }

    /// A new folder with the old state.
    ioPath Copy(const ioPath& from)
    {
        const ioPath to = root / std::to_string(++copies);
        std::filesystem::copy(from.c_str(), to.c_str(), std::filesystem::copy_options::recursive);
        return to;
    }

    /// Checks what the child left and what it said.
    void Check(const ioPath& folder, const Outcome& outcome, Action action)
    {
        if (action == Action::Fail) {
            ASSERT_TRUE(outcome.Reported);
            EXPECT_FALSE(outcome.Killed);
        }
        const int saved =
            ChangesSession(GetParam()) ? static_cast<int>(SessionOutcome::Saved) : static_cast<int>(Status::Saved);
        const bool reportedSaved = outcome.Reported && outcome.Status == saved;
        const std::string file = ContentOf(TargetFile(folder));
        if (ChangesSession(GetParam())) {
            const SessionState state = Reopen(folder);
            const bool isNew = state == newSession;
            EXPECT_TRUE(isNew || state == oldSession) << "The session is neither the old one nor the new one";
            if (outcome.Reported) {
                EXPECT_EQ(isNew, reportedSaved) << "The child reported outcome " << outcome.Status;
            }
            EXPECT_EQ(Reopen(folder), state) << "Saving the reopened session changed it";
            EXPECT_EQ(file, oldFile);
            EXPECT_THAT(Leftovers(folder), IsEmpty());
            ExpectOnlyTheSession(folder);
            return;
        }

        bool isNew = file == newFile && file != oldFile;
        if (GetParam() == Target::Project && file != oldFile) {
            const FramePtr picture = OpenProject(TargetFile(folder));
            isNew = SameFrame(picture, newProject);
            EXPECT_TRUE(isNew) << "The project is neither the old one nor the new one";
        }
        EXPECT_TRUE(isNew || file == oldFile) << "The file is neither the old one nor the new one";
        if (outcome.Reported) {
            EXPECT_EQ(isNew, reportedSaved) << "The child reported status " << outcome.Status;
            if (!reportedSaved) {
                EXPECT_THAT(outcome.Errors, Contains("SAVE"));
            }
        }
        EXPECT_EQ(Reopen(folder), oldSession);
        ExpectOnlyTheSession(folder);
        if (action == Action::Kill)
            CheckSavingAgain(folder);
    }

    /// After a kill: the next save of the file, in a new process, finds its way and leaves only the new file.
    void CheckSavingAgain(const ioPath& folder)
    {
        const Outcome again = Child(folder, NameOf(GetParam())).Finish();
        EXPECT_EQ(again.Status, static_cast<int>(Status::Saved));
        if (GetParam() == Target::Project) {
            EXPECT_TRUE(SameFrame(OpenProject(TargetFile(folder)), newProject));
        } else {
            EXPECT_EQ(ContentOf(TargetFile(folder)), newFile);
        }
        EXPECT_THAT(Leftovers(folder), IsEmpty());
    }

    /// Strikes each call that changes a file in turn, until the save makes no more. Children run a few at a time.
    void StrikeEachWrite(Action action)
    {
        const char* verb = action == Action::Kill ? "killed" : "failed";
        bool struckAll = false;
        for (int first = 1; !struckAll && first < kMaxWrites; first += kConcurrentChildren) {
            std::vector<std::pair<ioPath, std::unique_ptr<Child>>> children;
            for (int at = first; at < first + kConcurrentChildren; ++at) {
                const ioPath folder = Copy(old);
                children.emplace_back(folder, std::make_unique<Child>(folder, NameOf(GetParam()), action, at));
            }
            for (int at = first; auto& [folder, child] : children) {
                SCOPED_TRACE(testing::Message() << verb << " at call " << at);
                const Outcome outcome = child->Finish();
                Check(folder, outcome, action);
                struckAll = struckAll || (outcome.Reported && outcome.Writes < at);
                ++at;
            }
        }
        EXPECT_TRUE(struckAll) << "The save never stopped writing";
    }

    TempDir root;
    int copies = 0;
    const ioPath old = root / "old";
    Outcome reference;
    std::string oldFile;
    std::string newFile;
    SessionState oldSession;
    SessionState newSession;
    FramePtr newProject;
};

TEST_P(Crash, EachFailedWriteLeavesTheOldStateAndIsReported)
{
    if (ChangesSession(GetParam())) {
        ASSERT_NE(oldSession, newSession);
    } else {
        ASSERT_NE(oldFile, newFile);
    }
    StrikeEachWrite(Action::Fail);
}

TEST_P(Crash, AKillAtAnyWriteLeavesTheOldStateOrTheNew)
{
    StrikeEachWrite(Action::Kill);
}

TEST_P(Crash, AKillAtARandomMomentLeavesTheOldStateOrTheNew)
{
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    std::uniform_int_distribution<std::int64_t> delay(0, reference.Micros * 3 / 2);
    for (int kill = 0; kill < kRandomKills; ++kill) {
        const std::int64_t micros = delay(random);
        SCOPED_TRACE(testing::Message() << "killed " << micros << " us into the save");
        const ioPath folder = Copy(old);
        Child child(folder, NameOf(GetParam()));
        ASSERT_TRUE(child.WaitUntilSaving());
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
        child.Kill();
        Check(folder, child.Finish(), Action::Kill);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, Crash, testing::ValuesIn(kTargets),
                         [](const auto& test) { return NameOf(test.param); });

} // namespace
} // namespace Dravik::Test::Crash
