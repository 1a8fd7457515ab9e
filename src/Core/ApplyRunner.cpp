/*
 * Runs each task on two threads: a worker does the work, and a supervisor waits for it, interrupts
 * it if a stop is ignored, and reports the outcome. One mutex and one condition variable connect
 * them with callers. A task stops counting as running before its report, but stays unreported
 * until the report and the host's notification are over.
 */
#include "Core/ApplyRunner.h"

#include "Core/Diagnostics.h"

#include <boost/thread/thread_only.hpp>

#include <chrono>

namespace Dravik::Lumetra {
namespace {

/// How long an effect may ignore a stop request before its thread is interrupted.
constexpr std::chrono::milliseconds kStopGrace{500};

/// The runner that the calling thread works for.
thread_local const ApplyRunner* t_runner = nullptr;

} // namespace

ApplyRunner::ApplyRunner() : m_host(Core::ProgressControllerStub::Create()) {}

ApplyRunner::~ApplyRunner()
{
    Close();
}

bool ApplyRunner::TryRun(Task task)
{
    std::list<std::thread> ended;
    {
        const std::lock_guard lock(m_mutex);
        if (m_running || m_closed)
            return false;
        // The mutex is held until the counters are set, so the new supervisor cannot clear
        // m_running too early. If the thread cannot be created, the flags are still unchanged.
        m_supervisors.emplace_back([this, task = std::move(task)] { Supervise(task); });
        // At zero, the older supervisors have nothing left to do but exit. A report that starts a
        // task finds at least 1 here, so a supervisor does not join itself.
        if (m_unreported == 0)
            ended.splice(ended.end(), m_supervisors, m_supervisors.begin(), std::prev(m_supervisors.end()));
        m_running = true;
        ++m_unreported;
    }
    for (std::thread& thread : ended)
        thread.join();
    return true;
}

void ApplyRunner::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_unreported == 0; });
}

void ApplyRunner::Close()
{
    std::list<std::thread> supervisors;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_stop = true;
        // The threads are joined outside the mutex, which they need to finish. With m_closed set,
        // no new one can join the list.
        supervisors.swap(m_supervisors);
    }
    m_changed.notify_all();
    for (std::thread& thread : supervisors)
        thread.join();
    SetHostController(nullptr);
}

bool ApplyRunner::IsOwnThread() const
{
    return t_runner == this;
}

void ApplyRunner::Supervise(const Task& task)
{
    t_runner = this;
    NotifyEvent outcome = NotifyEvent::Failed;
    RunLogged([&] { outcome = RunWorker(task); });
    {
        const std::lock_guard lock(m_mutex);
        m_running = false;
        // Clears a request that was meant for this task, but keeps it standing once the runner is
        // closed.
        m_stop = m_closed;
    }
    // Each call is contained separately, so a report that throws prevents neither the notification
    // nor the count below.
    RunLogged([&] { task.Report(outcome); });
    RunLogged([&] { GetHostController()->Notify(outcome); });

    const std::lock_guard lock(m_mutex);
    --m_unreported;
    m_changed.notify_all();
}

// The outcome is the worker's own, so a stop that comes too late to keep a step out of the history is not reported.
ApplyRunner::NotifyEvent ApplyRunner::RunWorker(const Task& task)
{
    NotifyEvent outcome = NotifyEvent::Failed;
    bool ended = false;
    const auto hasEnded = [&] { return ended; };

    boost::thread worker([&] {
        t_runner = this;
        RunLogged([&] { outcome = task.Work(); });
        const std::lock_guard lock(m_mutex);
        ended = true;
        m_changed.notify_all();
    });

    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return ended || m_stop; });
    const bool stopped = m_stop;
    // Returns at once if the worker has ended. After a stop it waits up to 500 ms: a worker that
    // ends after 200 is left alone, one still busy is interrupted, which takes effect at a Boost
    // interruption point.
    if (!m_changed.wait_for(lock, kStopGrace, hasEnded))
        worker.interrupt();
    lock.unlock();

    // The worker uses this function's locals by reference, so it must be gone before they are.
    worker.join();
    if (stopped)
        LOG(WARNING) << "Process stopped " << task.Describe();
    return outcome;
}

void ApplyRunner::OnNotify(bool stop)
{
    const std::lock_guard lock(m_mutex);
    if (stop && m_running) {
        m_stop = true;
        m_changed.notify_all();
    }
}

void ApplyRunner::SetHostController(const Ptr<Core::IProgressController>& controller)
{
    Ptr<Core::IProgressController> other = controller ? controller : Core::ProgressControllerStub::Create();
    {
        const std::lock_guard lock(m_mutex);
        m_host.swap(other);
    }
    // After the swap this is the former controller. Both calls are made without the mutex, which
    // OnNotify takes.
    other->UnregisterEventHandler(this);
    if (controller)
        controller->RegisterEventHandler(this);
}

Ptr<Core::IProgressController> ApplyRunner::GetHostController() const
{
    const std::lock_guard lock(m_mutex);
    return m_host;
}

void ApplyRunner::Notify(NotifyEvent event)
{
    // The end of one effect is not the end of the task.
    if (event == NotifyEvent::Stopped || event == NotifyEvent::Failed)
        GetHostController()->Notify(event);
}

void ApplyRunner::Start(std::int64_t total)
{
    GetHostController()->Start(total);
}

void ApplyRunner::SetProgress(std::int64_t position)
{
    GetHostController()->SetProgress(position);
}

void ApplyRunner::Step(std::int64_t increment)
{
    GetHostController()->Step(increment);
}

} // namespace Dravik::Lumetra
