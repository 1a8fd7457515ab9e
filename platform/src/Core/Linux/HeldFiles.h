// The process's table of the files that it has open, which its record locks and a save's claims go through.
#pragma once

#include <Dravik/Core/Files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Dravik::Core::detail {

constexpr mode_t kNewFileMode = 0666; // before the umask

template <class Error = IOException>
[[noreturn]] void Fail(const char* action, const ioPath& path, int code = errno)
{
    // For an empty name the system can only say that there is no such file, which leaves the reader guessing.
    const std::string reason =
        path.empty() ? std::string(action) + ": the file name is empty"
                     : std::string(action) + " " + path.utf8string() + ": " + std::generic_category().message(code);
    DRAVIK_THROW(Error() << TagDescription(reason) << TagFilename(path.utf8string()));
}

/// A file that this process has open, whatever the number of its descriptors. The system lets a process's record lock
/// on a file go as soon as the process closes any descriptor of that file, so while a FileLock holds one, every opening
/// in the process reads and writes through the descriptor that holds the lock, and any other descriptor that came in
/// meanwhile stays open until the lock has gone; while a save claims its temporary file, every descriptor of it stays
/// open too.
struct OpenFile
{
    dev_t Device = 0;
    ino_t Inode = 0;
    int Users = 0;                     ///< Files, claims and the lock that have it open.
    int LockDescriptor = -1;           ///< Opened for reading and appending; holds the lock. -1 while it is not held.
    struct LockHold* Holder = nullptr; ///< The FileLock's hold, while it holds the file.
    bool Claimed = false;              ///< A save's claim has a record lock of it, taken through the save's descriptor.
    std::vector<int> Deferred;         ///< Descriptors that nobody uses, closed once no lock needs them open.
};

/// Every file that the library has open in this process. Never destroyed, so that a lock may outlive the statics.
struct HeldFiles
{
    std::mutex Mutex;
    std::vector<OpenFile*> Files; ///< Guarded by Mutex, and so is all that each one holds.
    int Locked = 0;               ///< How many of them are held; guarded by Mutex.

    OpenFile* Find(dev_t device, ino_t inode) const
    {
        const auto open = std::ranges::find_if(
            Files, [&](const OpenFile* file) { return file->Device == device && file->Inode == inode; });
        return open == Files.end() ? nullptr : *open;
    }

    /// Counts a user of the file that `descriptor` has open. Needs Mutex.
    OpenFile* Use(int descriptor)
    {
        struct stat opened = {};
        if (::fstat(descriptor, &opened) != 0)
            return nullptr;
        OpenFile* file = Find(opened.st_dev, opened.st_ino);
        if (!file)
            file = Files.emplace_back(new OpenFile{opened.st_dev, opened.st_ino});
        ++file->Users;
        return file;
    }

    /// Closes a user's descriptor, unless a lock on the file needs it open; -1 for a user without one. Needs Mutex.
    int LetGo(OpenFile* file, int descriptor)
    {
        int result = 0;
        if (!file)
            return ::close(descriptor);
        if (descriptor >= 0 && descriptor != file->LockDescriptor) {
            if (file->LockDescriptor >= 0 || file->Claimed)
                file->Deferred.push_back(descriptor);
            else
                result = ::close(descriptor);
        }
        if (--file->Users == 0) {
            for (const int deferred : file->Deferred)
                ::close(deferred);
            std::erase(Files, file);
            delete file;
        }
        return result;
    }

    /// The lock on the file goes, and its descriptor stays open for those who read through it. Needs Mutex.
    void Unlock(OpenFile* file)
    {
        struct flock unlock = {};
        unlock.l_type = F_UNLCK;
        unlock.l_whence = SEEK_SET;
        ::fcntl(file->LockDescriptor, F_SETLK, &unlock);
        file->Deferred.push_back(std::exchange(file->LockDescriptor, -1));
        file->Holder = nullptr;
        --Locked;
    }
};

HeldFiles& Held();

/// A record lock of the whole file, however it grows, exclusive unless `type` is F_RDLCK. It is this process's alone:
/// no child gets it, however made.
bool LockWhole(int descriptor, short type = F_WRLCK);

bool IsFile(const struct stat& status, dev_t device, ino_t inode);

/// What a FileLock holds: a file of the table, or, where the file system has no locks, a descriptor of its own.
struct LockHold
{
    ioPath Path;
    OpenFile* File = nullptr; ///< Null where it is not held. Guarded by the table's mutex: ReplaceFile moves it.
    pid_t Owner = ::getpid(); ///< A child's copy of the lock holds nothing, and does nothing when it is destroyed.
};

/// Sets up, once, the fork handlers that leave a child's copies of the held and claimed files only files to it.
void LetGoInForkedChildren();

} // namespace Dravik::Core::detail
