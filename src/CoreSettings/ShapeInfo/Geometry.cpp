#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/Shapes/RenderingTypeBase.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Dravik::Lumetra {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// The picture's stretch along the axis of one side of an upright box, and across it.
struct Stretch
{
    double Along;
    double Across;

    // By how much that side grows when the box is turned by `angle`, and the angle that it then has.
    double Growth(double angle) const { return std::hypot(std::cos(angle) * Along, std::sin(angle) * Across); }
    double Turned(double angle) const { return std::atan2(std::sin(angle) * Across, std::cos(angle) * Along); }
    Stretch OtherSide() const { return {Across, Along}; }
};

void UniteSpan(std::int32_t& start, std::int32_t& length, std::int32_t otherStart, std::int32_t otherLength)
{
    const std::int64_t end = std::max(std::int64_t{start} + length, std::int64_t{otherStart} + otherLength);
    start = std::min(start, otherStart);
    length = Core::SaturateCast<std::int32_t>(end - start);
}

} // namespace

ROI& UniteRect(ROI& rect, const ROI& other)
{
    UniteSpan(rect.X, rect.Width, other.X, other.Width);
    UniteSpan(rect.Y, rect.Height, other.Y, other.Height);
    return rect;
}

double IRenderingType::GetTransposeAspect(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose)
{
    const bool swapsSides = Core::ToUnderlying(transpose.GetRotation()) % 2 != 0;
    return swapsSides && frame.GetPixelCount() != 0 ? static_cast<double>(frame.Height) / frame.Width
                                                    : kAspectUnchanged;
}

// An uneven stretch makes a parallelogram of a slanted box. To stay a box, it follows its longer side exactly, in
// length and in direction, and gives the other side the length that keeps the parallelogram's area.
void IRenderingType::ResizeImpl(const Conf::FrameInfo& from, const Conf::FrameInfo& to, double& width, double& height,
                                PositionType& position, std::uint32_t& thickness)
{
    if (from.GetPixelCount() == 0 || to.GetPixelCount() == 0)
        return;

    const double angle = position.RotationAngle * kRadiansPerDegree;
    const Stretch ofWidth{static_cast<double>(to.Width) / from.Width, static_cast<double>(to.Height) / from.Height};
    const Stretch ofHeight = ofWidth.OtherSide();
    const bool heightIsLonger =
        ofHeight.Growth(angle) * height * from.Height > ofWidth.Growth(angle) * width * from.Width;
    const Stretch& longer = heightIsLonger ? ofHeight : ofWidth;

    // A relative size already grows with its own axis; only the rest is applied.
    const double excess = longer.Growth(angle) / longer.Along;
    (heightIsLonger ? height : width) *= excess;
    (heightIsLonger ? width : height) /= excess;

    const double turned = longer.Turned(angle);
    position.RotationAngle = turned / kRadiansPerDegree;
    thickness = std::max(1U, Core::SaturateRound<std::uint32_t>(longer.OtherSide().Growth(turned) * thickness));
}

void IRenderingType::CropImpl(const Conf::FrameInfo& frame, const ROI& region, double& width, double& height)
{
    if (region.Width != 0)
        width *= static_cast<double>(frame.Width) / region.Width;
    if (region.Height != 0)
        height *= static_cast<double>(frame.Height) / region.Height;
}

} // namespace Dravik::Lumetra
