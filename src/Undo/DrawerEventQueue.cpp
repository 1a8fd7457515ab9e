/*
 * Merges incoming events into one pending set and delivers that set in a fixed order. Each handler
 * changes the set under the mutex through `Record`, which hands it on at once unless deferring.
 * `HandOn` empties the set through `Take`, then notifies subscribers with the lock released.
 */
#include "Undo/DrawerEventQueue.h"

#include <algorithm>
#include <utility>

namespace Dravik::Lumetra {

template <class Change>
void DrawerEventQueue::Record(const Change& change)
{
    {
        const std::scoped_lock lock(m_mutex);
        change(m_recorded);
    }
    // Outside the lock's scope, because `Take` locks the same mutex, which is not recursive.
    if (!m_deferring)
        HandOn();
}

DrawerEventQueue::Recorded DrawerEventQueue::Take()
{
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_recorded, {});
}

void DrawerEventQueue::HandOn()
{
    const Recorded events = Take();
    // The qualified name matters: a plain virtual call would come back to the override below and
    // record the event again.
    if (events.Undo)
        DrawerEventForwarder::OnUndo(*events.Undo);
    if (events.ChangeToSave)
        DrawerEventForwarder::OnChangeToSave(*events.ChangeToSave);
    if (events.ToolIdChange)
        DrawerEventForwarder::OnToolIdChange(*events.ToolIdChange);
    for (const DrawerEventFrame& event : events.Frames)
        DrawerEventForwarder::OnFrame(event);
    for (const DrawerEventShapeItem& event : events.Shapes)
        DrawerEventForwarder::OnShapeItem(event);
}

void DrawerEventQueue::OnUndo(const DrawerEventUndo& event)
{
    // A later undo event replaces the one still pending.
    Record([&](Recorded& recorded) { recorded.Undo = event; });
}

void DrawerEventQueue::OnChangeToSave(const DrawerEventChangeToSave& event)
{
    Record([&](Recorded& recorded) { recorded.ChangeToSave = event; });
}

void DrawerEventQueue::OnToolIdChange(const DrawerEventToolIdChange& event)
{
    // The first participant to name a real tool decides.
    Record([&](Recorded& recorded) {
        if (!recorded.ToolIdChange || recorded.ToolIdChange->Tool == IToolsId::Value::NONE)
            recorded.ToolIdChange = event;
    });
}

void DrawerEventQueue::OnFrame(const DrawerEventFrame& event)
{
    Record([&](Recorded& recorded) {
        // The first event for a code stays: codes 3, 5, 3 are delivered as 3, 5.
        if (std::ranges::count(recorded.Frames, event.Code, &DrawerEventFrame::Code) == 0)
            recorded.Frames.push_back(event);
    });
}

void DrawerEventQueue::OnShapeItem(const DrawerEventShapeItem& event)
{
    Record([&](Recorded& recorded) { recorded.Shapes.push_back(event); });
}

} // namespace Dravik::Lumetra
