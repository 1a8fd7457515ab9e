#pragma once

#include <Dravik/Core/Progress.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace Dravik::Lumetra {

/// Runs one piece of work at a time on a worker thread, watched by a supervisor thread that can interrupt it.
///
/// It is also the progress controller that effects are given. As such it passes their progress on to the host's
/// controller, and answers for the stop: a request counts only while work is running, and ends with that work.
class ApplyRunner final : public Core::IProgressController,
                          public RefCountImpl,
                          public Core::EventHandlerList<Core::IProgressObserver>,
                          private Core::IProgressObserver
{
public:
    struct Task
    {
        /// On the worker. Returns how it ended: Finished, Stopped or Failed.
        std::function<NotifyEvent()> Work;
        /// On the supervisor, for the log of a task that was asked to stop.
        std::function<std::string()> Describe;
        /// On the supervisor, when the worker is gone and the next task is already welcome.
        std::function<void(NotifyEvent)> Report;
    };

    ApplyRunner();
    ~ApplyRunner() override;

    /// Returns false, and drops the task, when another is running or the runner is closed.
    bool TryRun(Task task);
    /// Returns when every task has been reported. Not for the runner's own threads.
    void WaitUntilIdle();
    /// Stops the running task and joins all threads. From then on every effect is asked to stop.
    void Close();
    bool IsOwnThread() const;

    void SetHostController(const Ptr<Core::IProgressController>& controller);
    Ptr<Core::IProgressController> GetHostController() const;

    void Notify(NotifyEvent event) override;
    void Start(std::int64_t total) override;
    void SetProgress(std::int64_t position) override;
    void Step(std::int64_t increment) override;
    bool IsStopRequested() const override { return m_stop; }

private:
    void OnNotify(bool stop) override;
    void Supervise(const Task& task);
    NotifyEvent RunWorker(const Task& task);

    /// Guards everything below. Never held while a task or the host is called.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Ptr<Core::IProgressController> m_host; ///< Never null.
    /// There can be several: a report may start the next task.
    std::list<std::thread> m_supervisors;
    int m_unreported = 0;
    bool m_running = false;
    bool m_closed = false;
    std::atomic<bool> m_stop{false}; ///< Read without the mutex.
};

} // namespace Dravik::Lumetra
