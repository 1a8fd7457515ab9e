/*
 * Combines the general state, the tools, the position and the kind's rendering settings into one
 * shape. Most operations are handed to the position and to whatever RenderingSettings returns, so
 * a kind changes behaviour by supplying its own settings. Checked conversions lead from the base
 * back to the concrete kind.
 */
#include <Lumetra/Shapes/ShapeInfoBase.h>

#include <Lumetra/Exceptions.h>
#include <Lumetra/Shapes.h>

#include <algorithm>

namespace Dravik::Lumetra {

namespace {

// Types act as bits here: one shared bit is enough to match.
bool HasKindIn(const ShapeInfoBase& shape, ShapeType mask)
{
    return (shape.GetShapeType() & mask) != ShapeType{};
}

// Needs the exact type, unlike the mask test above.
void RequireKind(const ShapeInfoBase& shape, ShapeType type)
{
    if (shape.GetShapeType() != type)
        DRAVIK_THROW(LumetraShapeInfoBadCast());
}

} // namespace

// CreatingTool belongs to the base class, so it cannot be set in the initialiser list.
ShapeInfoBase::ShapeInfoBase(IToolsId::Value creatingTool)
{
    CreatingTool = creatingTool;
}

ShapeInfoBase& ShapeInfoBase::operator=(const ShapeInfoBase& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

// Calls the base operator by name to copy only the general state; a plain assignment would go
// through Assign again.
void ShapeInfoBase::AssignCommon(const ShapeInfoBase& other)
{
    InfoTypeBase::operator=(other);
    Position = other.Position;
}

bool ShapeInfoBase::operator==(const ShapeInfoBase& other) const
{
    // The type check comes first, so HasEqualRendering is reached only for two shapes of the same
    // type. The ToolsId part is not compared here.
    return GetShapeType() == other.GetShapeType() && InfoTypeBase::operator==(other) && Position == other.Position &&
           HasEqualRendering(other);
}

bool ShapeInfoBase::In(ShapeType mask) const
{
    // A group answers for itself only when the mask is exactly Group or All. For other masks its
    // members decide: a group of a line and a text matches a mask for lines, and an empty group
    // matches none.
    if (GetShapeType() != ShapeType::Group || mask == ShapeType::Group || mask == ShapeType::All)
        return HasKindIn(*this, mask);
    const auto& members = ToGroupInfo().Rendering.Items;
    // Looks one level deep: a nested group is tested by its own type, not by its members.
    return std::any_of(members.begin(), members.end(),
                       [mask](const ShapeInfo& member) { return HasKindIn(member.GetImpl(), mask); });
}

bool ShapeInfoBase::IsSaved() const
{
    // The flag alone does not decide; the rendering settings interpret it.
    return RenderingSettings().IsSaved(Saved);
}

void ShapeInfoBase::Remove(bool clearTool)
{
    // The shape passes itself along because the settings change its visibility, saved state and
    // possibly its tool.
    RenderingSettings().Remove(*this, clearTool);
}

void ShapeInfoBase::Reset()
{
    RenderingSettings().Reset();
    Position.Reset();
    InfoTypeBase::Reset();
}

void ShapeInfoBase::Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose)
{
    Position.Transpose(transpose);
    RenderingSettings().Transpose(frame, transpose);
}

void ShapeInfoBase::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to)
{
    // Position goes in by reference: an uneven stretch of a slanted shape also changes its angle.
    RenderingSettings().Resize(from, to, Position);
}

void ShapeInfoBase::Crop(const Conf::FrameInfo& frame, const ROI& region)
{
    // Both steps need the same frame and region, as point and size are fractions of the same
    // sides.
    Position.Crop(frame, region);
    RenderingSettings().Crop(frame, region);
}

void ShapeInfoBase::Shift(const PositionType::Point& offset)
{
    Position += offset;
}

void ShapeInfoBase::MoveTo(const PositionType::Point& target)
{
    // Expressed as an offset so that Shift does the moving: from X 0.2 to 0.5 it shifts by 0.3.
    Shift(target - Position.GetPoint());
}

const std::string& ShapeInfoBase::GetClassId() const
{
    // ShapeInfo::Deserialize looks up a creator by class id, so a changed name would no longer
    // match stored data.
    return GetCreatorItem(GetShapeType()).Name;
}

void ShapeInfoBase::Serialize(const Tavrin::WriterPtr& node) const
{
    // All four parts write into the same node, so their keys must not collide.
    InfoTypeBase::Serialize(node);
    ToolsId::Serialize(node);
    Position.Serialize(node);
    RenderingSettings().Serialize(node);
}

// Reads the parts in the order in which Serialize wrote them. Absent keys keep current values, so
// the shape should be newly created.
void ShapeInfoBase::Deserialize(const Tavrin::ReaderPtr& node)
{
    InfoTypeBase::Deserialize(node);
    ToolsId::Deserialize(node);
    Position.Deserialize(node);
    RenderingSettings().Deserialize(node);
}

// The static_cast checks nothing at run time, so RequireKind must come before it; a shape of
// another type throws LumetraShapeInfoBadCast.
#define LUMETRA_SHAPE_CONVERSION(Kind)                                                                                 \
    Kind& ShapeInfoBase::To##Kind()                                                                                    \
    {                                                                                                                  \
        RequireKind(*this, Kind::kType);                                                                               \
        return static_cast<Kind&>(*this);                                                                              \
    }                                                                                                                  \
    const Kind& ShapeInfoBase::To##Kind() const                                                                        \
    {                                                                                                                  \
        RequireKind(*this, Kind::kType);                                                                               \
        return static_cast<const Kind&>(*this);                                                                        \
    }

// A new kind needs a line here, a kType of its own and a full definition in scope, since the cast
// depends on its inheritance from ShapeInfoBase.
LUMETRA_SHAPE_CONVERSION(ArrowInfo)
LUMETRA_SHAPE_CONVERSION(BalloonInfo)
LUMETRA_SHAPE_CONVERSION(BorderInfo)
LUMETRA_SHAPE_CONVERSION(EllipseInfo)
LUMETRA_SHAPE_CONVERSION(ForegroundInfo)
LUMETRA_SHAPE_CONVERSION(GroupInfo)
LUMETRA_SHAPE_CONVERSION(LassoInfo)
LUMETRA_SHAPE_CONVERSION(LineInfo)
LUMETRA_SHAPE_CONVERSION(MarkerInfo)
LUMETRA_SHAPE_CONVERSION(PixmapInfo)
LUMETRA_SHAPE_CONVERSION(RectangleInfo)
LUMETRA_SHAPE_CONVERSION(ShapedArrowInfo)
LUMETRA_SHAPE_CONVERSION(TextInfo)

} // namespace Dravik::Lumetra
