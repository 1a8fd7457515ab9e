#include <Lumetra/ToolsId.h>

#include <algorithm>
#include <vector>

namespace Dravik::Lumetra {
namespace {

constexpr char kToolName[] = "ToolName";
constexpr char kPreserveToolId[] = "PreserveToolId";

struct Tool
{
    IToolsId::Value Id;
    std::string Name;
};

/// The catalogue's entry whose `field` is `wanted`, or else its first, which is NONE.
template <class Field>
const Tool& FindTool(Field Tool::*field, const Field& wanted)
{
#define LUMETRA_TOOL_ENTRY(name, value) {IToolsId::Value::name, SerializeNames::ToolsName::name},
    static const std::vector<Tool> tools{LUMETRA_TOOLS(LUMETRA_TOOL_ENTRY)};
#undef LUMETRA_TOOL_ENTRY
    const auto found = std::ranges::find(tools, wanted, field);
    return found != tools.end() ? *found : tools.front();
}

} // namespace

IToolsId::Value IToolsId::GetToolID(const std::string& name)
{
    return FindTool(&Tool::Name, name).Id;
}

const std::string& IToolsId::GetToolName(Value tool)
{
    return FindTool(&Tool::Id, tool).Name;
}

bool ToolsId::DefaultPreserveToolIdOnUndo(Value tool)
{
    return tool < Value::TILTSHIFT_BIGAIM || tool > Value::TILTSHIFT_CUSTOM;
}

void ToolsId::SetCurrentTool(Value tool)
{
    // Through the virtual overload, so that a subclass has one place in which to see every change.
    SetCurrentTool(ToolsId(tool));
}

void ToolsId::SetCurrentTool(const IToolsId& other)
{
    m_tool = other.GetCurrentToolID();
    m_preserveOnUndo = other.GetPreserveToolIdOnUndo();
}

void ToolsId::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kToolName, GetToolName(m_tool));
    if (!m_preserveOnUndo)
        writer->Set(kPreserveToolId, false);
}

void ToolsId::Deserialize(const Tavrin::ReaderPtr& reader)
{
    m_tool = GetToolID(reader->Get(kToolName, ""));
    reader->Read(kPreserveToolId, m_preserveOnUndo);
}

} // namespace Dravik::Lumetra
