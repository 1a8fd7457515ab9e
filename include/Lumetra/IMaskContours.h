#pragma once

#include <Dravik/Core/RefCount.h>
#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Geometry.h>
#include <Lumetra/Export.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// The outline of a selection, and what an editor does with the region inside it.
///
/// An object belongs to one thread at a time. It reads the picture through the editing object that made it without
/// keeping that object alive, so only `SetMask`, `Shift`, `Contains`, `Cut` and the unsmoothed contours may be used
/// once the editing object is gone. No operation writes to a frame that it is given.
class LUMETRA_API IMaskContours : public virtual IRefCountable
{
public:
    /// A closed outline: its last point joins its first.
    using Contour = std::vector<Proc::Geometry::Point<int>>;
    using Contours = std::vector<Contour>;

    /// Gives the object its region: a grey frame of the picture's size in which non-zero bytes are selected, and the
    /// rectangle that bounds them. The contours stay as they are.
    virtual void SetMask(const Proc::FramePtr& mask, const Proc::CropInfo& rect) = 0;

    /// Moves the contours and the region. What leaves the picture is lost from the region; see `ClampShift`.
    virtual void Shift(const Proc::Geometry::Point<int>& offset) = 0;

    /// The outlines, holes included: as traced at level 0, smoother at higher levels. With two different values a
    /// smoothing also keeps the pixels that the current step's mask marks with `insideValue` within the outline, and
    /// those marked with `outsideValue` out of it. The result is always that of a fresh object for the same region:
    /// only the last smoothing is kept, for a request with the same level and values while the current step's mask
    /// is the same. A result holds until the next call of this or another change of the object.
    virtual const Contours& GetContours(int level, std::uint8_t insideValue, std::uint8_t outsideValue) = 0;

    /// The part of the picture in the region's rectangle, transparent where it is not selected.
    /// Throws `LumetraException` when there is no mask.
    virtual Proc::FramePtr GetMaskedFrame() = 0;

    /// Whether any selected pixel of the picture is not (nearly) transparent. False when there is no mask.
    virtual bool HasVisiblePixels() = 0;

    /// Whether the pixel is selected. False when there is no mask.
    virtual bool Contains(const Proc::Geometry::Point<int>& point) const = 0;

    /// The nearest offset that keeps the region's rectangle inside the picture.
    virtual Proc::Geometry::Point<int> ClampShift(const Proc::Geometry::Point<int>& offset) const = 0;

    /// A copy of `frame` with the selected pixels made fully transparent; a frame without alpha becomes BGRA.
    /// Throws `LumetraException` when there is no mask, or when the frame is not of the mask's size.
    virtual Proc::FramePtr Cut(const Proc::FramePtr& frame) const = 0;
};

} // namespace Dravik::Lumetra
