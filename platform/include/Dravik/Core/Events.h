#pragma once

#include <Dravik/Export.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Dravik::Core {

/// Where handlers of one kind subscribe. Handlers are not owned: keep one alive until it has been unregistered and any
/// delivery that began before that has ended.
template <class Handler>
class DRAVIK_API EventPublisher
{
public:
    /// A null handler, or one that is registered already, is ignored.
    virtual void RegisterEventHandler(Handler* handler) = 0;
    /// Never waits for a delivery in progress, which may still reach the handler.
    virtual void UnregisterEventHandler(Handler* handler) = 0;

    virtual ~EventPublisher() = default;
};

/// Runs a handler at once, on the publishing thread.
struct DRAVIK_API SyncExecutePolicy
{
    template <class Call>
    static void Execute(const Call& call)
    {
        call();
    }
};

/// Delivers events to handlers in the order of their registration, one event at a time. A handler may register,
/// unregister and publish; if it throws, the delivery ends and the publisher gets the exception.
template <class Handler, class Policy = SyncExecutePolicy>
class DRAVIK_API EventHandlerList : public virtual EventPublisher<Handler>
{
public:
    void RegisterEventHandler(Handler* handler) override
    {
        const std::lock_guard lock(m_listMutex);
        if (handler && std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
            m_handlers.push_back(handler);
    }

    void UnregisterEventHandler(Handler* handler) override
    {
        const std::lock_guard lock(m_listMutex);
        std::erase(m_handlers, handler);
    }

    template <class Method, class... Event>
    void Notify(Method method, const Event&... event) const
    {
        const std::vector<Handler*> handlers = Snapshot();
        const std::lock_guard lock(m_deliveryMutex);
        for (Handler* handler : handlers)
            Policy::Execute([&] { (handler->*method)(event...); });
    }

private:
    std::vector<Handler*> Snapshot() const
    {
        const std::lock_guard lock(m_listMutex);
        return m_handlers;
    }

    std::vector<Handler*> m_handlers;
    mutable std::mutex m_listMutex;               ///< Guards m_handlers; never held while a handler runs.
    mutable std::recursive_mutex m_deliveryMutex; ///< Held while handlers run.
};

} // namespace Dravik::Core
