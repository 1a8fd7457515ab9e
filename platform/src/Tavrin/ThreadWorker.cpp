/*
 * Runs the tasks of a derived worker one after another on a thread of its own. Start returns once
 * the thread is up, Run sleeps until there is a task or a stop, and Stop drops what is waiting and
 * joins. The task lock guards the running flag as well as the tasks.
 */
#include <Dravik/Tavrin/ThreadWorker.h>

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/System.h>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <future>

namespace Dravik::Tavrin {

namespace {
constexpr int kLifeCycleLogLevel = 30;
}

ThreadWorkerBase::ThreadWorkerBase(std::string name) : m_name(std::move(name))
{
    VLOG(kLifeCycleLogLevel) << m_name << " created";
}

// Stop must have joined a started thread before this, since destroying a joinable std::thread ends
// the program.
ThreadWorkerBase::~ThreadWorkerBase()
{
    VLOG(kLifeCycleLogLevel) << m_name << " dead";
}

void ThreadWorkerBase::Start(bool lowPriority)
{
    VLOG(kLifeCycleLogLevel) << m_name << " wait for thread start";
    std::promise<void> promise;
    const std::future<void> started = promise.get_future();
    m_thread = std::thread([this, lowPriority, promise = std::move(promise)]() mutable {
        if (lowPriority && !SetThreadLowPriority())
            LOG(WARNING) << m_name << " cannot set low priority";
        promise.set_value();
        Run();
    });
    started.wait();
    VLOG(kLifeCycleLogLevel) << m_name << " thread started";
}

void ThreadWorkerBase::Stop()
{
    VLOG(kLifeCycleLogLevel) << m_name << " wait for thread stop";
    {
        // Changing the flag under the lock that Run waits with keeps the wake-up from being lost
        // between its check and its sleep. The lock is released before the join, because Run needs
        // it to leave.
        const auto lock = LockTasks();
        m_running = false;
        ClearTask();
        Wake();
    }
    if (m_thread.joinable())
        m_thread.join();
    VLOG(kLifeCycleLogLevel) << m_name << " thread stopped";
}

void ThreadWorkerBase::Run()
{
    for (;;) {
        auto lock = LockTasks();
        m_wake.wait(lock, [this] { return !m_running || HasTask(); });
        // A stop takes precedence over a waiting task.
        if (!m_running)
            return;
        RunTask(std::move(lock));
    }
}

void ThreadWorkerBase::LogFailure()
{
    try {
        // Rethrows the exception being handled, so this may only be called from a catch block.
        throw;
    } catch (const Exception& e) {
        LOG(WARNING) << boost::diagnostic_information(e);
    } catch (const std::exception& e) {
        LOG(WARNING) << e.what();
    } catch (...) {
        LOG(WARNING) << "Unknown error";
    }
}

} // namespace Dravik::Tavrin
