#pragma once

#include <Lumetra/Export.h>

#include <cstdint>

namespace Dravik::Lumetra {

/// A rectangle of the picture, in pixels.
struct ROI
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    bool operator==(const ROI&) const = default;
};

/// Where a union starts: a rectangle turned inside out, which the first `UniteRect` replaces by the other rectangle.
inline constexpr ROI kEmptyUnion{0x1FFFFFFF, 0x1FFFFFFF, -0x40000000, -0x40000000};

/// Grows `rect` until it covers `other` too, and returns it.
LUMETRA_API ROI& UniteRect(ROI& rect, const ROI& other);

} // namespace Dravik::Lumetra
