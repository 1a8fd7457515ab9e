#pragma once

#include <Dravik/Export.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace Dravik {

/// A file-system path in UTF-8. Comparison is by text. Nothing here throws on a file-system error.
class DRAVIK_API ioPath
{
public:
    ioPath() = default;
    ioPath(std::string text) : m_text(std::move(text)) {}
    ioPath(const char* text) : m_text(text) {}

    const std::string& utf8string() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }

    ioPath parent_path() const;
    ioPath filename() const;
    ioPath stem() const;
    ioPath extension() const; ///< With its dot.
    ioPath& replace_extension(const ioPath& extension = {});

    bool exists() const;
    bool is_directory() const;
    bool is_regular_file() const;
    bool is_symlink() const;         ///< Of the path itself, not of what it leads to.
    std::uint64_t file_size() const; ///< 0 when there is no such file.

    /// Creates the missing parents too. True when the directory exists afterwards.
    bool create_directory() const;
    /// Removes a file or an empty directory. True when something was removed.
    bool remove() const;

    /// Joins with a separator, unless this path is empty or ends in one.
    ioPath operator/(const ioPath& name) const;
    /// Joins the texts as they are.
    ioPath operator+(const ioPath& suffix) const { return m_text + suffix.m_text; }

    auto operator<=>(const ioPath&) const = default;

private:
    std::string m_text;
};

DRAVIK_API std::ostream& operator<<(std::ostream& stream, const ioPath& path);

/// Whether `folder / name` is sure to lie directly in the folder: the name is not empty, "." or "..", and has no
/// separator, drive colon or NUL. Check every name that comes from a file with this.
DRAVIK_API bool IsPlainFileName(std::string_view name);

} // namespace Dravik
