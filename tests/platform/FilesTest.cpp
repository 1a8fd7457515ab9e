#include "support/Files.h"

#include <Dravik/Core/Files.h>

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

// A host's thread may fork a child that does not exec while another thread replaces a held file: once the host has
// died, the child must not hold the new file through its copies of the save's descriptors.
TEST(FileLock, IsNotKeptByAChildForkedDuringTheReplacementOfTheHeldFile)
{
    const TempDir folder;
    const ioPath path = folder / "held";
    int wait[2];
    ASSERT_EQ(::pipe(wait), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const FileLock held(path);
        ReplaceFile(path, [&](const Ptr<IDataOutput>& output) {
            output->Write("new", 3);
            if (::fork() == 0) {
                ::close(wait[1]);
                for (char c = 0; TEMP_FAILURE_RETRY(::read(wait[0], &c, 1)) > 0;) {
                }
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
