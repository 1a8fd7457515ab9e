/*
 * Treats several shapes as one by passing each operation on to the members, which hold positions
 * relative to the picture rather than to the group. Copying rebuilds the members one by one, and
 * saving nests them as a list. Transposing takes two steps: the members are first turned with the
 * picture, keeping their own angles, and then turned back about the group's centre, because the
 * group's angle already carries the turn.
 */
#include <Lumetra/Shapes/GroupInfo.h>

#include "CoreSettings/ShapeInfo/Fields.h"

#include <Dravik/Core/ScopedFunctionCall.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/Exceptions.h>

#include <complex>
#include <numbers>
#include <utility>

namespace Dravik::Lumetra {

using namespace ShapeFields;

namespace GroupInfoDetails {

constexpr char kItemsKey[] = "Items";
constexpr char kItemKey[] = "Item";

// Builds each member from the shape behind the handle, not from the handle itself. An empty handle
// makes GetImpl throw.
RenderingType::RenderingType(const RenderingType& other) : RenderingTypeBase(other)
{
    Items.reserve(other.Items.size());
    for (const ShapeInfo& member : other.Items)
        Items.emplace_back(member.GetImpl());
}

// The temporary must be taken by a move assignment; without one, this operator would call itself
// endlessly. If copying throws, the group is still unchanged.
RenderingType& RenderingType::operator=(const RenderingType& other)
{
    // Copied before any member is released, as one of them may own `other`.
    if (this != &other)
        *this = RenderingType(other);
    return *this;
}

// Members are compared in order, so the same shapes in another order make a different group.
bool RenderingType::operator==(const RenderingType& other) const
{
    return RenderingTypeBase::operator==(other) && Items == other.Items;
}

void RenderingType::Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose)
{
    for (ShapeInfo& member : Items) {
        double& angle = member->Position.RotationAngle;
        // Puts the member's own angle back at the end of the pass. A member at 30 degrees stays at
        // 30, while its position and size are transposed.
        const Core::ScopedFunctionCall restore([&angle, own = std::exchange(angle, 0)] { angle = own; });
        member->Transpose(frame, transpose);
    }
}

// The group's position is left alone; each member adjusts its own.
void RenderingType::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& /*position*/)
{
    for (ShapeInfo& member : Items)
        member->Resize(from, to);
}

void RenderingType::Crop(const Conf::FrameInfo& frame, const ROI& region)
{
    for (ShapeInfo& member : Items)
        member->Crop(frame, region);
}

void RenderingType::Serialize(const WriterPtr& node) const
{
    RenderingTypeBase::Serialize(node);
    const auto members = node->CreateList(kItemsKey);
    for (const ShapeInfo& member : Items)
        members->AddItem()->Set(kItemKey, member);
}

void RenderingType::Deserialize(const ReaderPtr& node)
{
    RenderingTypeBase::Deserialize(node);
    // Appends, so Items must be empty beforehand.
    ForEachItem(node, kItemsKey, [this](const ReaderPtr& item) {
        ShapeInfo member;
        item->Get(kItemKey, member);
        // An empty handle must not enter Items, as copying the group would later throw on it.
        if (!member)
            DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                         << TagDescription("A stored group member has no shape"));
        Items.push_back(std::move(member));
    });
}

} // namespace GroupInfoDetails

void GroupInfo::Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose)
{
    ShapeInfoBase::Transpose(frame, transpose);
    // Without pixels the divisions by width and height below would be by zero.
    if (frame.GetPixelCount() == 0)
        return;

    // The group's angle now holds the turn and the host draws the members under it, so they are turned back about the
    // group's centre. That is done in pixels of the turned frame, whose sides are swapped.
    const double width = frame.Height;
    // For a half turn or none, the factor is -1 or 1 and the side lengths cancel out, so the
    // swapped sides serve these cases too.
    const double height = frame.Width;
    const auto inPixels = [=](const PositionType& at) {
        return std::complex(at.PositionX * width, at.PositionY * height);
    };
    const std::complex centre = inPixels(Position);
    const std::complex turnBack = std::polar(1.0, -transpose.GetAngle() * std::numbers::pi / 180);
    for (ShapeInfo& member : Rendering.Items) {
        // In a 200x100 frame with the group at its centre, a member at (0.75, 0.5) is turned to
        // (0.5, 0.75), 50 pixels below the centre. Turning back by 90 degrees puts it 50 pixels to
        // the right, at (1, 0.5).
        const std::complex target = centre + (inPixels(member->Position) - centre) * turnBack;
        // MoveTo ends in Shift, which for a group also carries its members; writing Position
        // directly would leave them behind.
        member->MoveTo({target.real() / width, target.imag() / height});
    }
}

void GroupInfo::Shift(const PositionType::Point& offset)
{
    ShapeInfoBase::Shift(offset);
    for (ShapeInfo& member : Rendering.Items)
        member->Shift(offset);
}

} // namespace Dravik::Lumetra
