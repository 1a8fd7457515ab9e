#pragma once

#include <cstdint>

namespace Dravik::Lumetra::LineInfoBaseDetails {

/// The host may add values of its own; they are kept and saved as they are.
enum class LineStyle : std::int32_t
{
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
};

/// The stroke of lines, rectangles, ellipses and pictures: a mix-in for their blocks.
struct RenderingTypeLineBase
{
    std::uint32_t Thickness = 1; ///< Pixels.
    double OutlineThickness = 0; ///< Width of the outline around the stroke.
    LineStyle Style = LineStyle::Solid;
};

} // namespace Dravik::Lumetra::LineInfoBaseDetails
