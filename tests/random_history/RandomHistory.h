#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dravik::Test {

/// One call that the history driver makes. Its numbers are drawn once from the seed and read against the history as
/// it is when the call runs, so that any part of a sequence still makes sense on its own and can be cut down.
struct HistoryCall
{
    std::uint32_t Kind = 0;
    std::uint32_t A = 0, B = 0, C = 0, D = 0;

    bool operator==(const HistoryCall&) const = default;
};

struct HistoryOptions
{
    /// The bytes in memory from which frames swap out; 0 for the history that a host creates, with its own threshold.
    std::uint64_t SwapThreshold = 0;
    /// Whether frames swap out on the calling thread.
    bool Synchronous = false;
};

/// What went wrong: which promise was broken, at which call, and the calls that were made.
struct HistoryFailure
{
    std::string Check;
    std::size_t Call = 0;
    std::string Details;
    std::string Code;
};

/// How often each kind of call is drawn, in the order of the driver's table.
std::vector<std::uint32_t> HistoryWeights();

/// The calls that one seed makes, between `fewest` and `most` of them, drawn by the driver's table or by `weights`.
std::vector<HistoryCall> HistoryCallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most);
std::vector<HistoryCall> HistoryCallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most,
                                        std::span<const std::uint32_t> weights);

/// Makes the calls on a new history and checks after each one what the headers promise. Empty if all held.
std::optional<HistoryFailure> RunHistory(const std::vector<HistoryCall>& calls, const HistoryOptions& options);

/// The shortest part of `calls` that still fails with the same check, and that failure.
std::pair<std::vector<HistoryCall>, HistoryFailure>
ShrinkHistory(std::vector<HistoryCall> calls, const HistoryOptions& options, const HistoryFailure& failure);

} // namespace Dravik::Test
