#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Dravik::Test {

/// A number from the environment, or `otherwise`: how a run of the random drivers is given its seeds and lengths.
inline std::uint64_t Knob(const char* name, std::uint64_t otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

/// A number drawn for `seed` that depends on nothing else that is drawn: `row` and `tick` say for which row of a table
/// of calls and when, `field` which of its numbers. Each step is splitmix64's.
inline std::uint64_t Drawn(std::uint64_t seed, std::uint64_t row, std::uint64_t tick, std::uint64_t field)
{
    const auto mix = [](std::uint64_t x) {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31U);
    };
    return mix(mix(mix(mix(seed) ^ row) ^ tick) ^ field);
}

/// A row of weight w is drawn at a tick with a chance of w in this many.
inline constexpr std::uint64_t kDrawShares = 1000;

/// The calls of a seed, between `fewest` and `most` of them, from a table of kinds of call with their `weights`: at
/// each tick, every row of the table is drawn or not, by itself, with a chance of its weight, and each row drawn makes
/// a call, in the order of the table, whose numbers `fill(call, next)` takes from `next()`. What a row draws depends
/// on the seed, the row and the tick alone, so a row appended to the table leaves the calls of the others as they
/// were, numbers and order, and puts its own in between them; the sequence ends at the length that the seed draws.
template <class Call, class Fill>
std::vector<Call> DrawCalls(std::uint64_t seed, std::span<const std::uint32_t> weights, std::size_t fewest,
                            std::size_t most, const Fill& fill)
{
    if (std::ranges::none_of(weights, [](std::uint32_t weight) { return weight > 0; }))
        throw std::invalid_argument("A table of calls without weights draws no call");
    constexpr std::uint64_t kLengthRow = ~std::uint64_t{0}; // No table has it.
    const std::size_t length = fewest + Drawn(seed, kLengthRow, 0, 0) % (most - fewest + 1);
    std::vector<Call> calls;
    for (std::uint64_t tick = 0; calls.size() < length; ++tick)
        for (std::uint32_t row = 0; row < weights.size() && calls.size() < length; ++row) {
            if (Drawn(seed, row, tick, 0) % kDrawShares >= weights[row])
                continue;
            Call& call = calls.emplace_back();
            call.Kind = row;
            std::uint64_t field = 0;
            fill(call, [&] { return Drawn(seed, row, tick, ++field); });
        }
    return calls;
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

/// Whether `after`, which a seed drew by a table with one row more than the one that drew `before`, makes the calls of
/// `before`: leaving out the calls of the new row, `kind`, the same calls with the same numbers in the same order, up
/// to where the new row's calls pushed the rest out of a sequence as long.
template <class Call>
testing::AssertionResult KeepsTheCallsOf(const std::vector<Call>& before, const std::vector<Call>& after,
                                         std::uint32_t kind)
{
    std::vector<Call> kept;
    std::ranges::copy_if(after, std::back_inserter(kept), [&](const Call& call) { return call.Kind != kind; });
    if (after.size() != before.size())
        return testing::AssertionFailure() << after.size() << " calls where there were " << before.size();
    const auto [differs, _] = std::ranges::mismatch(kept, before);
    if (differs != kept.end())
        return testing::AssertionFailure() << "the calls differ from call " << differs - kept.begin() << " of "
                                           << before.size() << " on, a call of kind " << differs->Kind
                                           << " where there was one of kind " << before[differs - kept.begin()].Kind;
    return testing::AssertionSuccess();
}

/// A new kind goes at the end of a driver's `table`: then every one of the seeds 1 to `seeds` still makes the calls
/// that it made, and the new kind's calls come in between them, whatever their share. `callsOf(seed, table)` draws a
/// seed's calls by a table of weights.
template <class CallsOf>
void ExpectAnAppendedKindToLeaveTheCalls(const std::vector<std::uint32_t>& table, std::uint64_t seeds,
                                         const CallsOf& callsOf)
{
    const auto added = static_cast<std::uint32_t>(table.size());
    for (const std::uint32_t weight : {1U, 2U, 12U, 60U}) {
        std::vector<std::uint32_t> longer = table;
        longer.push_back(weight);
        std::size_t drawn = 0;
        for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
            const auto calls = callsOf(seed, longer);
            drawn += static_cast<std::size_t>(
                std::ranges::count_if(calls, [&](const auto& call) { return call.Kind == added; }));
            EXPECT_TRUE(KeepsTheCallsOf(callsOf(seed, table), calls, added))
                << "seed " << seed << ", a new kind of weight " << weight;
        }
        EXPECT_GT(drawn, 0U) << "a new kind of weight " << weight << " is never drawn";
    }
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
