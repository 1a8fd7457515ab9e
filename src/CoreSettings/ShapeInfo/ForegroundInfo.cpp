/*
 * Saves, loads and compares the foreground effect settings, and offers a narrower comparison of
 * the effect values alone.
 */
#include <Lumetra/Shapes/ForegroundInfo.h>

#include "CoreSettings/ShapeInfo/Fields.h"

namespace Dravik::Lumetra::ForegroundInfoDetails {

using namespace ShapeFields;

// Kept apart from InUse so that IsEqualEffectInfo can ignore it, while operator== and saving
// include it.
constexpr std::tuple kEffectFields{
    Field("Smooth", &RenderingType::Smooth),
    Field("Morph", &RenderingType::Morph),
    Field("Adapt", &RenderingType::Adapt),
};

constexpr auto kFields = std::tuple_cat(kEffectFields, std::tuple{Field("InUse", &RenderingType::InUse)});

LUMETRA_SHAPE_BLOCK(RenderingType, RenderingTypeBase, kFields)

bool RenderingType::IsEqualEffectInfo(const RenderingType& other) const
{
    return Equal(*this, other, kEffectFields);
}

} // namespace Dravik::Lumetra::ForegroundInfoDetails
