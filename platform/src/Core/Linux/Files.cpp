// Files: streams, ReplaceFile with its temporary files and their claims, appends, syncs and folders.

#include "Core/Linux/HeldFiles.h"

#include <Dravik/Core/Files.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

namespace Dravik::Core {

using namespace detail;

namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPermissionBits = 0777;
/// A save whose temporary file other saves of the target remove this many times in a row gives up: they would have to
/// be saving without end.
constexpr int kMostClaimAttempts = 100;

/// An open file. Errors name `shownAs`, which for a temporary file is the file that it is to become.
class File
{
public:
    File(const ioPath& path, int flags, mode_t mode, ioPath shownAs) : m_path(std::move(shownAs))
    {
        Open(path, flags, mode);
        if (m_descriptor < 0)
            Fail((flags & O_CREAT) != 0 ? "Cannot create" : "Cannot open", m_path);
    }

    File(const ioPath& path, int flags) : File(path, flags, kNewFileMode, path) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    ~File()
    {
        if (m_descriptor >= 0) {
            const std::scoped_lock lock(Held().Mutex);
            Held().LetGo(m_file, m_descriptor);
        }
    }

    int Descriptor() const { return m_descriptor; }
    const ioPath& Path() const { return m_path; }

    void Sync() const
    {
        // EINVAL comes from a file system that cannot sync, where there is nothing more to be done.
        if (::fsync(m_descriptor) != 0 && errno != EINVAL)
            Fail<ShortWriteException>("Cannot write", m_path);
    }

    void Close()
    {
        if (m_descriptor < 0)
            return;
        const std::scoped_lock lock(Held().Mutex);
        if (Held().LetGo(m_file, std::exchange(m_descriptor, -1)) != 0)
            Fail<ShortWriteException>("Cannot write", m_path);
    }

private:
    /// A held file is read and written through the lock's descriptor, which appends. Leaves -1 and errno on failure.
    void Open(const ioPath& path, int flags, mode_t mode)
    {
        HeldFiles& held = Held();
        if ((flags & O_EXCL) == 0) {
            const std::scoped_lock lock(held.Mutex);
            struct stat named = {};
            OpenFile* file =
                held.Locked > 0 && ::stat(path.c_str(), &named) == 0 ? held.Find(named.st_dev, named.st_ino) : nullptr;
            if (file && file->LockDescriptor >= 0) {
                if ((flags & O_TRUNC) != 0 && ::ftruncate(file->LockDescriptor, 0) != 0)
                    return;
                ++file->Users;
                m_file = file;
                m_descriptor = file->LockDescriptor;
                return;
            }
        }
        const int descriptor = TEMP_FAILURE_RETRY(::open(path.c_str(), flags | O_CLOEXEC, mode));
        if (descriptor < 0)
            return;
        const std::scoped_lock lock(held.Mutex);
        m_file = held.Use(descriptor);
        m_descriptor = descriptor;
    }

    ioPath m_path;
    OpenFile* m_file = nullptr;
    int m_descriptor = -1;
};

/// A write past the file-size limit sends SIGXFSZ to the writing thread, whose default ends the process: the host's,
/// which may have set the limit without thinking of the signal, or that of the library's own, where nobody would hear
/// of the failure. While this lives, the signal is blocked on the calling thread alone, so that such a write fails with
/// EFBIG, and the signal that it raised is taken before the thread's mask is put back. No handler is changed, and
/// nothing of the process. A thread that had blocked the signal already keeps what it gets.
class FileSizeSignalBlocked
{
public:
    FileSizeSignalBlocked()
    {
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGXFSZ);
        sigset_t old;
        m_blocked = ::pthread_sigmask(SIG_BLOCK, &m_signal, &old) == 0 && sigismember(&old, SIGXFSZ) == 0;
        sigset_t pending;
        m_wasPending = m_blocked && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }

    FileSizeSignalBlocked(const FileSizeSignalBlocked&) = delete;
    FileSizeSignalBlocked& operator=(const FileSizeSignalBlocked&) = delete;

    ~FileSizeSignalBlocked()
    {
        if (!m_blocked)
            return;
        const int error = errno;
        sigset_t pending;
        // One that was pending before the write is somebody else's, and is delivered as it would have been.
        if (!m_wasPending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
            const timespec now = {};
            TEMP_FAILURE_RETRY(::sigtimedwait(&m_signal, nullptr, &now));
        }
        ::pthread_sigmask(SIG_UNBLOCK, &m_signal, nullptr);
        errno = error;
    }

private:
    sigset_t m_signal;
    bool m_blocked = false;
    bool m_wasPending = false;
};

class FileInput final : public IDataInput, public RefCountImpl
{
public:
    explicit FileInput(const ioPath& path) : m_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY)
    {
        struct stat status = {};
        if (::fstat(m_file.Descriptor(), &status) != 0)
            Fail("Cannot open", path);
        if (!S_ISREG(status.st_mode))
            Fail("Cannot open", path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
        m_size = static_cast<std::uint64_t>(status.st_size);
    }

    std::size_t Read(void* buffer, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size && m_position < m_size) {
            const ssize_t count = TEMP_FAILURE_RETRY(::pread(m_file.Descriptor(), static_cast<char*>(buffer) + done,
                                                             size - done, static_cast<off_t>(m_position)));
            if (count < 0)
                Fail("Cannot read", m_file.Path());
            if (count == 0)
                break;
            done += count;
            m_position += count;
        }
        return done;
    }

    std::uint64_t GetSize() const override { return m_size; }
    std::uint64_t GetPosition() const override { return m_position; }
    void Seek(std::uint64_t position) override { m_position = position; }

private:
    File m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

class FileOutput final : public IDataOutput, public RefCountImpl
{
public:
    enum class Durability
    {
        Cached,
        Synced,
    };

    FileOutput(const ioPath& path, int flags, mode_t mode, const ioPath& shownAs, Durability durability)
        : m_file(path, O_WRONLY | O_CREAT | flags, mode, shownAs), m_durability(durability)
    {}

    std::size_t Write(const void* data, std::size_t size) override
    {
        const FileSizeSignalBlocked blocked;
        for (std::size_t done = 0; done < size && m_error == 0;) {
            const ssize_t count =
                TEMP_FAILURE_RETRY(::write(m_file.Descriptor(), static_cast<const char*>(data) + done, size - done));
            if (count > 0)
                done += count;
            else
                m_error = count < 0 ? errno : ENOSPC;
        }
        ThrowIfFailed();
        return size;
    }

    void Close() override
    {
        ThrowIfFailed();
        if (m_file.Descriptor() < 0)
            return;
        m_error = EIO; // until both calls have returned
        if (m_durability == Durability::Synced)
            m_file.Sync();
        m_file.Close();
        m_error = 0;
    }

    const File& GetFile() const { return m_file; }

    /// As far as we may: only root gives files away, and some file systems have no permissions.
    void TakeOwnershipFrom(const struct stat& old) const
    {
        if (::fchown(m_file.Descriptor(), old.st_uid, old.st_gid) != 0)
            std::ignore = ::fchown(m_file.Descriptor(), static_cast<uid_t>(-1), old.st_gid);
        ::fchmod(m_file.Descriptor(), old.st_mode & kPermissionBits);
    }

private:
    void ThrowIfFailed() const
    {
        if (m_error != 0)
            Fail<ShortWriteException>("Cannot write", m_file.Path(), m_error);
    }

    File m_file;
    Durability m_durability;
    int m_error = 0; ///< Sticks, so that a writer that swallowed a failure cannot close the file as a good one.
};

/// The file at the end of a chain of symbolic links. It need not exist.
ioPath FollowLinks(const ioPath& path)
{
    constexpr int kMaxLinks = 40;
    std::filesystem::path current = path.utf8string();
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code notALink;
        const std::filesystem::path next = std::filesystem::read_symlink(current, notALink);
        if (notALink)
            return current.string();
        current = current.parent_path() / next;
    }
    Fail("Cannot create", path, ELOOP);
}

/// What the names of all temporary files begin with.
constexpr std::string_view kTemporaryStart = ".saving-";

/// What the names of a target's temporary files begin with, the same in every process, so that a later save of the
/// target can find those that a save which died has left. A hash, because the target's own name may be as long as
/// names get.
std::string TemporaryPrefix(const ioPath& target)
{
    constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
    constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
    std::uint64_t hash = kFnvOffset;
    const ioPath name = target.filename();
    for (const char c : name.utf8string())
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return std::string(kTemporaryStart) + std::to_string(hash) + '-';
}

ioPath TemporaryName(const std::string& prefix)
{
    std::random_device random;
    return prefix + std::to_string(std::uint64_t{random()} << 32 | random());
}

/// A record lock on a temporary file for as long as its save lives, which the operating system lets go when the
/// process dies, and which no child gets however it was made. It is taken through the save's own descriptor, and the
/// table keeps every descriptor of the file open while it lasts: closing the file leaves it in place until the rename.
class Claim
{
public:
    /// Where the file system has no locks, the file is not claimed, and no later save will remove it. A file that
    /// another save took for a dead one's before the claim, and removes or has removed, is lost (see Lost); any other
    /// failure throws.
    Claim(const File& file, const ioPath& temporary)
    {
        LetGoInForkedChildren();
        HeldFiles& held = Held();
        const std::scoped_lock lock(held.Mutex); // A fork waits: a child finds the claim whole, or not yet taken.
        const bool locked = LockWhole(file.Descriptor());
        // Refused while a remover has its shared lock, and the remover unlinks the file then.
        m_lost = locked || (errno != EAGAIN && errno != EACCES) ? 0 : EWOULDBLOCK;
        struct stat named = {};
        struct stat created = {};
        // Taken after the lock: another save of the target may have taken the file for a dead one's, and removed it,
        // in the moment between its creation and now.
        if (m_lost == 0 && ::fstat(file.Descriptor(), &created) != 0)
            Fail("Cannot create", file.Path());
        if (m_lost == 0 && (::lstat(temporary.c_str(), &named) != 0 || !IsFile(named, created.st_dev, created.st_ino)))
            m_lost = ENOENT;
        if (m_lost != 0)
            return; // The lock goes as the file is closed.
        if (locked)
            m_file = held.Use(file.Descriptor());
        if (m_file)
            m_file->Claimed = true;
    }

    /// Why the file was lost to another save's removal of dead saves' files; 0 when it was not.
    int Lost() const { return m_lost; }

    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    /// The lock goes with the last of the file's descriptors, unless a hold has taken it over.
    ~Claim()
    {
        if (!m_file)
            return;
        HeldFiles& held = Held();
        const std::scoped_lock lock(held.Mutex);
        m_file->Claimed = false;
        held.LetGo(m_file, -1);
    }

private:
    OpenFile* m_file = nullptr;
    int m_lost = 0;
};

/// Removes the temporary files of the target that no save has claimed: those of saves that died. One that this process
/// has open is a save's in progress, and its descriptor here must not be closed should the file be held.
void RemoveAbandoned(const ioPath& directory, const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::error_code error;
    HeldFiles& held = Held();
    for (fs::directory_iterator entry(directory.empty() ? "." : directory.c_str(), error);
         !error && entry != fs::end(entry); entry.increment(error)) {
        if (!entry->path().filename().string().starts_with(prefix))
            continue;
        const std::scoped_lock lock(held.Mutex);
        const int descriptor = ::open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat opened = {};
        if (::fstat(descriptor, &opened) == 0) {
            if (OpenFile* file = held.Find(opened.st_dev, opened.st_ino)) {
                ++file->Users;
                held.LetGo(file, descriptor);
                continue;
            }
            // A shared lock, which a claim excludes, and which keeps a claim from being taken until the file has gone.
            if (LockWhole(descriptor, F_RDLCK))
                ::unlink(entry->path().c_str());
        }
        ::close(descriptor);
    }
}

/// Makes a rename survive a power failure. The new file is in place either way, so a failure is not an error.
void SyncDirectory(const ioPath& directory)
{
    const int descriptor = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

/// Before a rename puts the temporary file in the place of `replaced`, locks the temporary file if this process holds
/// the replaced one, so that at no moment is the name free for somebody else to take. Null when it is not held, or
/// when the lock cannot be had, and the new file is then not held.
OpenFile* LockReplacement(const struct stat& replaced, const ioPath& temporary)
{
    HeldFiles& held = Held();
    const std::scoped_lock lock(held.Mutex);
    const OpenFile* old = held.Find(replaced.st_dev, replaced.st_ino);
    if (!old || old->LockDescriptor < 0)
        return nullptr;
    const int descriptor =
        TEMP_FAILURE_RETRY(::open(temporary.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (descriptor < 0)
        return nullptr;
    OpenFile* file = held.Use(descriptor);
    if (!file || file->LockDescriptor >= 0 || !LockWhole(descriptor)) {
        held.LetGo(file, descriptor);
        return nullptr;
    }
    file->LockDescriptor = descriptor;
    ++held.Locked;
    return file;
}

/// The temporary file was not put in place.
void UnlockReplacement(OpenFile* file)
{
    HeldFiles& held = Held();
    const std::scoped_lock lock(held.Mutex);
    held.Unlock(file);
    held.LetGo(file, -1);
}

/// After the rename, the hold of the replaced file moves to its replacement, and the replaced one is let go.
void HandOverHold(const struct stat& replaced, OpenFile* next)
{
    HeldFiles& held = Held();
    {
        const std::scoped_lock lock(held.Mutex);
        OpenFile* old = held.Find(replaced.st_dev, replaced.st_ino);
        if (old && old->Holder) {
            LockHold* hold = std::exchange(old->Holder, nullptr);
            hold->File = next;
            next->Holder = hold;
            held.Unlock(old);
            held.LetGo(old, -1);
            return;
        }
    }
    UnlockReplacement(next); // Its lock let go meanwhile.
}

} // namespace

Ptr<IDataInput> DataInputFile::Create(const ioPath& path)
{
    return MakeRef<FileInput>(path);
}

Ptr<IDataOutput> DataOutputFile::Create(const ioPath& path)
{
    return MakeRef<FileOutput>(path, O_TRUNC, kNewFileMode, path, FileOutput::Durability::Cached);
}

void ReplaceFile(const ioPath& path, const std::function<void(const Ptr<IDataOutput>&)>& write)
{
    // Else the temporary file would be made in the working folder before the rename fails.
    if (path.empty())
        Fail("Cannot replace", path, ENOENT);
    const ioPath target = FollowLinks(path);
    struct stat old = {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        Fail("Cannot replace", path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // A rename asks only the folder, and would get round the protection of a read-only file.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        Fail("Cannot replace", path);

    const std::string prefix = TemporaryPrefix(target);
    RemoveAbandoned(target.parent_path(), prefix);
    // Another save of the target, in this process or another, takes every file of the prefix that no save has claimed
    // for a dead one's: one that it removes before this save has claimed it is made again under another name.
    ioPath temporary;
    Ptr<FileOutput> output;
    std::optional<Claim> claim;
    for (int attempt = 1;; ++attempt) {
        temporary = target.parent_path() / TemporaryName(prefix);
        output = MakeRef<FileOutput>(temporary, O_EXCL, exists ? kPrivateFileMode : kNewFileMode, path,
                                     FileOutput::Durability::Synced);
        claim.emplace(output->GetFile(), temporary);
        if (claim->Lost() == 0)
            break;
        const int lost = claim->Lost();
        claim.reset();
        output = nullptr;
        if (attempt == kMostClaimAttempts)
            Fail("Cannot create", path, lost);
    }
    OpenFile* replacement = nullptr;
    try {
        if (exists)
            output->TakeOwnershipFrom(old);
        write(output);
        output->Close();
        replacement = exists ? LockReplacement(old, temporary) : nullptr;
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            Fail("Cannot replace", path);
    } catch (...) {
        ::unlink(temporary.c_str());
        if (replacement)
            UnlockReplacement(replacement);
        throw;
    }
    claim.reset(); // Its lock, now on the target, would keep others from locking it.
    if (replacement)
        HandOverHold(old, replacement);
    SyncDirectory(target.parent_path());
}

void RemoveAbandonedTemporaries(const ioPath& path)
{
    try {
        const ioPath target = FollowLinks(path);
        RemoveAbandoned(target.parent_path(), TemporaryPrefix(target));
    } catch (const IOException&) {
        // A loop of links, which no save can have had as its target.
    }
}

void AppendFile(const ioPath& path, std::string_view content)
{
    const auto output = MakeRef<FileOutput>(path, O_APPEND, kNewFileMode, path, FileOutput::Durability::Cached);
    output->Write(content.data(), content.size());
    output->Close();
}

void CreateFolder(const ioPath& path)
{
    std::error_code error;
    std::filesystem::create_directories(path.utf8string(), error);
    if (error)
        Fail("Cannot create", path, error.value());
    if (!path.is_directory())
        Fail("Cannot create", path, EEXIST); // Something else has the name.
}

std::size_t GetLongestFileName(const ioPath& folder)
{
    // The folder may be made later, on the file system of the nearest one above it.
    ioPath existing = folder.empty() ? ioPath(".") : folder;
    while (!existing.is_directory() && !existing.parent_path().empty() && existing.parent_path() != existing)
        existing = existing.parent_path();
    errno = 0;
    const long longest = ::pathconf(existing.is_directory() ? existing.c_str() : ".", _PC_NAME_MAX);
    if (longest > 0)
        return static_cast<std::size_t>(longest);
    return errno == 0 ? SIZE_MAX : NAME_MAX; // No limit, or none that the system can tell.
}

bool IsTemporaryFileName(std::string_view name)
{
    return name.starts_with(kTemporaryStart);
}

std::vector<std::string> ListFiles(const ioPath& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder.utf8string(), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error))
            names.push_back(entry->path().filename());
    std::ranges::sort(names);
    return names;
}

void SyncFile(const ioPath& path)
{
    File(path, O_RDONLY).Sync();
}

} // namespace Dravik::Core
