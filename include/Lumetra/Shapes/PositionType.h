#pragma once

#include <Dravik/Conf/FrameInfo.h>
#include <Dravik/Proc/Geometry.h>
#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>
#include <Lumetra/Shapes/ROI.h>

namespace Dravik::Proc {
class SettingsEffectTranspose;
}

namespace Dravik::Lumetra {

/// Where a shape lies, independent of the picture's size.
struct LUMETRA_API PositionType : virtual Tavrin::ISerializable
{
    using Point = Proc::Geometry::Point<double>;

    double PositionX = 0.5;      ///< Fraction of the frame's width.
    double PositionY = 0.5;      ///< Fraction of the frame's height.
    double RotationAngle = 0;    ///< Degrees, clockwise.
    bool PositionDefault = true; ///< Kept for the host; no operation here changes it.

    PositionType() = default;
    PositionType(double x, double y) : PositionX(x), PositionY(y) {}

    /// Back to the middle of the picture, upright.
    void Reset();
    Point GetPoint() const { return {PositionX, PositionY}; }

    PositionType& operator+=(const Point& offset);
    PositionType& operator-=(const Point& offset);
    PositionType operator+(const Point& offset) const { return PositionType(*this) += offset; }
    PositionType operator-(const Point& offset) const { return PositionType(*this) -= offset; }
    bool operator==(const PositionType& other) const;

    /// Makes the position relative to `region` of `frame`. A coordinate along which the region has no extent stays.
    void Crop(const Conf::FrameInfo& frame, const ROI& region);
    /// Turns the position with the picture and brings the angle into (-180, 180].
    void Transpose(const Proc::SettingsEffectTranspose& transpose);

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

/// Whether both coordinates differ by strictly less than the shapes' tolerance.
LUMETRA_API bool IsEqual(const PositionType::Point& a, const PositionType::Point& b);

} // namespace Dravik::Lumetra
