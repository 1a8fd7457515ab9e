// The calls of a seed, and a failing sequence cut down.

#include "random_history/Driver.h"

#include "support/Seeds.h"

namespace Dravik::Test {

std::vector<std::uint32_t> HistoryWeights()
{
    return {std::begin(Lumetra::RandomHistory::kWeights), std::end(Lumetra::RandomHistory::kWeights)};
}

std::vector<HistoryCall> HistoryCallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most)
{
    return HistoryCallsOf(seed, fewest, most, Lumetra::RandomHistory::kWeights);
}

// Each call takes four numbers, A to D in that order, whatever its kind, so the count drawn here
// does not depend on which kind came up. The cast keeps the low 32 bits of each.
std::vector<HistoryCall> HistoryCallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most,
                                        std::span<const std::uint32_t> weights)
{
    return DrawCalls<HistoryCall>(seed, weights, fewest, most, [](HistoryCall& call, const auto& next) {
        for (std::uint32_t* number : {&call.A, &call.B, &call.C, &call.D})
            *number = static_cast<std::uint32_t>(next());
    });
}

// Every run builds its own driver, so a shortened sequence does not start from the state that an
// earlier run left in one.
std::optional<HistoryFailure> RunHistory(const std::vector<HistoryCall>& calls, const HistoryOptions& options)
{
    Lumetra::RandomHistory::Driver driver(options);
    return driver.Run(calls);
}

// Candidates run with the same options as the failing sequence, since a failure may need its swap
// threshold or thread.
std::pair<std::vector<HistoryCall>, HistoryFailure>
ShrinkHistory(std::vector<HistoryCall> calls, const HistoryOptions& options, const HistoryFailure& failure)
{
    return ShrinkCalls(std::move(calls), failure, [&](const auto& made) { return RunHistory(made, options); });
}

} // namespace Dravik::Test
