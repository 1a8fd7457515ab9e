/*
 * Turns the description attached to an exception into text. The what method gives its first line
 * or, failing that, the name of the thrown type, while GetDescription gives the whole.
 */
#include <Dravik/Core/Exception.h>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include <string_view>
#include <typeinfo>

namespace Dravik {
namespace {

/// The name of the thrown type, without the wrapper that throwing adds to it.
std::string ThrownTypeName(const std::type_info& type)
{
    constexpr std::string_view kWrapper = "boost::wrapexcept<";
    std::string name = boost::core::demangle(type.name());
    // For example, "boost::wrapexcept<Dravik::Exception>" becomes "Dravik::Exception"; the extra 1
    // drops the closing bracket.
    if (name.starts_with(kWrapper) && name.ends_with('>'))
        name = name.substr(kWrapper.size(), name.size() - kWrapper.size() - 1);
    return name;
}

} // namespace

// Virtual bases are copied by the most derived class, so only our own part is left to do here.
Exception::Exception(const Exception& other) : std::exception(other), boost::exception(other) {}

Exception& Exception::operator=(const Exception& other)
{
    // The stored what texts are not assigned, since callers may hold pointers into them.
    std::exception::operator=(other);
    boost::exception::operator=(other);
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    try {
        std::string summary = Summary();
        const std::lock_guard lock(m_whatMutex);
        // A description attached after an earlier call changes the summary. The new text goes in
        // front and the old ones stay, so that pointers already returned remain valid.
        if (m_whats.empty() || m_whats.front() != summary)
            m_whats.push_front(std::move(summary));
        return m_whats.front().c_str();
    } catch (...) {
        return "Dravik::Exception"; // Out of memory.
    }
}

std::string Exception::Summary() const
{
    std::string headline = DescriptionHeadline();
    return headline.empty() ? ThrownTypeName(typeid(*this)) : headline;
}

std::string Exception::DescriptionHeadline() const
{
    const std::string* description = boost::get_error_info<TagDescription>(*this);
    // Without a line break, find gives npos and substr takes the whole text.
    return description ? description->substr(0, description->find('\n')) : std::string();
}

std::string GetCallStack()
{
    constexpr std::size_t kMaxFrames = 16;
    // Skips one frame, this function's own.
    return to_string(boost::stacktrace::stacktrace(1, kMaxFrames));
}

std::string GetDescription(const std::exception& error)
{
    const auto* ours = dynamic_cast<const Exception*>(&error);
    if (!ours)
        return error.what();
    const std::string* description = boost::get_error_info<TagDescription>(*ours);
    return description ? *description : std::string();
}

} // namespace Dravik
