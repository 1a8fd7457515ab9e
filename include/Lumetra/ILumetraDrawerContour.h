#pragma once

#include <Lumetra/IMaskContours.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// Outlines of selections, for the host to draw and to cut along.
class LUMETRA_API ILumetraDrawerContour
{
public:
    virtual ~ILumetraDrawerContour() = default;

    /// Around the current mask's pixels of these values; without a mask, an object that has no points. The same object
    /// is returned until the mask or the values change.
    virtual Ptr<IMaskContours> GetMaskContours(const std::vector<std::uint8_t>& values) = 0;
    /// Selects what of the rectangle lies in the picture. A line counts as one pixel thick; a point gives null.
    virtual Ptr<IMaskContours> GetRectangleContours(const Proc::CropInfo& rect) = 0;
    /// Selects the inside of a closed polygon; null when it has none in the picture.
    virtual Ptr<IMaskContours> GetPolygonContours(const IMaskContours::Contour& polygon) = 0;
};

} // namespace Dravik::Lumetra
