#pragma once

#include <glog/logging.h>

#include <exception>
#include <string>

namespace Dravik::Lumetra {

/// A line for the log about the exception that is being handled.
std::string DescribeCurrentException();

/// What went wrong, in the exception's own words: its description, or its type when it has none.
std::string ReasonOf(const std::exception_ptr& error);

/// For the places that an exception must not leave: the top of a thread, and a destructor.
template <class Function>
void RunLogged(const Function& function) noexcept
{
    try {
        function();
    } catch (...) {
        LOG(ERROR) << DescribeCurrentException();
    }
}

} // namespace Dravik::Lumetra
