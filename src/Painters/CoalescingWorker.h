#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Dravik::Lumetra::Painters {

/// A thread for previews, of which only the newest matters: a job replaces one that has not started yet, so a burst of
/// requests costs the run in progress and one more. The thread starts with the first job.
///
/// One thread posts and waits. It must not wait with the history's lock held, since jobs call the host's handlers.
class CoalescingWorker
{
public:
    /// A job that throws is logged with this text, and the worker carries on.
    explicit CoalescingWorker(const char* failureText) : m_failureText(failureText) {}

    CoalescingWorker(const CoalescingWorker&) = delete;
    CoalescingWorker& operator=(const CoalescingWorker&) = delete;

    /// Serves a waiting job first.
    ~CoalescingWorker();

    /// Returns whether the worker was idle. Throws std::system_error, and keeps nothing, if there is no thread to be
    /// had.
    bool Post(std::function<void()> job);

    /// Returns when no job is waiting or running. What jobs work on is then the caller's until the next Post.
    void Wait();

private:
    void Serve();
    bool IsIdle() const { return !m_pending && !m_running; }

    const char* m_failureText;
    std::mutex m_mutex; ///< Guards the job and the two flags. Never held while a job runs.
    std::condition_variable m_changed;
    std::function<void()> m_pending;
    bool m_running = false;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace Dravik::Lumetra::Painters
