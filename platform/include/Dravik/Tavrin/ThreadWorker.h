#pragma once

#include <Dravik/Export.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace Dravik::Tavrin {

/// The part of ThreadWorker that does not depend on the type of its tasks.
class DRAVIK_API ThreadWorkerBase
{
public:
    /// `name` starts each of the worker's log lines.
    explicit ThreadWorkerBase(std::string name);
    /// The most derived class must have called Stop, because the thread uses its members.
    virtual ~ThreadWorkerBase();

    ThreadWorkerBase(const ThreadWorkerBase&) = delete;
    ThreadWorkerBase& operator=(const ThreadWorkerBase&) = delete;

    /// Returns once the thread runs. A worker is started only once.
    void Start(bool lowPriority);

    /// Lets a task in progress finish, drops those that wait, and joins the thread. Not for the thread itself to call.
    void Stop();

protected:
    /// These two are called with the task mutex held.
    virtual bool HasTask() const = 0;
    virtual void ClearTask() = 0;

    [[nodiscard]] std::unique_lock<std::mutex> LockTasks() const { return std::unique_lock(m_taskMutex); }
    void Wake() { m_wake.notify_all(); }

    /// Logs the exception that is being handled.
    static void LogFailure();

private:
    /// Takes a task, releases `lock`, and runs the task.
    virtual void RunTask(std::unique_lock<std::mutex> lock) = 0;

    void Run();

    const std::string m_name;
    mutable std::mutex m_taskMutex; ///< Guards m_running and the derived class's waiting tasks.
    std::condition_variable m_wake;
    bool m_running = true;
    std::thread m_thread;
};

/// A thread that turns tasks into results, one at a time. The derived class decides how waiting tasks are kept.
template <class Task, class Result>
class ThreadWorker : public ThreadWorkerBase
{
public:
    using ThreadWorkerBase::ThreadWorkerBase;

    void Push(std::unique_ptr<Task> task)
    {
        const auto lock = LockTasks();
        SetTask(std::move(task));
        Wake();
    }

protected:
    /// These two are called with the task mutex held.
    virtual void SetTask(std::unique_ptr<Task> task) = 0;
    virtual std::unique_ptr<Task> TakeTask() = 0;

    /// These three run on the worker's thread, with no lock held. A task that Process fails gets OnException in place
    /// of OnResult. Whatever the three throw is logged, and the worker goes on.
    virtual Result Process(const Task& task) = 0;
    virtual void OnResult(const Result& result) = 0;
    virtual void OnException(const Task&, const std::exception_ptr&) {}

private:
    void RunTask(std::unique_lock<std::mutex> lock) final
    {
        const std::unique_ptr<Task> task = TakeTask();
        lock.unlock();
        std::optional<Result> result;
        try {
            result.emplace(Process(*task));
        } catch (...) {
            LogFailure();
            Report([&, error = std::current_exception()] { OnException(*task, error); });
            return;
        }
        Report([&] { OnResult(*result); });
    }

    template <class Call>
    static void Report(const Call& call)
    {
        try {
            call();
        } catch (...) {
            LogFailure();
        }
    }
};

} // namespace Dravik::Tavrin
