// The calls of a seed, and a failing sequence cut down.

#include "random_host/Host.h"

#include "support/Seeds.h"

#include <random>

namespace Dravik::Test {

using Random::Host;
using Random::kKinds;
using Random::kWeights;

std::vector<HostCall> CallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most)
{
    std::mt19937_64 random(seed);
    std::uint32_t total = 0;
    for (const std::uint32_t weight : kWeights)
        total += weight;
    const std::size_t count = fewest + random() % (most - fewest + 1);
    std::vector<HostCall> calls(count);
    for (HostCall& call : calls) {
        std::uint32_t pick = static_cast<std::uint32_t>(random() % total);
        while (pick >= kWeights[call.Kind])
            pick -= kWeights[call.Kind++];
        call.A = static_cast<std::uint32_t>(random() % 10007);
        call.B = static_cast<std::uint32_t>(random() % 10007);
        call.C = static_cast<std::uint32_t>(random() % 10007);
        call.D = static_cast<std::uint32_t>(random() % 10007);
        call.E = static_cast<std::uint32_t>(random() % 10007);
    }
    return calls;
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
