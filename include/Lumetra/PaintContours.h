#pragma once

#include <Dravik/Proc/Color.h>
#include <Lumetra/IMaskContours.h>

#include <vector>

namespace Dravik::Lumetra {
class ShapeInfo;
}

namespace Dravik::Lumetra::CoreUtil {

/// Fills the contours in the frame's own pixels, the largest first, with anti-aliased edges if `smooth`. Outlines,
/// which run anticlockwise on screen, get the first colour; holes, which run clockwise, the second if there is one.
/// Throws `LumetraException` when there is no colour.
LUMETRA_API void PaintContours(const IMaskContours::Contours& contours, Proc::FramePtr& frame,
                               const std::vector<Proc::Color>& colors, bool smooth);

/// Fills outlines and holes alike with one colour.
LUMETRA_API void PaintContours(const IMaskContours::Contours& contours, Proc::FramePtr& frame, const Proc::Color& color,
                               bool smooth);

/// Fills outlines white and holes black.
LUMETRA_API void PaintContours(const IMaskContours::Contours& contours, Proc::FramePtr& frame, bool smooth);

/// Overwrites the frame with the selection that a lasso shape describes, white on black. A shape that begins by
/// subtracting starts from a fully selected frame. `rect` receives the part of the frame that the lassos span.
/// Throws `LumetraShapeInfoBadCast` for a shape of another kind.
LUMETRA_API void PaintLasso(const ShapeInfo& shape, Proc::FramePtr& frame, Proc::CropInfo& rect, bool smooth);

} // namespace Dravik::Lumetra::CoreUtil
