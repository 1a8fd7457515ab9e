#pragma once

#include <Dravik/Core/Path.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Dravik::Test {

/// A new, empty folder that goes away with this object.
class TempDir
{
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const ioPath& Path() const { return m_path; }
    ioPath operator/(const ioPath& name) const { return m_path / name; }

private:
    ioPath m_path;
};

/// The names in a folder, sorted.
std::vector<std::string> ListFolder(const ioPath& folder);
std::string ReadText(const ioPath& path);
void WriteText(const ioPath& path, const std::string& text);
/// Runs a shell command in `folder`, expects success and returns what it prints, its errors included.
std::string Shell(const ioPath& folder, const std::string& command);

/// The most memory that the process has held since it was last asked, in bytes; asking starts the count again. The
/// sanitizers keep memory that has been freed, so under them it says nothing of the library.
std::uint64_t PeakMemorySinceLastAsked();

/// While it lives, the process's files cannot grow beyond a size: a write fails partway, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

private:
    std::uint64_t m_previous;
};

} // namespace Dravik::Test
