/*
 * Keeps one table of shape creators and looks entries up by class id or by type. Both lookups
 * return a reference into the table or throw InvalidInput, and the list of serializable ids is
 * read from the same table, so a shape added there is known to all three.
 */
#include <Lumetra/Exceptions.h>
#include <Lumetra/Shapes.h>

#include <array>

namespace Dravik::Lumetra {

namespace {

using CreatorItem = ShapeInfoBase::CreatorItem;

// The type and creator come from the class, but the id is given by hand because it can differ from
// the class name, as it does for ShapedArrowInfo.
template <class Kind>
CreatorItem Creator(const char* classId)
{
    return {Kind::kType, classId, &Kind::Create};
}

// The class ids are in saved files, which is why "ShapedArrow" keeps its odd form.
const auto& Creators()
{
    // Built on first use and kept until the program ends, so references to its items stay valid.
    static const std::array creators{
        Creator<ArrowInfo>("ArrowInfo"),
        Creator<BalloonInfo>("BalloonInfo"),
        Creator<BorderInfo>("BorderInfo"),
        Creator<EllipseInfo>("EllipseInfo"),
        Creator<ForegroundInfo>("ForegroundInfo"),
        Creator<GroupInfo>("GroupInfo"),
        Creator<LassoInfo>("LassoInfo"),
        Creator<LineInfo>("LineInfo"),
        Creator<MarkerInfo>("MarkerInfo"),
        Creator<PixmapInfo>("PixmapInfo"),
        Creator<RectangleInfo>("RectangleInfo"),
        Creator<ShapedArrowInfo>("ShapedArrow"),
        Creator<TextInfo>("TextInfo"),
    };
    return creators;
}

// Being noreturn, it lets the lookups end without a return value.
[[noreturn]] void ThrowUnknown(const std::string& kind)
{
    DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("Unknown shape type (" + kind + ")!"));
}

} // namespace

const CreatorItem& ShapeInfoBase::GetCreatorItem(const std::string& classId)
{
    for (const CreatorItem& item : Creators()) {
        if (item.Name == classId)
            return item;
    }
    ThrowUnknown(classId);
}

const CreatorItem& ShapeInfoBase::GetCreatorItem(ShapeType type)
{
    for (const CreatorItem& item : Creators()) {
        if (item.Type == type)
            return item;
    }
    // The type appears in the message as its number.
    ThrowUnknown(std::to_string(static_cast<std::uint32_t>(type)));
}

std::vector<std::string> ShapeInfo::GetSerializableClassIdList()
{
    std::vector<std::string> classIds;
    for (const CreatorItem& item : Creators())
        classIds.push_back(item.Name);
    // In table order, each call making a new list.
    return classIds;
}

} // namespace Dravik::Lumetra
