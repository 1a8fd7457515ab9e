#include <Lumetra/Settings/MaskInfo.h>

#include "CoreSettings/StoredFields.h"

namespace Dravik::Lumetra {
namespace {

constexpr char kLeft[] = "Left";
constexpr char kRight[] = "Right";
constexpr char kTop[] = "Top";
constexpr char kBottom[] = "Bottom";
constexpr char kInfoEx[] = "InfoEx";
constexpr char kPainter[] = "Painter";
constexpr char kBlender[] = "Blender";

template <class Info, class Visit>
void StoredFields(Info& info, const Visit& visit)
{
    visit(kLeft, info.Rect.Left);
    visit(kRight, info.Rect.Right);
    visit(kTop, info.Rect.Top);
    visit(kBottom, info.Rect.Bottom);
    visit(kInfoEx, info.InfoEx);
}

// A mask that no tool drew, such as one loaded from a file or handed over by the host, names the common base of the
// tool settings. That is no tool, so the factory does not make it, but the record must read back what it writes.
Ptr<ISettingsPainter> PainterSettingsFor(const std::string& classId)
{
    return classId == SettingsPainter::CLASS_ID ? SettingsPainter::Create()
                                                : ISettingsPainter::CreatePainterSettings(classId);
}

} // namespace

void MaskInfo::Serialize(const Tavrin::WriterPtr& writer) const
{
    StoredFields(*this, FieldWriter{writer});
}

void MaskInfo::Deserialize(const Tavrin::ReaderPtr& reader)
{
    StoredFields(*this, FieldReader{reader});
}

void MaskInfo::MaskInfoEx::Serialize(const Tavrin::WriterPtr& writer) const
{
    if (Painter)
        writer->Set(kPainter, *Painter);
    writer->Set(kBlender, Blender);
}

void MaskInfo::MaskInfoEx::Deserialize(const Tavrin::ReaderPtr& reader)
{
    if (const auto child = reader->GetChild(kPainter)) {
        const auto painter = PainterSettingsFor(child->GetNodeClassId());
        painter->Deserialize(child);
        Painter = painter;
    }
    reader->Read(kBlender, Blender);
}

} // namespace Dravik::Lumetra
