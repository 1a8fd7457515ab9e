/*
 * Wraps a path kept as text: each query builds a std::filesystem path from it, and each result
 * goes back to text. File system errors never throw here; they come out as false or as a size of
 * zero, so a caller cannot tell a failure from a plain no. IsPlainFileName works on the characters
 * alone and does not touch the disk.
 */
#include <Dravik/Core/Path.h>

#include <filesystem>
#include <ostream>

namespace Dravik {

namespace fs = std::filesystem;

ioPath ioPath::parent_path() const
{
    return fs::path(m_text).parent_path().string();
}

ioPath ioPath::filename() const
{
    return fs::path(m_text).filename().string();
}

ioPath ioPath::stem() const
{
    return fs::path(m_text).stem().string();
}

ioPath ioPath::extension() const
{
    return fs::path(m_text).extension().string();
}

ioPath& ioPath::replace_extension(const ioPath& extension)
{
    m_text = fs::path(m_text).replace_extension(extension.m_text).string();
    return *this;
}

bool ioPath::exists() const
{
    std::error_code ignored;
    return fs::exists(m_text, ignored);
}

bool ioPath::is_directory() const
{
    std::error_code ignored;
    return fs::is_directory(m_text, ignored);
}

bool ioPath::is_regular_file() const
{
    std::error_code ignored;
    return fs::is_regular_file(m_text, ignored);
}

bool ioPath::is_symlink() const
{
    std::error_code ignored;
    // Looks at the link itself, where the other queries follow it: a link whose target is gone is
    // a symlink that does not exist.
    return fs::is_symlink(m_text, ignored);
}

std::uint64_t ioPath::file_size() const
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(m_text, error);
    return error ? 0 : size;
}

bool ioPath::create_directory() const
{
    std::error_code ignored;
    // The result of this call is false for a directory that was already there, so the check below
    // decides instead.
    fs::create_directories(m_text, ignored);
    return is_directory();
}

bool ioPath::remove() const
{
    std::error_code ignored;
    return fs::remove(m_text, ignored);
}

ioPath ioPath::operator/(const ioPath& name) const
{
    // Unlike the standard operator, an absolute right side does not replace the left: "a" / "/b"
    // gives "a//b". An empty left side adds no slash, which would make the name absolute.
    return empty() || m_text.back() == '/' ? m_text + name.m_text : m_text + '/' + name.m_text;
}

std::ostream& operator<<(std::ostream& stream, const ioPath& path)
{
    return stream << path.utf8string();
}

bool IsPlainFileName(std::string_view name)
{
    using namespace std::string_view_literals;
    const bool hasDrive = name.size() >= 2 && name[1] == ':';
    // The sv suffix keeps the null character in the searched set; a plain C string would end
    // before it.
    return !name.empty() && name != "." && name != ".." && !hasDrive &&
           name.find_first_of("/\\\0"sv) == std::string_view::npos;
}

} // namespace Dravik
