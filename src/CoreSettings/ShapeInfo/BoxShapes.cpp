/*
 * Saves, loads, compares and rescales the box-like shapes from their field lists. Width and Height
 * are fractions of the frame's sides, so turning, resizing or cropping the picture means
 * converting them. The shared arithmetic lives in ResizeImpl and CropImpl; the overrides here only
 * pick the values to pass.
 */
#include <Lumetra/Shapes/BoxShapes.h>

#include "CoreSettings/ShapeInfo/Fields.h"

namespace Dravik::Lumetra {

using namespace ShapeFields;

namespace RectangleInfoDetailsBase {

constexpr std::tuple kBoxFields{
    Field("Width", &RenderingTypeRectangleBase::Width),
    Field("Height", &RenderingTypeRectangleBase::Height),
};

// The stroke is saved ahead of the size, so the stroked box lists both and builds on the bare style.
constexpr auto kStrokedBoxFields = std::tuple_cat(kStrokeFields, kBoxFields);

LUMETRA_SHAPE_BLOCK(RenderingTypeRectangleBase, RenderingTypeBase, kBoxFields)
// NOLINTNEXTLINE(bugprone-parent-virtual-call)
LUMETRA_SHAPE_BLOCK(RenderingTypeStrokedBox, RenderingTypeBase, kStrokedBoxFields)

void RenderingTypeRectangleBase::Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose)
{
    // Keeps the pixel size when the frame's sides swap. In a 1920x1080 frame the aspect is 0.5625,
    // so a Width of 0.25 (480 pixels) becomes 0.444 of the new 1080 side.
    if (const double aspect = GetTransposeAspect(frame, transpose); aspect != kAspectUnchanged) {
        Width /= aspect;
        Height *= aspect;
    }
}

void RenderingTypeRectangleBase::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position)
{
    // ResizeImpl raises the thickness it is given to at least 1, so a bare box passes a throwaway
    // variable.
    std::uint32_t noStroke = 0;
    ResizeImpl(from, to, Width, Height, position, noStroke);
}

void RenderingTypeRectangleBase::Crop(const Conf::FrameInfo& frame, const ROI& region)
{
    // A Width of 0.25 in a 1000 pixel frame becomes 0.5 when the region is 500 pixels wide.
    CropImpl(frame, region, Width, Height);
}

void RenderingTypeStrokedBox::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position)
{
    ResizeImpl(from, to, Width, Height, position, Thickness);
}

} // namespace RectangleInfoDetailsBase

namespace RectangleInfoDetails {

constexpr std::tuple kFields{Field("Radius", &RenderingType::Radius)};

LUMETRA_SHAPE_BLOCK(RenderingType, RenderingTypeStrokedBox, kFields)

} // namespace RectangleInfoDetails

namespace BalloonInfoDetails {

constexpr std::tuple kFields{Field("AdjustSizeByText", &RenderingType::AdjustSizeByText)};

LUMETRA_SHAPE_BLOCK(RenderingType, RenderingTypeRectangleBase, kFields)

} // namespace BalloonInfoDetails

} // namespace Dravik::Lumetra
