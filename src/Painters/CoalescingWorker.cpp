/*
 * Runs posted jobs one at a time on a thread of its own. Post overwrites the pending slot, Serve
 * empties it and runs the job unlocked, and Wait watches the slot and the running flag; all share
 * one condition variable.
 */
#include "Painters/CoalescingWorker.h"

#include <Dravik/Core/Exception.h>

#include <glog/logging.h>

#include <utility>

namespace Dravik::Lumetra::Painters {

CoalescingWorker::~CoalescingWorker()
{
    if (!m_thread.joinable())
        return;
    VLOG(30) << "Stop thread";
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so Serve cannot miss it between testing its condition and going to
        // sleep.
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool CoalescingWorker::Post(std::function<void()> job)
{
    // Comes before the job is stored, so a failed thread start leaves nothing pending.
    if (!m_thread.joinable()) {
        VLOG(30) << "Start thread";
        m_thread = std::thread([this] { Serve(); });
    }
    const std::lock_guard lock(m_mutex);
    const bool wasIdle = IsIdle();
    m_pending = std::move(job);
    m_changed.notify_all();
    return wasIdle;
}

void CoalescingWorker::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return IsIdle(); });
}

void CoalescingWorker::Serve()
{
    VLOG(30) << "Thread started";
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_pending || m_closing; });
        // A pending job is taken even when closing.
        if (!m_pending)
            break;
        m_running = true;
        try {
            // Local to the try block, so whatever the job captured is released before Wait can
            // return.
            const std::function<void()> job = std::exchange(m_pending, nullptr);
            lock.unlock();
            job();
        } catch (const std::exception& error) {
            LOG(WARNING) << m_failureText << ": " << GetDescription(error);
        } catch (...) {
            LOG(WARNING) << m_failureText;
        }
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
    VLOG(30) << "Thread done";
}

} // namespace Dravik::Lumetra::Painters
