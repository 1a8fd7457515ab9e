/*
 * Builds shapes, nested groups and shapes by class id for the tests, with positions given as
 * fractions of the picture.
 */
#pragma once

#include <Lumetra/Shapes.h>

#include <initializer_list>

namespace Dravik::Lumetra {

using Tool = IToolsId::Value;

template <class Kind>
Kind At(double x, double y, double angle = 0)
{
    Kind shape;
    shape.Position = {x, y};
    shape.Position.RotationAngle = angle;
    return shape;
}

inline GroupInfo GroupOf(std::initializer_list<ShapeInfo> members, double x = 0.5, double y = 0.5)
{
    auto group = At<GroupInfo>(x, y);
    group.Rendering.Items = members;
    return group;
}

inline ShapeInfo NewShape(const std::string& classId)
{
    return ShapeInfoBase::GetCreatorItem(classId).Create(Tool::NONE);
}

inline const ShapeInfoBase& Member(const ShapeInfoBase& group, std::size_t index)
{
    // Uses at, so an index beyond the members throws instead of reading past the end.
    return group.ToGroupInfo().Rendering.Items.at(index).GetImpl();
}

} // namespace Dravik::Lumetra
