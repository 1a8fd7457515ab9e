#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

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

/// The shortest part of `calls` that still fails by `run` with the same check as `failure`, and that failure. It drops
/// ever smaller chunks of calls while the check still breaks without them: a failure shows at its call, so what follows
/// it goes first.
template <class Call, class Failure, class Run>
std::pair<std::vector<Call>, Failure> ShrinkCalls(std::vector<Call> calls, const Failure& failure, const Run& run)
{
    Failure last = failure;
    calls.resize(std::min(calls.size(), failure.Call + 1));
    const auto stillFails = [&](const std::vector<Call>& candidate) {
        const std::optional<Failure> seen = run(candidate);
        if (seen && seen->Check == failure.Check) {
            last = *seen;
            return true;
        }
        return false;
    };
    for (std::size_t chunk = std::max<std::size_t>(calls.size() / 2, 1);; chunk /= 2) {
        for (std::size_t start = 0; start < calls.size();) {
            std::vector<Call> candidate(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(start));
            candidate.insert(candidate.end(),
                             calls.begin() + static_cast<std::ptrdiff_t>(std::min(calls.size(), start + chunk)),
                             calls.end());
            if (!candidate.empty() && stillFails(candidate))
                calls = std::move(candidate);
            else
                start += chunk;
        }
        if (chunk == 1)
            break;
    }
    stillFails(calls);
    return {calls, last};
}

} // namespace Dravik::Test
