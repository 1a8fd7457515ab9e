/*
 * Resets, compares, saves and loads the state that shapes share apart from position and
 * appearance.
 */
#include <Lumetra/Shapes/InfoTypeBase.h>

#include "CoreSettings/ShapeInfo/Fields.h"

namespace Dravik::Lumetra {

using namespace ShapeFields;

namespace {

// PresetID is written even at its default; the other keys appear only when changed.
constexpr std::tuple kFields{
    Field("Index", &InfoTypeBase::Index, Written::WhenChanged),
    Field("Visible", &InfoTypeBase::Visible, Written::WhenChanged),
    Field("Saved", &InfoTypeBase::Saved, Written::WhenChanged),
    Field("InfoTypeBaseToolName", &InfoTypeBase::CreatingTool, Written::WhenChanged),
    Field("ZValue", &InfoTypeBase::ZValue, Written::WhenChanged),
    Field("ChangeType", &InfoTypeBase::ChangeType, Written::WhenChanged),
    Field("PresetID", &InfoTypeBase::PresetID),
};

} // namespace

// ChangeType survives a reset.
void InfoTypeBase::Reset()
{
    InfoTypeBase defaults;
    defaults.ChangeType = ChangeType;
    *this = defaults;
}

// Index, Saved, CreatingTool and ChangeType are stored but do not count here, so shapes that
// differ only in these are equal.
bool InfoTypeBase::operator==(const InfoTypeBase& other) const
{
    return Visible == other.Visible && PresetID == other.PresetID && IsWithinShapeTolerance(ZValue, other.ZValue);
}

void InfoTypeBase::Serialize(const WriterPtr& node) const
{
    Save(node, *this, kFields);
}

void InfoTypeBase::Deserialize(const ReaderPtr& node)
{
    Load(node, *this, kFields);
}

} // namespace Dravik::Lumetra
