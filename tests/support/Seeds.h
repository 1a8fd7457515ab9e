#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace Dravik::Test {

/// A number from the environment, or `otherwise`: how a run of the random drivers is given its seeds and lengths.
inline std::uint64_t Knob(const char* name, std::uint64_t otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

/// Makes the calls that one seed drew by `run`, which answers a failure with its `Check`, `Call`, `Details` and
/// `Code`, or none. A failure fails the test with the calls as C++ statements, cut down by `cut` to the shortest part
/// that still breaks the same check, or whole when `shrink` is false. Returns whether the seed passed.
template <class Calls, class Run, class Cut>
bool RunSeed(std::uint64_t seed, const Calls& calls, bool shrink, const Run& run, const Cut& cut)
{
    const auto failure = run(calls);
    if (!failure)
        return true;
    std::ostringstream report;
    report << "Seed " << seed << " breaks \"" << failure->Check << "\" at call " << failure->Call << " of "
           << calls.size() << "\n"
           << failure->Details << "\n";
    if (shrink) {
        const auto [shortest, last] = cut(calls, *failure);
        report << "Cut down to " << shortest.size() << " calls, which break it so:\n"
               << last.Details << "\n"
               << last.Code;
    } else {
        report << failure->Code;
    }
    ADD_FAILURE() << report.str();
    return false;
}

} // namespace Dravik::Test
