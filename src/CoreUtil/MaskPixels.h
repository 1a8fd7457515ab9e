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

/// The bounds of the pixels in which two masks differ; a null mask selects nothing.
inline Proc::CropInfo FindDifference(const Proc::IDataVideo& first, const Proc::IDataVideo* second)
{
    if (!second)
        return Proc::FindNonZeroRect(first);
    if (!first.GetFrameInfo().HasSizeOf(second->GetFrameInfo()))
        return first.GetRect();

    const Proc::ConstPlane a = first.GetPlane();
    const Proc::ConstPlane b = second->GetPlane();
    Proc::CropInfo rect = Proc::CropInfo::Empty();
    for (std::uint32_t y = 0; y < a.Height; ++y) {
        const std::uint8_t* rowA = a.Row(y);
        const std::uint8_t* rowB = b.Row(y);
        if (std::memcmp(rowA, rowB, a.Width) == 0)
            continue;
        std::uint32_t left = 0;
        while (rowA[left] == rowB[left])
            ++left;
        std::uint32_t right = a.Width;
        while (rowA[right - 1] == rowB[right - 1])
            --right;
        rect.Align({left, right, y, y + 1});
    }
    return rect;
}

} // namespace Dravik::Lumetra::CoreUtil
