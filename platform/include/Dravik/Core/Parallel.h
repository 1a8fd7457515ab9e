#pragma once

#include <Dravik/Export.h>

#include <cstdint>
#include <functional>

namespace Dravik::Core {

/// Works on the rows from `begin` up to, not including, `end`.
using BandFunction = std::function<void(std::uint32_t begin, std::uint32_t end)>;

/// Splits `rows` rows of `rowCost` pixels each into bands and runs `work` on them on all processors. Small jobs stay on
/// the calling thread. The bands depend on the arguments alone, not on the machine.
///
/// `afterBand` runs on the calling thread only, between bands, with the rows done so far. The first exception from
/// either function ends the work and is rethrown once the bands in progress have ended.
DRAVIK_API void ForEachBand(std::uint32_t rows, std::uint64_t rowCost, const BandFunction& work,
                            const std::function<void(std::uint32_t rowsDone)>& afterBand = {});

} // namespace Dravik::Core
