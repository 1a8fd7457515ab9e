/*
 * Relays drawer events: each override gives `Notify` the event it received and the matching member
 * of the handler interface, so subscribers get the same call. It stores and filters nothing. A
 * derived class can override a method to hold an event back, and deliver it later by calling this
 * class's version by its qualified name.
 */
#pragma once

#include <Dravik/Core/Events.h>
#include <Lumetra/IDrawerEventHandler.h>

namespace Dravik::Lumetra {

/// A handler that passes every event on, unchanged, to subscribers of its own.
class DrawerEventForwarder : public IDrawerEventHandler, public Core::EventHandlerList<IDrawerEventHandler>
{
public:
    void OnUndo(const DrawerEventUndo& event) override { Notify(&Handler::OnUndo, event); }
    void OnFrame(const DrawerEventFrame& event) override { Notify(&Handler::OnFrame, event); }
    void OnChangeToSave(const DrawerEventChangeToSave& event) override { Notify(&Handler::OnChangeToSave, event); }
    void OnFrameTemporary(const DrawerEventFrameTemporary& event) override
    {
        Notify(&Handler::OnFrameTemporary, event);
    }
    void OnForeground(const DrawerEventForeground& event) override { Notify(&Handler::OnForeground, event); }
    void OnToolIdChange(const DrawerEventToolIdChange& event) override { Notify(&Handler::OnToolIdChange, event); }
    void OnShapeItem(const DrawerEventShapeItem& event) override { Notify(&Handler::OnShapeItem, event); }

private:
    using Handler = IDrawerEventHandler;
};

} // namespace Dravik::Lumetra
