#include <Lumetra/Settings/MaskInfo.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kLeft[] = "Left";
constexpr char kRight[] = "Right";
constexpr char kTop[] = "Top";
constexpr char kBottom[] = "Bottom";
constexpr char kInfoEx[] = "InfoEx";
constexpr char kPainter[] = "Painter";
constexpr char kBlender[] = "Blender";

} // namespace

void MaskInfo::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kLeft, Rect.Left);
    writer->Set(kRight, Rect.Right);
    writer->Set(kTop, Rect.Top);
    writer->Set(kBottom, Rect.Bottom);
    writer->Set(kInfoEx, InfoEx);
}

void MaskInfo::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kLeft, Rect.Left);
    reader->Read(kRight, Rect.Right);
    reader->Read(kTop, Rect.Top);
    reader->Read(kBottom, Rect.Bottom);
    reader->Read(kInfoEx, InfoEx);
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
        const auto painter = ISettingsPainter::CreatePainterSettings(child->GetNodeClassId());
        painter->Deserialize(child);
        Painter = painter;
    }
    reader->Read(kBlender, Blender);
}

} // namespace Dravik::Lumetra
