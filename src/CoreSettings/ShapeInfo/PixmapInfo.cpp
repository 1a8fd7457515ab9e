/*
 * Saves, loads and compares the look of a picture shape: its stroke, opacity, rounding and shadow.
 */
#include <Lumetra/Shapes/PixmapInfo.h>

#include "CoreSettings/ShapeInfo/Fields.h"

namespace Dravik::Lumetra::PixmapInfoDetails {

using namespace ShapeFields;

// These use the default Written::Always, so their keys are stored even for unchanged values.
constexpr std::tuple kPictureFields{
    Field("Opacity", &RenderingType::Opacity),
    Field("RoundingEnabled", &RenderingType::RoundingEnabled),
    Field("RoundingRadius", &RenderingType::RoundingRadius),
    Field("Shadow", &RenderingType::Shadow),
    Field("ShadowColor", &RenderingType::ShadowColor),
    Field("ShadowIntensity", &RenderingType::ShadowIntensity),
    Field("ShadowOffsetX", &RenderingType::ShadowOffsetX),
    Field("ShadowOffsetY", &RenderingType::ShadowOffsetY),
};

// Saved order: the stroke keys precede the picture keys.
constexpr auto kFields = std::tuple_cat(kStrokeFields, kPictureFields);

LUMETRA_SHAPE_BLOCK(RenderingType, RenderingTypeBase, kFields)

} // namespace Dravik::Lumetra::PixmapInfoDetails
