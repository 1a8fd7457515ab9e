#pragma once

#include "Undo/DrawerEventForwarder.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace Dravik::Lumetra {

/// A forwarder that can hold events back, so that subscribers hear once of a change made in several moves. Temporary
/// and foreground frames always go straight through.
class DrawerEventQueue final : public DrawerEventForwarder
{
public:
    /// Ceasing to defer delivers nothing by itself: what is recorded leaves with the next event, or with `HandOn`.
    void SetDeferring(bool deferring) { m_deferring = deferring; }
    bool IsDeferring() const { return m_deferring; }

    void HandOn();
    void Discard() { Take(); }

    void OnUndo(const DrawerEventUndo& event) override;
    void OnFrame(const DrawerEventFrame& event) override;
    void OnChangeToSave(const DrawerEventChangeToSave& event) override;
    void OnToolIdChange(const DrawerEventToolIdChange& event) override;
    void OnShapeItem(const DrawerEventShapeItem& event) override;

private:
    /// In the order of delivery.
    struct Recorded
    {
        std::optional<DrawerEventUndo> Undo;
        std::optional<DrawerEventChangeToSave> ChangeToSave;
        std::optional<DrawerEventToolIdChange> ToolIdChange;
        std::vector<DrawerEventFrame> Frames;
        std::vector<DrawerEventShapeItem> Shapes;
    };

    template <class Change>
    void Record(const Change& change);
    Recorded Take();

    std::atomic<bool> m_deferring = false;
    std::mutex m_mutex; ///< Guards m_recorded. Never held while delivering, since a handler may raise more events.
    Recorded m_recorded;
};

} // namespace Dravik::Lumetra
