/*
 * Keeps a shape's point, as fractions of the frame's sides, and its angle in degrees, and carries
 * both through cropping and quarter turns. Values at their defaults are not saved.
 */
#include <Lumetra/Shapes/PositionType.h>

#include "CoreSettings/ShapeInfo/Fields.h"

#include <Dravik/Proc/Settings/Geometry.h>

#include <cmath>
#include <utility>

namespace Dravik::Lumetra {

using namespace ShapeFields;

namespace {

constexpr double kQuarterTurn = 90;
constexpr double kHalfTurn = 180;
constexpr double kFullTurn = 360;

constexpr std::tuple kFields{
    Field("PositionX", &PositionType::PositionX, Written::WhenChanged),
    Field("PositionY", &PositionType::PositionY, Written::WhenChanged),
    Field("RotationAngle", &PositionType::RotationAngle, Written::WhenChanged),
    Field("PositionDefault", &PositionType::PositionDefault, Written::WhenChanged),
};

} // namespace

// PositionDefault outlives the reset; the point and the angle go back to their initial values.
void PositionType::Reset()
{
    PositionType defaults;
    defaults.PositionDefault = PositionDefault;
    *this = defaults;
}

PositionType& PositionType::operator+=(const Point& offset)
{
    PositionX += offset.X;
    PositionY += offset.Y;
    return *this;
}

PositionType& PositionType::operator-=(const Point& offset)
{
    return *this += -offset;
}

bool PositionType::operator==(const PositionType& other) const
{
    return Equal(*this, other, kFields);
}

void PositionType::Crop(const Conf::FrameInfo& frame, const ROI& region)
{
    // With a 200 pixel wide frame and a region of 100 pixels starting at 50, 0.5 stays 0.5: (100 -
    // 50) / 100. A point outside the region lands below 0 or above 1. A region side of zero leaves
    // its coordinate alone.
    if (region.Width != 0)
        PositionX = (frame.Width * PositionX - region.X) / region.Width;
    if (region.Height != 0)
        PositionY = (frame.Height * PositionY - region.Y) / region.Height;
}

void PositionType::Transpose(const Proc::SettingsEffectTranspose& transpose)
{
    const int quarterTurns = Core::ToUnderlying(transpose.GetRotation());
    // One turn takes (x, y) to (1 - y, x), so (0.25, 0.1) becomes (0.9, 0.25). The exchange stores
    // the old X in Y before X is overwritten.
    for (int turn = 0; turn < quarterTurns; ++turn)
        PositionX = 1 - std::exchange(PositionY, PositionX);

    // The extra full turn keeps angles down to -360 from giving a negative remainder. The result
    // lies above -180 and up to 180: 170 plus one quarter turn is 260, stored as -100.
    RotationAngle = std::fmod(RotationAngle + quarterTurns * kQuarterTurn + kFullTurn, kFullTurn);
    if (RotationAngle > kHalfTurn)
        RotationAngle -= kFullTurn;
}

void PositionType::Serialize(const WriterPtr& node) const
{
    Save(node, *this, kFields);
}

void PositionType::Deserialize(const ReaderPtr& node)
{
    Load(node, *this, kFields);
}

// Each axis is checked on its own, and a difference of exactly kShapeTolerance already counts as
// unequal.
bool IsEqual(const PositionType::Point& a, const PositionType::Point& b)
{
    return std::abs(a.X - b.X) < kShapeTolerance && std::abs(a.Y - b.Y) < kShapeTolerance;
}

} // namespace Dravik::Lumetra
