#include <Dravik/Core/Exception.h>

#include <boost/stacktrace.hpp>

namespace Dravik {

Exception::~Exception() = default;

std::string GetCallStack()
{
    constexpr std::size_t kMaxFrames = 16;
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
