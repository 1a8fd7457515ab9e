#pragma once

#include "Core/Diagnostics.h"

#include <Lumetra/ICoreEventHandler.h>
#include <Lumetra/IDrawerEventHandler.h>
#include <Lumetra/ILumetraUndo.h>
#include <Lumetra/IStatisticsEventHandler.h>

#include <Dravik/Core/Events.h>
#include <Dravik/Core/ScopedFunctionCall.h>

#include <atomic>
#include <functional>
#include <thread>

namespace Dravik::Lumetra {

/// The one way to the host's handlers, of whatever kind. It relays the history's drawer events while it lives.
///
/// Every delivery takes the history's lock first. Handlers call back into the library, so if some ran under a list's
/// own mutex alone, two of them could take the two locks in opposite orders.
class HostEvents final : private IDrawerEventHandler
{
public:
    /// Where `containFailures` answers true, what a handler throws is logged instead of reaching the publisher.
    HostEvents(ILumetraUndo& history, std::function<bool()> containFailures)
        : m_history(history), m_containFailures(std::move(containFailures))
    {
        m_history.RegisterEventHandler(this);
    }

    HostEvents(const HostEvents&) = delete;
    HostEvents& operator=(const HostEvents&) = delete;
    ~HostEvents() override { m_history.UnregisterEventHandler(this); }

    Core::EventPublisher<ICoreEventHandler>& CoreHandlers() { return m_core; }
    Core::EventPublisher<IDrawerEventHandler>& DrawerHandlers() { return m_drawer; }
    Core::EventPublisher<IStatisticsEventHandler>& StatisticsHandlers() { return m_statistics; }

    void PublishError(const ICoreEventHandler::ThrowEvent& event)
    {
        Deliver(m_core, &ICoreEventHandler::OnThrow, event);
    }
    void PublishSaved(const ICoreEventHandler::SavedEvent& event)
    {
        Deliver(m_core, &ICoreEventHandler::OnSaved, event);
    }

    void PublishStatistics(const std::string& name, const IStatisticsEventHandler::Parameters& parameters, bool once)
    {
        Deliver(m_statistics,
                once ? &IStatisticsEventHandler::OnStatisticsOnce : &IStatisticsEventHandler::OnStatistics, name,
                parameters);
    }

    /// Whether the calling thread is inside a handler, and so holds the lock and must wait for no other thread.
    bool IsInHandler() const { return m_handlerThread == std::this_thread::get_id(); }

private:
    template <class List, class Method, class... Event>
    void Deliver(const List& list, Method method, const Event&... event)
    {
        const std::scoped_lock lock(m_history.GetMutex());
        const std::thread::id outer = m_handlerThread.exchange(std::this_thread::get_id());
        const Core::ScopedFunctionCall leave([&] { m_handlerThread = outer; });
        if (m_containFailures())
            RunLogged([&] { list.Notify(method, event...); });
        else
            list.Notify(method, event...);
    }

    template <class Event>
    void Relay(void (IDrawerEventHandler::*method)(const Event&), const Event& event)
    {
        Deliver(m_drawer, method, event);
    }

    using Handler = IDrawerEventHandler;
    void OnUndo(const DrawerEventUndo& event) override { Relay(&Handler::OnUndo, event); }
    void OnFrame(const DrawerEventFrame& event) override { Relay(&Handler::OnFrame, event); }
    void OnChangeToSave(const DrawerEventChangeToSave& event) override { Relay(&Handler::OnChangeToSave, event); }
    void OnFrameTemporary(const DrawerEventFrameTemporary& event) override { Relay(&Handler::OnFrameTemporary, event); }
    void OnForeground(const DrawerEventForeground& event) override { Relay(&Handler::OnForeground, event); }
    void OnToolIdChange(const DrawerEventToolIdChange& event) override { Relay(&Handler::OnToolIdChange, event); }
    void OnShapeItem(const DrawerEventShapeItem& event) override { Relay(&Handler::OnShapeItem, event); }

    ILumetraUndo& m_history;
    const std::function<bool()> m_containFailures;
    std::atomic<std::thread::id> m_handlerThread;
    Core::EventHandlerList<ICoreEventHandler> m_core;
    Core::EventHandlerList<IDrawerEventHandler> m_drawer;
    Core::EventHandlerList<IStatisticsEventHandler> m_statistics;
};

} // namespace Dravik::Lumetra
