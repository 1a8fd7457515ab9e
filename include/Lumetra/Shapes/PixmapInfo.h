#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>
#include <Lumetra/Shapes/Stroke.h>

namespace Dravik::Lumetra {

namespace PixmapInfoDetails {

struct LUMETRA_API RenderingType : RenderingTypeBase, LineInfoBaseDetails::RenderingTypeLineBase
{
    bool RoundingEnabled = true;
    double RoundingRadius = 0;
    bool Shadow = false;
    Proc::Color ShadowColor = Proc::Color::Black();
    double ShadowIntensity = 0.25;
    std::int32_t ShadowOffsetX = 1;
    std::int32_t ShadowOffsetY = 1;
    std::uint8_t Opacity = 255; ///< 255 is opaque.

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace PixmapInfoDetails

/// How a picture placed on the image is presented. Its pixels are not part of the shape.
struct LUMETRA_API PixmapInfo final : ShapeInfoT<PixmapInfo, PixmapInfoDetails::RenderingType, ShapeType::Pixmap>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
