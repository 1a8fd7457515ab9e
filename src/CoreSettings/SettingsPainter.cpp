/*
 * Base painter settings that store a drawing tool name and a mode name, then let ToolsId add its
 * own data to the same node. Derived painters call these methods first and append their keys.
 */
#include <Lumetra/Settings/SettingsPainter.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kDrawingTool[] = "keySettingsPainterDrawingTool";
constexpr char kMode[] = "keySettingsCoreMode";

} // namespace

Ptr<ISettingsPainter> SettingsPainter::Create()
{
    return MakeRef<SettingsPainter>();
}

Ptr<ISettingsPainter> SettingsPainter::Clone() const
{
    return MakeRef<SettingsPainter>(*this);
}

const std::string& SettingsPainter::GetClassId() const
{
    static const std::string id = CLASS_ID;
    return id;
}

void SettingsPainter::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kDrawingTool, m_drawingToolName);
    writer->Set(kMode, m_modeName);
    ToolsId::Serialize(writer);
}

void SettingsPainter::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kDrawingTool, m_drawingToolName);
    // A record without a mode resets it to an empty name and does not keep the present one.
    m_modeName = reader->Get(kMode, "");
    ToolsId::Deserialize(reader);
}

} // namespace Dravik::Lumetra
