#pragma once

#include <Dravik/Proc/DataVideo.h>

#include <cstdint>

namespace Dravik::Lumetra::Painters {

using Point = Proc::Geometry::Point<int>;

/// What a byte of the stamp does to the mask byte under it. A stamp's zeros never do anything.
enum class WriteRule : std::int32_t
{
    Replace,        ///< Takes its place, so the rim of a dab can lower what an earlier one has left.
    Maximum,        ///< Raises it.
    InverseMinimum, ///< Lowers it to the stamp's complement.
    Erase,          ///< Clears it.
    EraseAbove,     ///< Clears it if it is the greater.
};

/// Drags `stamp` from one point to another over `mask`, writing only within `area`, and returns the bounds of the bytes
/// that it changed. The points may lie anywhere: only the part of the way near the area costs time.
Proc::CropInfo StampStroke(Proc::IDataVideo& mask, const Proc::CropInfo& area, const Proc::IDataVideo& stamp,
                           Point from, Point to, WriteRule rule);

} // namespace Dravik::Lumetra::Painters
