#pragma once

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Streams.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravik::Core {

/// The file could be opened, but did not take all of its data: the disk is full, say.
class DRAVIK_API ShortWriteException : public virtual IOException
{};

/// Another FileLock holds the file.
class DRAVIK_API FileLockedException : public virtual IOException
{};

/// Holds a file for one owner at a time, in this process and in every other, until it is destroyed or its process
/// ends. Taking it creates the file, empty, if need be. `ReplaceFile` of a held file hands the hold over to the new
/// file before the old one is let go, so that nobody can take it in between.
///
/// The hold is its process's alone, a record lock of the system's: a child gets none of it, whether or not it execs,
/// and however it was made (the C library's fork, _Fork, or the system call itself), so that the file is free once the
/// owner lets go or dies, however long the child lives. In the child the lock holds nothing.
///
/// The system lets such a lock go when its process closes any descriptor of the file. The library's own file calls
/// (DataInputFile, DataOutputFile, ReadFile, AppendFile, SyncFile, ReplaceFile) read and write a held file through
/// the lock's descriptor, which appends, and so keep the hold; a file that the process opens in any other way lets it
/// go when that is closed. Two locks of one process on the same file exclude each other as those of two processes do.
///
/// Where the file system has no locks, or the file can only be read, it is not held (see Locks), and nothing is refused
/// but a file that can only be read while another process holds it.
class DRAVIK_API FileLock
{
public:
    /// Throws FileLockedException when another lock holds the file, IOException when it cannot be opened.
    explicit FileLock(const ioPath& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    /// Removes the file if it is still the one held and is empty, so that a lock that was never used leaves nothing.
    ~FileLock();

    /// Whether a FileLock of this process holds the file at `path`.
    static bool IsHeld(const ioPath& path);

    /// Whether this lock holds the file that has its path now: not once that file, or its folder, has been removed, or
    /// another file put in its place other than by ReplaceFile; nor where the file system has no locks.
    bool StillHolds() const;

    /// Whether the lock took a hold at all, which it has not where the file system has no locks or the file can only be
    /// read.
    bool Locks() const;

private:
    struct Hold;
    std::unique_ptr<Hold> m_hold;
};

/// Gives `path` the content that `write` produces, or throws and leaves it as it was, with no temporary file.
///
/// The data goes into a new file beside the target, which is synced and then renamed over it, so a crash at any moment
/// leaves the old file or the new one. The old file's permissions are kept, and a symbolic link is followed.
DRAVIK_API void ReplaceFile(const ioPath& path, const std::function<void(const Ptr<IDataOutput>&)>& write);
DRAVIK_API void ReplaceFile(const ioPath& path, std::span<const std::uint8_t> content);
DRAVIK_API void ReplaceFile(const ioPath& path, std::string_view content);

/// Removes the temporary files that saves of `path` which died have left beside it, as `ReplaceFile` of it does first.
/// Those of a save that is still going on stay. Never throws.
DRAVIK_API void RemoveAbandonedTemporaries(const ioPath& path);

/// Adds the content at the end of the file, which is created if need be; what others append meanwhile overwrites none
/// of it. Not synced. Throws IOException.
DRAVIK_API void AppendFile(const ioPath& path, std::string_view content);

/// Makes the folder, and the missing folders above it, unless it is there. Throws IOException that says why not.
DRAVIK_API void CreateFolder(const ioPath& path);

/// The longest file name that can be made in the folder, or, while it does not exist, in the nearest folder above it
/// that does. SIZE_MAX where the system sets no limit.
DRAVIK_API std::size_t GetLongestFileName(const ioPath& folder);

/// Whether a file of this name may be a temporary file of `ReplaceFile`, which a later save of some target removes.
DRAVIK_API bool IsTemporaryFileName(std::string_view name);

/// The names of the regular files in a folder, sorted; none when it cannot be read.
DRAVIK_API std::vector<std::string> ListFiles(const ioPath& folder);

/// The whole content of a regular file. Throws IOException.
DRAVIK_API Ptr<IBlob> ReadFile(const ioPath& path);

/// Returns when a file that has been written and closed is on the disk. Throws IOException.
DRAVIK_API void SyncFile(const ioPath& path);

} // namespace Dravik::Core
