/*
 * Puts exceptions into words, either the one being handled, for the log, or a stored one, for its
 * bare reason.
 */
#include "Core/Diagnostics.h"

#include <Dravik/Core/Exception.h>

#include <boost/exception/diagnostic_information.hpp>

namespace Dravik::Lumetra {

std::string DescribeCurrentException()
{
    try {
        // There must be an exception in flight: rethrowing without one ends the program.
        throw;
    } catch (const Exception& error) {
        return "A Dravik::Exception-based exception has been caught: " + GetDescription(error);
    } catch (const std::exception& error) {
        return std::string("An std::exception-based exception has been caught: ") + error.what();
    } catch (...) {
        return "An unknown exception has been caught: " + boost::current_exception_diagnostic_information();
    }
}

std::string ReasonOf(const std::exception_ptr& error)
{
    constexpr char kUnknown[] = "Unknown error";
    // A null pointer must not reach rethrow_exception. It gets the same text as an exception not
    // derived from std::exception.
    if (!error)
        return kUnknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        const std::string description = GetDescription(failure);
        return description.empty() ? failure.what() : description;
    } catch (...) {
        return kUnknown;
    }
}

} // namespace Dravik::Lumetra
