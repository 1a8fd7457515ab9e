#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Dravik::Proc::Codecs {

inline constexpr double kCentimetresPerInch = 2.54;
inline constexpr double kMetresPerInch = 0.0254;

/// Rounds a density to what every format's header can hold; 0 for one that is not positive.
inline std::uint32_t WholeDots(double density)
{
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    return density > 0 ? static_cast<std::uint32_t>(std::round(std::min(density, kLargest))) : 0;
}

} // namespace Dravik::Proc::Codecs
