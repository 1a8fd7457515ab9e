#pragma once

#include <Dravik/Export.h>

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

#include <concepts>
#include <exception>
#include <forward_list>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Dravik {

/// The base of our exceptions. What there is to know travels in tags: read them with boost::get_error_info.
class DRAVIK_API Exception : public virtual std::exception, public virtual boost::exception
{
public:
    Exception() = default;
    /// Copies the tags; the texts that what() gave stay with the original.
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    /// The first line of the description, with what a subclass adds to it (the type's name without a description).
    /// The text stays valid while the exception lives, even if tags are added later.
    const char* what() const noexcept override;

protected:
    /// What what() says.
    virtual std::string Summary() const;
    /// The first line of the description; empty without one.
    std::string DescriptionHeadline() const;

private:
    /// Guards the texts that what() has handed out: an exception travels between threads in an exception_ptr.
    mutable std::mutex m_whatMutex;
    /// The newest first. Kept, because what() may be asked again after a tag has changed the text.
    mutable std::forward_list<std::string> m_whats;
};

using TagDescription = boost::error_info<struct DescriptionTag, std::string>;
using TagFilename = boost::error_info<struct FilenameTag, std::string>; ///< UTF-8
using TagCallStack = boost::error_info<struct CallStackTag, std::string>;

/// The innermost frames of the calling thread, one to a line. Reads no debug information.
DRAVIK_API std::string GetCallStack();

/// The TagDescription of one of our exceptions (empty without one), or what() of any other.
DRAVIK_API std::string GetDescription(const std::exception& error);

/// The exception, of its own type still, with the caller's stack as TagCallStack.
template <std::derived_from<boost::exception> E>
E AddCallStack(const E& error)
{
    return error << TagCallStack(GetCallStack());
}

/// A standard exception has no tags, so the stack follows its message on a new line.
template <std::derived_from<std::logic_error> E>
E AddCallStack(const E& error)
{
    return E(std::string(error.what()) + "\n" + GetCallStack());
}

namespace Core {

/// A file or stream operation failed.
class DRAVIK_API IOException : public virtual Exception
{};

/// A resource is busy, and the same call may succeed later.
class DRAVIK_API NotEnoughResource : public virtual Exception
{};

} // namespace Core
} // namespace Dravik

/// Throws with the call stack and the source location attached: DRAVIK_THROW(Exception() << TagDescription("Why")).
#define DRAVIK_THROW(...) ::boost::throw_exception(::Dravik::AddCallStack(__VA_ARGS__), BOOST_CURRENT_LOCATION)
