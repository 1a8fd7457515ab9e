/*
 * Compares and stores a border's design and sizes on top of what the base type handles. The design
 * is stored by name, so saved data does not depend on the enum's numbers, while the sizes go
 * through one field table shared by comparison, saving and loading.
 */
#include <Lumetra/Shapes/BorderInfo.h>

#include "CoreSettings/ShapeInfo/Fields.h"

#include <algorithm>
#include <array>

namespace Dravik::Lumetra::BorderInfoDetails {

using namespace ShapeFields;

namespace {

constexpr char kDesignKey[] = "BorderShape";

// Indexed by `BorderDesign`.
constexpr std::array kBorderShapeNames{"Border2D",     "BorderDouble", "BorderSimple", "Corner",           "Polaroid",
                                       "PostageStamp", "Rect",         "RectDouble",   "RectDoubleCrossed"};

constexpr std::tuple kSizeFields{
    Field("Radius", &RenderingType::Radius, Written::WhenChangedOrRequested),
    Field("Width", &RenderingType::Width, Written::WhenChangedOrRequested),
    Field("WidthExtra", &RenderingType::WidthExtra, Written::WhenChangedOrRequested),
};

} // namespace

bool RenderingType::operator==(const RenderingType& other) const
{
    return RenderingTypeBase::operator==(other) && BorderShape == other.BorderShape && Equal(*this, other, kSizeFields);
}

// The cast to std::size_t would turn a negative design into a huge number, so one comparison with
// the table size covers both ends.
void RenderingType::Serialize(const WriterPtr& node) const
{
    RenderingTypeBase::Serialize(node);
    // A stray value must not cost the user the whole session, so it is only left out.
    if (const auto design = static_cast<std::size_t>(BorderShape); design < kBorderShapeNames.size())
        node->Set(kDesignKey, std::string(kBorderShapeNames[design]));
    Save(node, *this, kSizeFields);
}

void RenderingType::Deserialize(const ReaderPtr& node)
{
    RenderingTypeBase::Deserialize(node);
    const auto name =
        std::find(kBorderShapeNames.begin(), kBorderShapeNames.end(), node->Get(kDesignKey, std::string()));
    // The position found is the enum value: "Polaroid" is entry 4 and gives design 4. A missing or
    // unknown name matches no entry, and BorderShape keeps its present value.
    if (name != kBorderShapeNames.end())
        BorderShape = static_cast<BorderDesign>(name - kBorderShapeNames.begin());
    Load(node, *this, kSizeFields);
}

} // namespace Dravik::Lumetra::BorderInfoDetails
