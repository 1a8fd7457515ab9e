#include "support/Files.h"
#include "support/Children.h"

#include <Dravik/Core/Files.h>

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace Dravik::Core {
namespace {

using namespace Test;
using testing::ElementsAre;
namespace fs = std::filesystem;

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileAndNothingElse)
{
    const TempDir folder;
    const ioPath path = folder / "photo";
    WriteText(path, "old");
    const std::string content(1000, 'n');
    {
        const FileSizeLimit limit(500);
        EXPECT_THROW(ReplaceFile(path, content), ShortWriteException);
        const auto swallowing = [&](const Ptr<IDataOutput>& output) {
            EXPECT_THROW(output->Write(content.data(), content.size()), IOException);
        };
        EXPECT_THROW(ReplaceFile(path, swallowing), IOException);
    }
    EXPECT_THROW(ReplaceFile(path, [](const Ptr<IDataOutput>&) { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_THROW(ReplaceFile(folder / "missing/photo", content), IOException);
    EXPECT_THROW(ReplaceFile(folder.Path(), content), IOException);

    EXPECT_EQ(ReadText(path), "old");
    EXPECT_THAT(ListFolder(folder.Path()), ElementsAre("photo"));
}

TEST(ReplaceFile, TheNextOneRemovesWhatADeadOneLeftButNotTheFileOfOneInProgress)
{
    const TempDir folder;
    const ioPath path = folder / "photo";
    WriteText(path, "old");
    const pid_t child = ::fork();
    if (child == 0) {
        ReplaceFile(path, [](const Ptr<IDataOutput>& output) {
            output->Write("dies", 4);
            ::_exit(0);
        });
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_EQ(ListFolder(folder.Path()).size(), 2U);

    ReplaceFile(path, [&](const Ptr<IDataOutput>& output) {
        ReplaceFile(path, "inner");
        output->Write("outer", 5);
    });
    EXPECT_EQ(ReadText(path), "outer");
    EXPECT_THAT(ListFolder(folder.Path()), ElementsAre("photo"));
}

// A child that a thread makes during a save, with the fork handlers or without them, may outlive the saver: the
// temporary file is still the dead save's, which the next save of the target removes.
TEST(ReplaceFile, TheNextOneRemovesWhatADeadOneLeftThoughAChildMadeDuringItLivesOn)
{
    for (const ChildMaker& maker : kChildMakers) {
        SCOPED_TRACE(maker.Name);
        const TempDir folder;
        const ioPath path = folder / "photo";
        WriteText(path, "old");
        int wait[2];
        int told[2];
        ASSERT_EQ(::pipe(wait), 0);
        ASSERT_EQ(::pipe(told), 0);
        const pid_t saver = ::fork();
        if (saver == 0) {
            ::close(wait[1]);
            ::close(told[0]);
            ReplaceFile(path, [&](const Ptr<IDataOutput>& output) {
                output->Write("dies", 4);
                maker.Make(); // The saver waits as its child does, and is killed waiting.
                ::close(told[1]);
                WaitForEndOfInput(wait[0]);
                ::_exit(0);
            });
        }
        ::close(wait[0]);
        ::close(told[1]);
        WaitForEndOfInput(told[0]); // Both are there.
        ::close(told[0]);
        ::kill(saver, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status)) << "killed mid-save, with its child made";
        ASSERT_EQ(ListFolder(folder.Path()).size(), 2U);

        ReplaceFile(path, "next");
        EXPECT_EQ(ReadText(path), "next");
        EXPECT_THAT(ListFolder(folder.Path()), ElementsAre("photo"));
        ::close(wait[1]); // The child ends.
    }
}

/// Replaces `path` with `kSaves` contents of its own, each a line that names the saver and the save, and returns how
/// many saves failed, with the reason of the first in `failure`.
int SaveOverAndOver(const ioPath& path, const std::string& saver, int saves, std::string& failure)
{
    int failed = 0;
    for (int save = 0; save < saves; ++save) {
        try {
            ReplaceFile(path, saver + ' ' + std::to_string(save) + '\n');
        } catch (const IOException& error) {
            if (failed++ == 0)
                failure = GetDescription(error);
        }
    }
    return failed;
}

// Two saves of one file at once, in two processes or two threads: each removes what it takes for a dead save's
// temporary file, and must not take the other's while that one is being made. Every save succeeds, and the file holds
// the last save of one of them, whole.
TEST(ReplaceFile, SavesOfOneFileAtOnceAllSucceed)
{
    constexpr int kSaves = 600;
    const TempDir folder;
    const ioPath path = folder / "out.png";
    const pid_t other = ::fork();
    if (other == 0) {
        std::string failure;
        const int failed = SaveOverAndOver(path, "process", kSaves, failure);
        if (failed > 0)
            std::fprintf(stderr, "%d saves of the other process failed: %s\n", failed, failure.c_str());
        ::_exit(failed == 0 ? 0 : 1);
    }
    std::string failures[2];
    int failed[2] = {};
    {
        std::jthread thread([&] { failed[1] = SaveOverAndOver(path, "thread", kSaves, failures[1]); });
        failed[0] = SaveOverAndOver(path, "main", kSaves, failures[0]);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's saves failed";
    EXPECT_EQ(failed[0], 0) << failures[0];
    EXPECT_EQ(failed[1], 0) << failures[1];
    const std::string last = ' ' + std::to_string(kSaves - 1) + '\n';
    EXPECT_THAT(ReadText(path), testing::AnyOf("process" + last, "thread" + last, "main" + last));
    EXPECT_THAT(ListFolder(folder.Path()), ElementsAre("out.png"));
}

// A host's thread may make a child that does not exec while another thread replaces a held file: once the host has
// died, the child must not hold the new file through its copies of the save's descriptors, whether or not the child
// ran the fork handlers.
TEST(FileLock, IsNotKeptByAChildForkedDuringTheReplacementOfTheHeldFile)
{
    for (const ChildMaker& maker : kChildMakers) {
        SCOPED_TRACE(maker.Name);
        const TempDir folder;
        const ioPath path = folder / "held";
        int wait[2];
        ASSERT_EQ(::pipe(wait), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            const FileLock held(path);
            ReplaceFile(path, [&](const Ptr<IDataOutput>& output) {
                output->Write("new", 3);
                if (maker.Make() == 0) {
                    ::close(wait[1]);
                    WaitForEndOfInput(wait[0]);
                    ::_exit(0);
                }
            });
            ::_exit(0); // Dies holding the file.
        }
        ::close(wait[0]);
        ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
        EXPECT_NO_THROW(FileLock{path});
        EXPECT_EQ(ReadText(path), "new");
        ::close(wait[1]);
    }
}

// A child that a crash handler makes with the async-signal-safe _Fork, or that is made by the system call itself, runs
// no fork handler: it must get no share of the hold all the same, whether its parent dies or lets go.
TEST(FileLock, IsNotKeptByAChildHoweverItIsMade)
{
    for (const ChildMaker& maker : kChildMakers) {
        for (const bool dies : {true, false}) {
            SCOPED_TRACE(testing::Message() << maker.Name << (dies ? ", the holder killed" : ", the hold let go"));
            const TempDir folder;
            const ioPath path = folder / "held";
            int wait[2];
            int told[2];
            ASSERT_EQ(::pipe(wait), 0);
            ASSERT_EQ(::pipe(told), 0);
            const pid_t holder = ::fork();
            if (holder == 0) {
                ::close(wait[1]);
                ::close(told[0]);
                auto held = std::make_unique<FileLock>(path);
                if (maker.Make() == 0) {
                    ::close(told[1]);
                    WaitForEndOfInput(wait[0]);
                    ::_exit(0);
                }
                if (!dies)
                    held.reset();
                ::close(told[1]); // The child is there, and the hold let go if it is to be.
                WaitForEndOfInput(wait[0]);
                ::_exit(0);
            }
            ::close(wait[0]);
            ::close(told[1]);
            WaitForEndOfInput(told[0]);
            ::close(told[0]);
            if (dies) {
                ::kill(holder, SIGKILL);
                ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
            }
            EXPECT_NO_THROW(FileLock{path});
            ::close(wait[1]);
            if (!dies) {
                ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
            }
        }
    }
}

/// Whether another process can take the lock on the file now.
bool TakenElsewhere(const ioPath& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            const FileLock taken(path);
            ::_exit(0);
        } catch (const FileLockedException&) {
            ::_exit(1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadHeld(const ioPath& path)
{
    const Ptr<IBlob> content = ReadFile(path);
    return {reinterpret_cast<const char*>(content->GetBytes().data()), content->GetSize()};
}

// The system lets a process's lock on a file go when the process closes any of its descriptors of that file, so what
// the library itself reads, appends, syncs or replaces of a held file must leave the hold in place. Two locks of one
// process exclude each other as those of two processes do.
TEST(FileLock, HoldsThroughTheReadsAndWritesOfItsOwnProcess)
{
    const TempDir folder;
    const ioPath path = folder / "held";
    {
        const FileLock held(path);
        EXPECT_THROW(FileLock{path}, FileLockedException);
        AppendFile(path, "one\n");
        EXPECT_EQ(ReadHeld(path), "one\n");
        DataInputFile::Create(path);
        SyncFile(path);
        EXPECT_FALSE(TakenElsewhere(path));

        ReplaceFile(path, "two\n");
        AppendFile(path, "three\n");
        EXPECT_EQ(ReadHeld(path), "two\nthree\n");
        DataOutputFile::Create(path)->Write("four\n", 5);
        EXPECT_EQ(ReadHeld(path), "four\n");
        EXPECT_TRUE(held.StillHolds());
        EXPECT_THROW(FileLock{path}, FileLockedException);
        EXPECT_FALSE(TakenElsewhere(path));
    }
    EXPECT_TRUE(TakenElsewhere(path));
    const FileLock again(path);
    EXPECT_EQ(ReadHeld(path), "four\n");
}

TEST(ReplaceFile, KeepsPermissionsAndFollowsLinks)
{
    const TempDir folder;
    const ioPath target = folder / std::string(255, 'p');
    const ioPath link = folder / "link";
    fs::create_symlink(target.filename().c_str(), link.c_str());
    ReplaceFile(link, "old");
    fs::permissions(target.c_str(), fs::perms(0640));

    ReplaceFile(link, "new");
    EXPECT_TRUE(fs::is_symlink(link.c_str()));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(fs::status(target.c_str()).permissions(), fs::perms(0640));
}

TEST(Files, AnEmptyNameIsRefusedAsSuch)
{
    const std::pair<std::string, std::function<void()>> calls[] = {
        {"Cannot replace", [] { ReplaceFile({}, "content"); }},
        {"Cannot open", [] { DataInputFile::Create({}); }},
        {"Cannot create", [] { DataOutputFile::Create({}); }},
        {"Cannot create", [] { AppendFile({}, "content"); }},
        {"Cannot open", [] { SyncFile({}); }},
    };
    for (const auto& [action, call] : calls) {
        try {
            call();
            ADD_FAILURE() << action;
        } catch (const IOException& error) {
            EXPECT_EQ(GetDescription(error), action + ": the file name is empty");
        }
    }
}

TEST(Streams, ReadSeekAndRefuseWhatIsNoFile)
{
    const TempDir folder;
    WriteText(folder / "file", "abcdef");
    for (const auto& input : {DataInputFile::Create(folder / "file"), DataInputString::Create("abcdef")}) {
        char buffer[8] = {};
        input->Seek(4);
        EXPECT_EQ(input->Read(buffer, 5), 2U);
        EXPECT_STREQ(buffer, "ef");
        input->Seek(100);
        EXPECT_EQ(input->Read(buffer, 5), 0U);
    }
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const ioPath& path : {folder / "pipe", folder / "missing", folder.Path()})
        EXPECT_THROW(DataInputFile::Create(path), IOException) << path;
    EXPECT_THROW(DataOutputFile::Create("/dev/full")->Write("x", 1), IOException);
}

TEST(Path, OnlyPlainNamesStayInTheirFolder)
{
    EXPECT_TRUE(IsPlainFileName("frame..1"));
    for (const char* name : {"", ".", "..", "../evil", "/root", "a\\b", "C:evil"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    EXPECT_FALSE(IsPlainFileName(std::string("..\0x", 4)));
    EXPECT_EQ(ioPath("a/") / "b", ioPath("a") / "b");
}

} // namespace
} // namespace Dravik::Core
