// The lock table's own calls, the fork handling that lets a child hold nothing, and FileLock.

#include "Core/Linux/HeldFiles.h"

#include <Dravik/Core/Files.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace Dravik::Core {

using namespace detail;

namespace {

/// A child that the C library forks gets a copy of every descriptor. It has none of its parent's record locks, so its
/// copies of the held and claimed files are only files to it. The table stays locked across the fork, so that the child
/// finds it whole.
void LetGoInChild()
{
    HeldFiles& held = Held();
    for (OpenFile* file : held.Files) {
        if (file->LockDescriptor >= 0)
            held.Unlock(file);
        file->Claimed = false;
    }
    held.Mutex.unlock();
}

/// Whether another process has a lock on a file that this one can only read. Its descriptor is closed at once, which
/// costs nothing: this process holds no lock of the file, or it would have been found in the table.
bool HeldByAnotherProcess(const ioPath& path)
{
    const int descriptor = TEMP_FAILURE_RETRY(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(descriptor);
    return held;
}

} // namespace

namespace detail {

HeldFiles& Held()
{
    static auto* const held = new HeldFiles;
    return *held;
}

bool LockWhole(int descriptor, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(descriptor, F_SETLK, &lock) == 0;
}

bool IsFile(const struct stat& status, dev_t device, ino_t inode)
{
    return status.st_dev == device && status.st_ino == inode;
}

void LetGoInForkedChildren()
{
    static const int registered =
        ::pthread_atfork([] { Held().Mutex.lock(); }, [] { Held().Mutex.unlock(); }, LetGoInChild);
    std::ignore = registered;
}

} // namespace detail

struct FileLock::Hold : LockHold
{};

FileLock::FileLock(const ioPath& path) : m_hold(std::make_unique<Hold>())
{
    m_hold->Path = path;
    LetGoInForkedChildren();
    // A fork waits for the table's lock, so that no child gets a descriptor that is held but not yet listed.
    HeldFiles& held = Held();
    const std::scoped_lock lock(held.Mutex);
    const auto inUse = [&] {
        DRAVIK_THROW(FileLockedException()
                     << TagDescription(path.utf8string() + " is in use") << TagFilename(path.utf8string()));
    };
    // A holder may replace the file, or remove it as it lets go: what was opened counts only if it still has the name.
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        struct stat named = {};
        // Record locks do not keep a process from itself, and opening the file again would let the lock go.
        if (::stat(path.c_str(), &named) == 0)
            if (const OpenFile* file = held.Find(named.st_dev, named.st_ino); file && file->LockDescriptor >= 0)
                inUse();
        constexpr int kFlags = O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int descriptor = TEMP_FAILURE_RETRY(::open(path.c_str(), kFlags));
        if (descriptor < 0 && errno == ENOENT)
            descriptor = TEMP_FAILURE_RETRY(::open(path.c_str(), kFlags | O_CREAT, kNewFileMode));
        // A lock needs a file open for writing. One that can only be read is not held, as where there are no locks;
        // but a holder, which could write it, excludes this lock as any other.
        if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) &&
            ::access(path.c_str(), R_OK) == 0) {
            if (HeldByAnotherProcess(path))
                inUse();
            return;
        }
        if (descriptor < 0)
            Fail("Cannot open", path);
        OpenFile* file = held.Use(descriptor);
        if (file && file->LockDescriptor >= 0) {
            held.LetGo(file, descriptor); // Put in the place of the held one meanwhile: it stays open.
            inUse();
        }
        const bool locked = file && LockWhole(descriptor);
        const int failure = errno;
        if (!locked && (failure == EAGAIN || failure == EACCES)) {
            held.LetGo(file, descriptor);
            inUse();
        }
        struct stat opened = {};
        if (::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
            IsFile(named, opened.st_dev, opened.st_ino)) {
            if (!locked) {
                held.LetGo(file, descriptor); // The file system has no locks: the file is there, and not held.
                return;
            }
            file->LockDescriptor = descriptor;
            file->Holder = m_hold.get();
            ++held.Locked;
            m_hold->File = file;
            return;
        }
        if (locked) {
            file->LockDescriptor = descriptor;
            ++held.Locked;
            held.Unlock(file);
            held.LetGo(file, -1);
        } else {
            held.LetGo(file, descriptor);
        }
        if (attempt == kAttempts)
            Fail("Cannot open", path, EAGAIN);
    }
}

FileLock::~FileLock()
{
    if (m_hold->Owner != ::getpid())
        return; // A child's copy, which holds nothing of its parent's.
    HeldFiles& held = Held();
    const std::scoped_lock lock(held.Mutex);
    OpenFile* file = m_hold->File;
    if (!file)
        return;
    // Removed while held, so that whoever opened it meanwhile finds it gone and starts again.
    struct stat named = {};
    if (::stat(m_hold->Path.c_str(), &named) == 0 && IsFile(named, file->Device, file->Inode) && named.st_size == 0)
        ::unlink(m_hold->Path.c_str());
    held.Unlock(file);
    held.LetGo(file, -1);
}

bool FileLock::StillHolds() const
{
    if (m_hold->Owner != ::getpid())
        return false;
    struct stat named = {};
    const std::scoped_lock lock(Held().Mutex); // ReplaceFile moves the hold under it.
    const OpenFile* file = m_hold->File;
    return file && ::stat(m_hold->Path.c_str(), &named) == 0 && IsFile(named, file->Device, file->Inode);
}

bool FileLock::Locks() const
{
    const std::scoped_lock lock(Held().Mutex);
    return m_hold->File != nullptr;
}

bool FileLock::IsHeld(const ioPath& path)
{
    struct stat named = {};
    if (::stat(path.c_str(), &named) != 0)
        return false;
    HeldFiles& held = Held();
    const std::scoped_lock lock(held.Mutex);
    const OpenFile* file = held.Find(named.st_dev, named.st_ino);
    return file && file->LockDescriptor >= 0;
}

} // namespace Dravik::Core
