#include "random_history/RandomHistory.h"

#include "support/Seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace Dravik::Test {
namespace {

/// A few frames' worth of the driver's pictures, so that frames swap out and come back all the time.
constexpr std::uint64_t kSmallThreshold = 3 * 20 * 10 * 4;

/// Odd seeds run on a history whose frames swap out from a small threshold, every other one of them synchronously.
HistoryOptions OptionsOf(std::uint64_t seed)
{
    if (seed % 2 == 0)
        return {};
    return {.SwapThreshold = kSmallThreshold, .Synchronous = seed % 4 == 1};
}

/// The seeds that CI runs, and how many calls each seed makes at least and at most.
constexpr std::uint64_t kCiSeeds = 16;
constexpr std::size_t kFewest = 150;
constexpr std::size_t kMost = 300;

/// Runs one seed and counts its calls. Returns whether the seed passed.
bool RunHistorySeed(std::uint64_t seed, std::size_t fewest, std::size_t most, bool shrink, std::uint64_t& calls)
{
    const std::vector<HistoryCall> sequence = HistoryCallsOf(seed, fewest, most);
    calls += sequence.size();
    const HistoryOptions options = OptionsOf(seed);
    return RunSeed(
        seed, sequence, shrink, [&](const auto& made) { return RunHistory(made, options); },
        [&](const auto& made, const auto& failure) { return ShrinkHistory(made, options, failure); });
}

/// The seeds that CI runs, unless RANDOM_HISTORY_FIRST and RANDOM_HISTORY_SEEDS choose others. RANDOM_HISTORY_FEWEST
/// and RANDOM_HISTORY_MOST bound the calls of each seed, and RANDOM_HISTORY_SHRINK=0 prints a failing sequence whole.
TEST(RandomHistory, KeepsThePromisesOfTheHeadersOverManySequences)
{
    const std::uint64_t first = Knob("RANDOM_HISTORY_FIRST", 1);
    const std::uint64_t seeds = Knob("RANDOM_HISTORY_SEEDS", kCiSeeds);
    const std::size_t fewest = Knob("RANDOM_HISTORY_FEWEST", kFewest);
    const std::size_t most = std::max<std::size_t>(fewest, Knob("RANDOM_HISTORY_MOST", kMost));
    const bool shrink = Knob("RANDOM_HISTORY_SHRINK", 1) != 0;

    std::uint64_t calls = 0, failed = 0;
    for (std::uint64_t seed = first; seed < first + seeds; ++seed)
        failed += RunHistorySeed(seed, fewest, most, shrink, calls) ? 0 : 1;
    std::cout << "Ran " << seeds << " history seeds from " << first << ", " << calls << " calls; " << failed
              << " failed\n";
}

TEST(RandomHistory, AKindAppendedToTheTableLeavesTheCallsThatTheSeedsMake)
{
    ExpectAnAppendedKindToLeaveTheCalls(HistoryWeights(), kCiSeeds,
                                        [](std::uint64_t seed, const std::vector<std::uint32_t>& table) {
                                            return HistoryCallsOf(seed, kFewest, kMost, table);
                                        });
}

} // namespace
} // namespace Dravik::Test
