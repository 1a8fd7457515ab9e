#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>

namespace Dravik::Lumetra {

namespace ForegroundInfoDetails {

struct LUMETRA_API RenderingType : RenderingTypeBase
{
    /// The three values of the background removal that made the cut-out.
    std::int32_t Smooth = 0;
    std::int32_t Morph = 0;
    std::int32_t Adapt = 0;

    bool InUse = false;

    /// Compares only the three values of the background removal.
    bool IsEqualEffectInfo(const RenderingType& other) const;
    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace ForegroundInfoDetails

/// An object that background removal has cut out of the picture.
struct LUMETRA_API ForegroundInfo final
    : ShapeInfoT<ForegroundInfo, ForegroundInfoDetails::RenderingType, ShapeType::Foreground>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
