#pragma once

namespace Dravik::Lumetra {

/// Two real values of a shape count as the same when they differ by no more than this.
inline constexpr double kShapeTolerance = 1e-5;

/// NaN is near nothing, not even itself.
constexpr bool IsWithinShapeTolerance(double a, double b)
{
    return b - kShapeTolerance <= a && a <= b + kShapeTolerance;
}

} // namespace Dravik::Lumetra
