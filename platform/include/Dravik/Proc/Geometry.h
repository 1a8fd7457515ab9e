#pragma once

#include <Dravik/Conf/FrameInfo.h>
#include <Dravik/Export.h>

#include <algorithm>
#include <cstdint>
#include <iosfwd>

namespace Dravik::Proc {
namespace Geometry {

template <class T>
struct Point
{
    T X{};
    T Y{};

    constexpr Point operator+(const Point& other) const { return {X + other.X, Y + other.Y}; }
    constexpr Point operator-(const Point& other) const { return {X - other.X, Y - other.Y}; }
    constexpr Point operator-() const { return {-X, -Y}; }

    bool operator==(const Point&) const = default;
};

} // namespace Geometry

/// A rectangle of pixels, right and bottom exclusive. Every rectangle without a pixel counts as nothing, wherever it
/// is.
struct CropInfo
{
    std::uint32_t Left = 0;
    std::uint32_t Right = 0;
    std::uint32_t Top = 0;
    std::uint32_t Bottom = 0;

    /// The usual start of a search for a bounding box.
    static constexpr CropInfo Empty() { return {UINT32_MAX, 0, UINT32_MAX, 0}; }
    static constexpr CropInfo Whole(const Conf::FrameInfo& frame) { return {0, frame.Width, 0, frame.Height}; }

    /// What lies inside the frame of a rectangle that may stick out on any side.
    static constexpr CropInfo Clipped(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom,
                                      const Conf::FrameInfo& frame)
    {
        const auto clip = [](std::int64_t value, std::int64_t limit) {
            return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, limit));
        };
        return {clip(left, frame.Width), clip(right, frame.Width), clip(top, frame.Height), clip(bottom, frame.Height)};
    }

    constexpr bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    /// Never wraps: an inverted extent is 0.
    constexpr std::uint32_t Width() const { return Left < Right ? Right - Left : 0; }
    constexpr std::uint32_t Height() const { return Top < Bottom ? Bottom - Top : 0; }

    /// Grows to cover the pixel.
    constexpr void Apart(std::uint32_t x, std::uint32_t y) { Align({x, x + 1, y, y + 1}); }

    /// Grows to cover the other rectangle.
    constexpr void Align(const CropInfo& other)
    {
        if (other.IsEmpty())
            return;
        *this = IsEmpty() ? other
                          : CropInfo{std::min(Left, other.Left), std::max(Right, other.Right), std::min(Top, other.Top),
                                     std::max(Bottom, other.Bottom)};
    }

    constexpr CropInfo Intersected(const CropInfo& other) const
    {
        return {std::max(Left, other.Left), std::min(Right, other.Right), std::max(Top, other.Top),
                std::min(Bottom, other.Bottom)};
    }

    /// Larger by `margin` on each side, as far as the frame goes. Nothing stays nothing.
    constexpr CropInfo Grown(std::int64_t margin, const Conf::FrameInfo& frame) const
    {
        return IsEmpty() ? *this : Clipped(Left - margin, Right + margin, Top - margin, Bottom + margin, frame);
    }

    bool operator==(const CropInfo&) const = default;
};

DRAVIK_API std::ostream& operator<<(std::ostream& stream, const CropInfo& rect);

} // namespace Dravik::Proc
