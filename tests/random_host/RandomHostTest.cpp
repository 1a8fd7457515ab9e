#include "random_host/RandomHost.h"

#include "support/Seeds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace Dravik::Test {
namespace {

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
    const std::size_t fewest = Knob("RANDOM_HOST_FEWEST", 200);
    const std::size_t most = std::max<std::size_t>(fewest, Knob("RANDOM_HOST_MOST", 500));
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

} // namespace
} // namespace Dravik::Test
