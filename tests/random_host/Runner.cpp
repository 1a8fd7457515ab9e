// The calls of a seed, and a failing sequence cut down.

#include "random_host/Host.h"

#include "support/Seeds.h"

namespace Dravik::Test {
namespace {

/// The numbers of a call are below this prime, which the calls read by remainders.
constexpr std::uint64_t kNumbers = 10007;

} // namespace

using Random::Host;
using Random::kKinds;
using Random::kWeights;

std::vector<std::uint32_t> HostWeights()
{
    return {std::begin(kWeights), std::end(kWeights)};
}

std::vector<HostCall> CallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most)
{
    return CallsOf(seed, fewest, most, kWeights);
}

std::vector<HostCall> CallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most,
                              std::span<const std::uint32_t> weights)
{
    return DrawCalls<HostCall>(seed, weights, fewest, most, [](HostCall& call, const auto& next) {
        for (std::uint32_t* number : {&call.A, &call.B, &call.C, &call.D, &call.E})
            *number = static_cast<std::uint32_t>(next() % kNumbers);
    });
}

std::optional<HostFailure> RunHost(const std::vector<HostCall>& calls, const HostOptions& options)
{
    Host host(options);
    return host.Run(calls);
}

std::pair<std::vector<HostCall>, HostFailure> Shrink(std::vector<HostCall> calls, const HostOptions& options,
                                                     const HostFailure& failure)
{
    return ShrinkCalls(std::move(calls), failure, [&](const auto& made) { return RunHost(made, options); });
}

} // namespace Dravik::Test
