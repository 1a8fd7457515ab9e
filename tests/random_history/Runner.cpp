// The calls of a seed, and a failing sequence cut down.

#include "random_history/Driver.h"

#include "support/Seeds.h"

#include <random>

namespace Dravik::Test {

std::vector<HistoryCall> HistoryCallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most)
{
    std::mt19937_64 random(seed);
    std::discrete_distribution<std::uint32_t> kinds(std::begin(Lumetra::RandomHistory::kWeights),
                                                    std::end(Lumetra::RandomHistory::kWeights));
    const std::size_t count = fewest + random() % (most - fewest + 1);
    std::vector<HistoryCall> calls(count);
    for (HistoryCall& call : calls) {
        call.Kind = kinds(random);
        call.A = static_cast<std::uint32_t>(random());
        call.B = static_cast<std::uint32_t>(random());
        call.C = static_cast<std::uint32_t>(random());
        call.D = static_cast<std::uint32_t>(random());
    }
    return calls;
}

std::optional<HistoryFailure> RunHistory(const std::vector<HistoryCall>& calls, const HistoryOptions& options)
{
    Lumetra::RandomHistory::Driver driver(options);
    return driver.Run(calls);
}

std::pair<std::vector<HistoryCall>, HistoryFailure>
ShrinkHistory(std::vector<HistoryCall> calls, const HistoryOptions& options, const HistoryFailure& failure)
{
    return ShrinkCalls(std::move(calls), failure, [&](const auto& made) { return RunHistory(made, options); });
}

} // namespace Dravik::Test
