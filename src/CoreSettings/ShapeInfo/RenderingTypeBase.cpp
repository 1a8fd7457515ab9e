/*
 * Holds the colours and distortion that the shape blocks build on, and the default way to remove a
 * shape. Derived blocks call these methods first and then deal with their own fields.
 */
#include <Lumetra/Shapes/RenderingTypeBase.h>

#include "CoreSettings/ShapeInfo/Fields.h"

#include <Lumetra/Shapes/ShapeInfoBase.h>

namespace Dravik::Lumetra {

using namespace ShapeFields;

namespace {

// Left out of IsEqualSize, which looks at the distortion fields alone. Default colours are still
// written if the node asks for defaults.
constexpr std::tuple kColorFields{
    Field("Color", &RenderingTypeBase::Color, Written::WhenChangedOrRequested),
    Field("OutlineColor", &RenderingTypeBase::OutlineColor, Written::WhenChangedOrRequested),
};

constexpr std::tuple kDistortionFields{
    Field("ProjectionFactor", &RenderingTypeBase::ProjectionFactor, Written::WhenChangedOrRequested),
    Field(ScaleType::KEY, &RenderingTypeBase::Scale, Written::WhenChangedOrRequested),
    Field(ProjectionType::KEY, &RenderingTypeBase::Projection, Written::WhenChangedOrRequested),
    Field(ShearType::KEY, &RenderingTypeBase::Shear, Written::WhenChangedOrRequested),
};

constexpr auto kFields = std::tuple_cat(kColorFields, kDistortionFields);

} // namespace

// Assigns the base part only; a derived block has to reset its own members.
void RenderingTypeBase::Reset()
{
    *this = RenderingTypeBase();
    // Must follow the assignment, which would otherwise overwrite the black.
    Color = OutlineColor = Proc::Color::Black();
}

// Nothing is deleted: the shape is hidden and marked unsaved. The tool stays as it is, whatever
// `clearTool` says.
void RenderingTypeBase::Remove(ShapeInfoBase& shape, bool /*clearTool*/)
{
    shape.Visible = false;
    shape.SetSaved(false);
}

bool RenderingTypeBase::IsEqualSize(const RenderingTypeBase& other) const
{
    return Equal(*this, other, kDistortionFields);
}

bool RenderingTypeBase::operator==(const RenderingTypeBase& other) const
{
    return Equal(*this, other, kFields);
}

void RenderingTypeBase::Serialize(const WriterPtr& node) const
{
    Save(node, *this, kFields);
}

void RenderingTypeBase::Deserialize(const ReaderPtr& node)
{
    Load(node, *this, kFields);
}

// For shapes whose current tool can be dropped together with them, if the caller asks for it.
void RenderingTypeBaseToolIdRemovable::Remove(ShapeInfoBase& shape, bool clearTool)
{
    RenderingTypeBase::Remove(shape, clearTool);
    if (clearTool)
        shape.SetCurrentTool(IToolsId::Value::NONE);
}

} // namespace Dravik::Lumetra
