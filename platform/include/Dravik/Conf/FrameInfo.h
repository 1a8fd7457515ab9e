#pragma once

#include <cstdint>

namespace Dravik::Conf {

/// The size of a frame and the shape of its pixels. Raw frame records store it as these 16 bytes.
struct FrameInfo
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t AspectX = 1;
    std::uint32_t AspectY = 1;

    constexpr bool HasSizeOf(const FrameInfo& other) const { return Width == other.Width && Height == other.Height; }
    constexpr std::uint64_t GetPixelCount() const { return std::uint64_t{Width} * Height; }

    bool operator==(const FrameInfo&) const = default;
};

} // namespace Dravik::Conf
