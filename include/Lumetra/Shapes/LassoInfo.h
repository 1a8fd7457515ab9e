#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>

#include <vector>

namespace Dravik::Lumetra {

namespace LassoInfoDetails {

struct Point
{
    std::int32_t PositionX = 0;
    std::int32_t PositionY = 0;
    bool IsButton = false; ///< Kept for the host.

    constexpr Point(std::int32_t x = 0, std::int32_t y = 0, bool isButton = false)
        : PositionX(x), PositionY(y), IsButton(isButton)
    {}

    bool operator==(const Point&) const = default;
};

/// One closed outline.
struct Lasso
{
    std::vector<Point> Points;
    bool LassoIsMinus = false; ///< The outline cuts its area out of the selection instead of adding it.

    bool operator==(const Lasso&) const = default;
};

struct LUMETRA_API RenderingType : RenderingTypeBase
{
    static constexpr std::int32_t kNoneActive = -1;

    std::vector<Lasso> LassoItems;          ///< Loading appends to these.
    std::int32_t ActiveLasso = kNoneActive; ///< Index of the outline being edited.
    std::int32_t ActivePoint = kNoneActive; ///< Index of the point being edited.

    /// Also removes the outlines.
    void Reset() override;
    /// A selection is not part of the picture, so it never leaves anything to save.
    bool IsSaved(bool /*shapeSaved*/) const override { return true; }

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace LassoInfoDetails

/// A selection made of outlines. They are in pixels and do not follow the picture.
struct LUMETRA_API LassoInfo final : ShapeInfoT<LassoInfo, LassoInfoDetails::RenderingType, ShapeType::Lasso>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
