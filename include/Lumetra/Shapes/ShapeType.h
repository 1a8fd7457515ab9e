#pragma once

#include <cstdint>

namespace Dravik::Lumetra {

/// The kind of a shape. Each is one bit, so that kinds combine into masks.
enum class ShapeType : std::uint32_t
{
    Text = 0x1,
    Line = 0x2,
    Arrow = 0x4,
    Rectangle = 0x8,
    Ellipse = 0x10,
    Marker = 0x20,
    ShapedArrow = 0x40,
    Pixmap = 0x80,
    Foreground = 0x100,
    Balloon = 0x200,
    Lasso = 0x400,
    Group = 0x800,
    Border = 0x1000,
    All = 0x1FFF,
};

constexpr ShapeType operator|(ShapeType a, ShapeType b)
{
    return static_cast<ShapeType>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr ShapeType operator&(ShapeType a, ShapeType b)
{
    return static_cast<ShapeType>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

/// Every kind that is not in `mask`.
constexpr ShapeType operator~(ShapeType mask)
{
    return static_cast<ShapeType>(~static_cast<std::uint32_t>(mask)) & ShapeType::All;
}

} // namespace Dravik::Lumetra
