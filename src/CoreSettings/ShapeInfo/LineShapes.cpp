/*
 * Handles shapes drawn along one length: the plain line and the two arrows built on it. The arrows
 * add their own fields to the line's block, so stroke and Length come ahead of them in the node.
 */
#include <Lumetra/Shapes/LineShapes.h>

#include "CoreSettings/ShapeInfo/Fields.h"

namespace Dravik::Lumetra {

using namespace ShapeFields;

namespace LineInfoDetails {

constexpr auto kFields = std::tuple_cat(kStrokeFields, std::tuple{Field("Length", &RenderingType::Length)});

LUMETRA_SHAPE_BLOCK(RenderingType, RenderingTypeBase, kFields)

void RenderingType::Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose)
{
    if (const double aspect = GetTransposeAspect(frame, transpose); aspect != kAspectUnchanged)
        Length /= aspect;
}

void RenderingType::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position)
{
    // With no height, the length counts as the longer side, so the line follows the stretch
    // exactly. Stretching 100x100 to 200x100 turns a vertical Length of 0.5 into 0.25, still 50
    // pixels.
    double noHeight = 0;
    ResizeImpl(from, to, Length, noHeight, position, Thickness);
}

void RenderingType::Crop(const Conf::FrameInfo& frame, const ROI& region)
{
    // Zero stays zero under CropImpl's scaling, so only Length changes.
    double noHeight = 0;
    CropImpl(frame, region, Length, noHeight);
}

} // namespace LineInfoDetails

namespace ArrowInfoDetails {

constexpr std::tuple kFields{
    Field("ArrowTypeHead", &RenderingType::ArrowTypeHead),
    Field("ArrowTypeTail", &RenderingType::ArrowTypeTail),
};

LUMETRA_SHAPE_BLOCK(RenderingType, LineInfoDetails::RenderingType, kFields)

} // namespace ArrowInfoDetails

namespace ShapedArrowInfoDetails {

constexpr std::tuple kFields{Field("ArrowShape", &RenderingType::ArrowShape)};

LUMETRA_SHAPE_BLOCK(RenderingType, LineInfoDetails::RenderingType, kFields)

} // namespace ShapedArrowInfoDetails

} // namespace Dravik::Lumetra
