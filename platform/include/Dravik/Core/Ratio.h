#pragma once

#include <Dravik/Export.h>

#include <boost/rational.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace Dravik::Core {

/// Compare one only with another: under C++20, the == of Boost 1.74 between a rational and an integer calls itself.
using Ratio = boost::rational<std::int64_t>;

/// The fraction nearest to `value` whose denominator is at most `maxDenominator`. Values beyond 32 bits saturate.
DRAVIK_API Ratio RatioFromDoubleApprox(double value, std::int64_t maxDenominator);

/// "numerator/denominator".
DRAVIK_API std::string StringFromRatio(const Ratio& ratio);

/// Reads "numerator/denominator" or a whole number; other text gives 0. A zero denominator throws boost::bad_rational.
DRAVIK_API Ratio RatioFromString(std::string_view text);

} // namespace Dravik::Core
