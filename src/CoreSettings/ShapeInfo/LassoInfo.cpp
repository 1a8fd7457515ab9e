/*
 * Stores a selection made of lassos, each with its own list of points, as nested lists in the
 * node. The base block and the active indices come first, then one item per lasso, and loading
 * follows the same order.
 */
#include <Lumetra/Shapes/LassoInfo.h>

#include "CoreSettings/ShapeInfo/Fields.h"

namespace Dravik::Lumetra::LassoInfoDetails {

using namespace ShapeFields;

namespace {

constexpr char kLassosKey[] = "LassoItems";
constexpr char kPointsKey[] = "Points";

constexpr std::tuple kActiveFields{
    Field("ActiveLasso", &RenderingType::ActiveLasso),
    Field("ActivePoint", &RenderingType::ActivePoint),
};

constexpr std::tuple kLassoFields{Field("LassoIsMinus", &Lasso::LassoIsMinus)};

constexpr std::tuple kPointFields{
    Field("PositionX", &Point::PositionX),
    Field("PositionY", &Point::PositionY),
    Field("IsButton", &Point::IsButton),
};

void SaveLasso(const WriterPtr& node, const Lasso& lasso)
{
    Save(node, lasso, kLassoFields);
    // The list is created even for a lasso without points, and the points keep their order.
    const auto points = node->CreateList(kPointsKey);
    for (const Point& point : lasso.Points)
        Save(points->AddItem(), point, kPointFields);
}

Lasso LoadLasso(const ReaderPtr& node)
{
    Lasso lasso;
    Load(node, lasso, kLassoFields);
    // Each point starts at its defaults inside the vector, so absent keys keep those defaults.
    ForEachItem(node, kPointsKey,
                [&](const ReaderPtr& item) { Load(item, lasso.Points.emplace_back(), kPointFields); });
    return lasso;
}

} // namespace

// The base Reset replaces only the base part, so the members added here are cleared separately.
void RenderingType::Reset()
{
    ActiveLasso = ActivePoint = kNoneActive;
    LassoItems.clear();
    RenderingTypeBase::Reset();
}

bool RenderingType::operator==(const RenderingType& other) const
{
    // The lists are compared last, once the cheaper checks have passed.
    return RenderingTypeBase::operator==(other) && Equal(*this, other, kActiveFields) && LassoItems == other.LassoItems;
}

void RenderingType::Serialize(const WriterPtr& node) const
{
    RenderingTypeBase::Serialize(node);
    Save(node, *this, kActiveFields);
    const auto lassos = node->CreateList(kLassosKey);
    for (const Lasso& lasso : LassoItems)
        SaveLasso(lassos->AddItem(), lasso);
}

void RenderingType::Deserialize(const ReaderPtr& node)
{
    RenderingTypeBase::Deserialize(node);
    Load(node, *this, kActiveFields);
    // Appends to LassoItems, so loading expects an empty list.
    ForEachItem(node, kLassosKey, [this](const ReaderPtr& item) { LassoItems.push_back(LoadLasso(item)); });
}

} // namespace Dravik::Lumetra::LassoInfoDetails
