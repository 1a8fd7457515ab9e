#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/Export.h>
#include <Lumetra/Shapes/ShapeInfo.h>
#include <Lumetra/ToolsId.h>

#include <cstdint>
#include <string>
#include <utility>

namespace Dravik::Lumetra {

/// Why the picture or a shape has to be drawn again.
enum class ChangeCode : std::int32_t
{
    Applied = 0, ///< An effect run has finished, or a shape was added or changed.
    Stopped = 1, ///< An effect run was stopped.
    Failed = 2,  ///< An effect run has failed.
    Undone = 3,
    Redone = 4,
    StepAdded = 5,   ///< A step or a mask step was added, or the current step was replaced.
    ResetToStep = 6, ///< The history was reset to a given step, or a session was restored.
    ResetAll = 7,    ///< The history was reset to the opened image.
    MeasureText = 8, ///< A text shape has no measured size: the host should lay it out.
};

/// The part that all drawer events share: where the event was raised. It serves diagnostics only.
struct DrawerEvent
{
    std::string Source;
    std::string Function;
    std::int32_t Site = -1;
};

/// Hears of changes to the picture, the history, the tool and the shapes.
///
/// Handlers run on the thread that made the change, which may be one of the library's, with the history's lock held. A
/// handler may call back into the library, but must not wait for another thread that does.
///
/// The events of a transaction, an undo or a redo arrive together at its end, in the order undo, change-to-save, tool,
/// frames (one for each code), shapes. Temporary and foreground frames are never held back.
class LUMETRA_API IDrawerEventHandler
{
public:
    /// What can be undone or redone has changed.
    struct DrawerEventUndo : DrawerEvent
    {
        explicit DrawerEventUndo(DrawerEvent origin = {}) : DrawerEvent(std::move(origin)) {}
    };

    /// The picture or its mask has changed.
    struct DrawerEventFrame : DrawerEvent
    {
        explicit DrawerEventFrame(ChangeCode code, DrawerEvent origin = {}) : DrawerEvent(std::move(origin)), Code(code)
        {}

        ChangeCode Code;
    };

    /// The answer of `ISavable::IsSaved` may have changed.
    struct DrawerEventChangeToSave : DrawerEvent
    {
        explicit DrawerEventChangeToSave(DrawerEvent origin = {}) : DrawerEvent(std::move(origin)) {}
    };

    /// A picture to show while painting goes on. It is not in the history.
    struct DrawerEventFrameTemporary : DrawerEvent
    {
        explicit DrawerEventFrameTemporary(Proc::FramePtr frame, DrawerEvent origin = {})
            : DrawerEvent(std::move(origin)), Frame(std::move(frame))
        {}

        Proc::FramePtr Frame;
    };

    /// The foreground that background removal has cut out.
    struct DrawerEventForeground : DrawerEvent
    {
        explicit DrawerEventForeground(Proc::FramePtr frame, DrawerEvent origin = {})
            : DrawerEvent(std::move(origin)), Frame(std::move(frame))
        {}

        Proc::FramePtr Frame;
    };

    /// An undo or a redo has brought back the work of this tool.
    struct DrawerEventToolIdChange : DrawerEvent
    {
        explicit DrawerEventToolIdChange(IToolsId::Value tool, DrawerEvent origin = {})
            : DrawerEvent(std::move(origin)), Tool(tool)
        {}

        IToolsId::Value Tool;
    };

    /// A shape has appeared, changed or been hidden. The handle may share the history's own object: clone it to edit
    /// it.
    struct DrawerEventShapeItem : DrawerEvent
    {
        DrawerEventShapeItem(ShapeInfo shape, ChangeCode code, DrawerEvent origin = {})
            : DrawerEvent(std::move(origin)), Shape(std::move(shape)), Code(code)
        {}

        ShapeInfo Shape;
        ChangeCode Code;
    };

    virtual void OnUndo(const DrawerEventUndo& event) = 0;
    virtual void OnFrame(const DrawerEventFrame& event) = 0;
    virtual void OnChangeToSave(const DrawerEventChangeToSave& event) = 0;
    virtual void OnFrameTemporary(const DrawerEventFrameTemporary& event) = 0;
    virtual void OnForeground(const DrawerEventForeground& event) = 0;
    virtual void OnToolIdChange(const DrawerEventToolIdChange& event) = 0;
    virtual void OnShapeItem(const DrawerEventShapeItem& event) = 0;

protected:
    virtual ~IDrawerEventHandler() = default;
};

/// A handler that ignores every event. Derive from it and override the hooks of the events that you need.
class LUMETRA_API DrawerEventHandler : public virtual IDrawerEventHandler
{
public:
    void OnUndo(const DrawerEventUndo& event) override { HandleUndo(event); }
    void OnFrame(const DrawerEventFrame& event) override { HandleFrame(event); }
    void OnChangeToSave(const DrawerEventChangeToSave& event) override { HandleChangeToSave(event); }
    void OnFrameTemporary(const DrawerEventFrameTemporary& event) override { HandleFrameTemporary(event); }
    void OnForeground(const DrawerEventForeground& event) override { HandleForeground(event); }
    void OnToolIdChange(const DrawerEventToolIdChange& event) override { HandleToolIdChange(event); }
    void OnShapeItem(const DrawerEventShapeItem& event) override { HandleShapeItem(event); }

protected:
    virtual void HandleUndo(const DrawerEventUndo&) {}
    virtual void HandleFrame(const DrawerEventFrame&) {}
    virtual void HandleChangeToSave(const DrawerEventChangeToSave&) {}
    virtual void HandleFrameTemporary(const DrawerEventFrameTemporary&) {}
    virtual void HandleForeground(const DrawerEventForeground&) {}
    virtual void HandleToolIdChange(const DrawerEventToolIdChange&) {}
    virtual void HandleShapeItem(const DrawerEventShapeItem&) {}
};

} // namespace Dravik::Lumetra
