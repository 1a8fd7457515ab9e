#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>

namespace Dravik::Lumetra {

namespace BorderInfoDetails {

/// Saved by name. A value outside this list is not saved, and an unknown name leaves the design as it was.
enum class BorderDesign : std::int32_t
{
    Border2D = 0,
    BorderDouble = 1,
    BorderSimple = 2,
    Corner = 3,
    Polaroid = 4,
    PostageStamp = 5,
    Rect = 6,
    RectDouble = 7,
    RectDoubleCrossed = 8,
};

struct LUMETRA_API RenderingType : RenderingTypeBase
{
    BorderDesign BorderShape = BorderDesign::BorderSimple;
    double Radius = 0;
    double Width = 0;
    double WidthExtra = 0; ///< The second width of the designs that have two.

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace BorderInfoDetails

/// A frame around the whole picture.
struct LUMETRA_API BorderInfo final : ShapeInfoT<BorderInfo, BorderInfoDetails::RenderingType, ShapeType::Border>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
