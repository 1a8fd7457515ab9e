#include "random_host/RandomHost.h"

#include "support/Seeds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace Dravik::Test {
namespace {

/// The seeds that CI's entries share out among them, and how many calls each seed makes at least and at most.
constexpr std::uint64_t kCiSeeds = 36;
constexpr std::size_t kFewest = 200;
constexpr std::size_t kMost = 500;

/// Runs one seed and counts its calls. Returns whether the seed passed.
bool RunHostSeed(std::uint64_t seed, std::size_t fewest, std::size_t most, bool shrink, std::uint64_t& calls)
{
    const std::vector<HostCall> sequence = CallsOf(seed, fewest, most);
    calls += sequence.size();
    const HostOptions options{.Alpha = seed % 2 == 1};
    return RunSeed(
        seed, sequence, shrink, [&](const auto& made) { return RunHost(made, options); },
        [&](const auto& made, const auto& failure) { return Shrink(made, options, failure); });
}

/// The seeds that CI runs, unless RANDOM_HOST_FIRST and RANDOM_HOST_SEEDS choose others. RANDOM_HOST_SECONDS goes on
/// from the first seed until that time has passed; RANDOM_HOST_FEWEST and RANDOM_HOST_MOST bound the calls of each
/// seed, and RANDOM_HOST_SHRINK=0 prints a failing sequence whole.
TEST(RandomHost, KeepsThePromisesOfTheHeadersOverManySequences)
{
    const std::uint64_t first = Knob("RANDOM_HOST_FIRST", 1);
    const std::uint64_t seeds = Knob("RANDOM_HOST_SEEDS", 12);
    const std::uint64_t seconds = Knob("RANDOM_HOST_SECONDS", 0);
    const std::size_t fewest = Knob("RANDOM_HOST_FEWEST", kFewest);
    const std::size_t most = std::max<std::size_t>(fewest, Knob("RANDOM_HOST_MOST", kMost));
    const bool shrink = Knob("RANDOM_HOST_SHRINK", 1) != 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);

    std::uint64_t ran = 0, calls = 0, failed = 0;
    for (std::uint64_t seed = first;; ++seed) {
        if (seconds ? std::chrono::steady_clock::now() >= end : seed >= first + seeds)
            break;
        failed += RunHostSeed(seed, fewest, most, shrink, calls) ? 0 : 1;
        ++ran;
    }
    std::cout << "Ran " << ran << " seeds from " << first << ", " << calls << " calls; " << failed << " failed\n";
}

/// Seeds beyond CI's whose sequences once broke a check that the model got wrong: a reset that takes over the mask
/// history of its source leaves its step, once undone, at a mask state that no position shows.
TEST(RandomHost, KeepsThePromisesOverTheSequencesThatFoundFaults)
{
    std::uint64_t calls = 0;
    for (const std::uint64_t seed : {170U, 204U})
        RunHostSeed(seed, kFewest, kMost, true, calls);
}

TEST(RandomHost, AKindAppendedToTheTableLeavesTheCallsThatTheSeedsMake)
{
    ExpectAnAppendedKindToLeaveTheCalls(HostWeights(), kCiSeeds,
                                        [](std::uint64_t seed, const std::vector<std::uint32_t>& table) {
                                            return CallsOf(seed, kFewest, kMost, table);
                                        });
}

} // namespace
} // namespace Dravik::Test
