#pragma once

#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>

#include <cstdint>
#include <string>

/// The catalogue of editing tools, as X(name, value). A tool is saved under its name.
// clang-format off
#define LUMETRA_TOOLS(X) \
    X(NONE, -1) \
    X(ADJUST, 0) \
    X(AUTO_RESTORER, 1) \
    X(EFFECTS, 2) \
    X(ROTATE, 3) \
    X(CROP, 4) \
    X(COPYPASTE, 5) \
    X(RESIZE, 6) \
    X(OBJECT_ERASE, 7) \
    X(BACKGROUND_ERASE, 8) \
    X(TEXT, 9) \
    X(DENOISE, 10) \
    X(NOIR, 11) \
    X(SHAPE_ARROW, 12) \
    X(SHAPE_LINE, 13) \
    X(SHAPE_MARKER, 14) \
    X(SHAPE_FRAME, 15) \
    X(TILTSHIFT_BIGAIM, 16) \
    X(TILTSHIFT_SMALLAIM, 17) \
    X(TILTSHIFT_HORIZONTAL, 18) \
    X(TILTSHIFT_VERTICAL, 19) \
    X(TILTSHIFT_CUSTOM, 20) \
    X(SCIENCE, 21) \
    X(RETOUCH, 22) \
    X(BRUSH, 23) \
    X(BORDER, 24) \
    X(STUB, 25)
// clang-format on

namespace Dravik::Lumetra {

/// The key under which the history stores each of its items: an edit step, a mask or a shape's state.
namespace SerializeNames::Common {
inline constexpr char INFO[] = "Info";
}

/// Each tool's name as a constant: ToolsName::CROP is "CROP".
namespace SerializeNames::ToolsName {
#define LUMETRA_TOOL_NAME(name, value) inline constexpr char name[] = #name;
LUMETRA_TOOLS(LUMETRA_TOOL_NAME)
#undef LUMETRA_TOOL_NAME
} // namespace SerializeNames::ToolsName

/// The editing tool that made or owns something, and whether that tool stays current when the thing is undone.
class LUMETRA_API IToolsId
{
public:
    enum class Value : std::int32_t
    {
#define LUMETRA_TOOL_ENUMERATOR(name, value) name = (value),
        LUMETRA_TOOLS(LUMETRA_TOOL_ENUMERATOR)
#undef LUMETRA_TOOL_ENUMERATOR
    };

    /// The tool of exactly this name, or NONE.
    static Value GetToolID(const std::string& name);
    /// "NONE" for a value outside the catalogue.
    static const std::string& GetToolName(Value tool);

    virtual ~IToolsId() = default;

    virtual const IToolsId& GetCurrentTool() const = 0;
    virtual Value GetCurrentToolID() const = 0;
    /// Also returns the preserve-on-undo flag to the tool's default: set for all but the tilt-shift tools.
    virtual void SetCurrentTool(Value tool) = 0;
    /// Takes both the tool and the flag.
    virtual void SetCurrentTool(const IToolsId& other) = 0;
    virtual bool GetPreserveToolIdOnUndo() const = 0;
    virtual void SetPreserveToolIdOnUndo(bool preserve) = 0;
};

/// A tool identity as a value.
class LUMETRA_API ToolsId : public virtual IToolsId, public virtual Tavrin::ISerializable
{
public:
    ToolsId() = default;
    explicit ToolsId(Value tool) : ToolsId(tool, DefaultPreserveToolIdOnUndo(tool)) {}
    ToolsId(Value tool, bool preserveOnUndo) : m_tool(tool), m_preserveOnUndo(preserveOnUndo) {}

    const IToolsId& GetCurrentTool() const override { return *this; }
    Value GetCurrentToolID() const override { return m_tool; }
    void SetCurrentTool(Value tool) override;
    void SetCurrentTool(const IToolsId& other) override;
    bool GetPreserveToolIdOnUndo() const override { return m_preserveOnUndo; }
    void SetPreserveToolIdOnUndo(bool preserve) override { m_preserveOnUndo = preserve; }

protected:
    void Serialize(const Tavrin::WriterPtr& writer) const override;
    /// A node that names no known tool gives NONE.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    static bool DefaultPreserveToolIdOnUndo(Value tool);

    Value m_tool = Value::NONE;
    bool m_preserveOnUndo = true;
};

} // namespace Dravik::Lumetra
