#pragma once

#include <Dravik/Proc/DataVideo.h>

#include <cstdint>
#include <cstring>

namespace Dravik::Lumetra::CoreUtil {

/// The highest value in a mask that holds opacities.
inline constexpr std::uint8_t kFullySelected = 255;

/// The smallest rectangle around the bytes of a grey frame that are `value`; `CropInfo::Empty()` when there are none.
inline Proc::CropInfo FindValueRect(const Proc::IDataVideo& mask, std::uint8_t value)
{
    Proc::CropInfo rect = Proc::CropInfo::Empty();
    const Proc::ConstPlane plane = mask.GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(row, value, plane.Width));
        if (!first)
            continue;
        std::uint32_t right = plane.Width;
        while (row[right - 1] != value)
            --right;
        rect.Align({static_cast<std::uint32_t>(first - row), right, y, y + 1});
    }
    return rect;
}

} // namespace Dravik::Lumetra::CoreUtil
