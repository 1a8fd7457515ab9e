#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Geometry.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra::CoreUtil {

/// Raises the mask's bytes inside and on a closed polygon to `value`, in the mask's own pixels, and returns the
/// rectangle of those that changed.
///
/// The polygon's coordinates start at 1: point (1, 1) is pixel (0, 0). What the polygon encloses is painted, also when
/// its outline lies wholly outside the mask. `limit` is null or a grey frame of the mask's size; where it is zero, the
/// mask stays as it is.
Proc::CropInfo CreatePolygonMask(const Proc::FramePtr& mask, const std::vector<Proc::Geometry::Point<int>>& polygon,
                                 std::uint8_t value, const Proc::ConstFramePtr& limit = nullptr);

} // namespace Dravik::Lumetra::CoreUtil
