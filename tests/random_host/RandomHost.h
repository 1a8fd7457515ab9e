#pragma once

#include "support/Editor.h"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace Dravik::Test {

/// One call, or one short exchange such as a whole stroke, that a host makes. Its numbers are drawn once from the seed
/// and read against the picture as it is when the call runs, so that any part of a sequence still makes sense on its
/// own: that is what lets a failing sequence be cut down.
struct HostCall
{
    std::uint32_t Kind = 0;
    std::uint32_t A = 0, B = 0, C = 0, D = 0, E = 0;

    bool operator==(const HostCall&) const = default;
};

/// What went wrong: which promise was broken, after which call, and the calls that were made, as C++ statements.
struct HostFailure
{
    std::string Check;
    std::size_t Call = 0;
    std::string Details;
    std::string Code;
};

struct HostOptions
{
    bool Alpha = false;
    /// Whether a sequence begins by a session restore check at every save.
    bool CheckSessions = true;
};

/// How often each kind of call is drawn, in the order of the host's table.
std::vector<std::uint32_t> HostWeights();

/// The calls that one seed makes, between `fewest` and `most` of them, drawn by the host's table or by `weights`.
std::vector<HostCall> CallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most);
std::vector<HostCall> CallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most,
                              std::span<const std::uint32_t> weights);

/// Makes the calls on a new editing object and checks after each one what the headers promise. Empty if all held.
std::optional<HostFailure> RunHost(const std::vector<HostCall>& calls, const HostOptions& options);

/// The shortest part of `calls` that still fails with the same check, and that failure.
std::pair<std::vector<HostCall>, HostFailure> Shrink(std::vector<HostCall> calls, const HostOptions& options,
                                                     const HostFailure& failure);

} // namespace Dravik::Test
