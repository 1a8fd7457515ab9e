#pragma once

#include <Dravik/Core/Events.h>
#include <Dravik/Core/RefCount.h>

#include <atomic>
#include <cstdint>

namespace Dravik::Core {

/// Hears from a controller that the user wants the work to stop.
class DRAVIK_API IProgressObserver
{
public:
    virtual ~IProgressObserver() = default;
    virtual void OnNotify(bool stop) = 0;
};

/// Follows a piece of work and can stop it. The operations are called on the threads that do the work.
class DRAVIK_API IProgressController : public virtual IRefCountable, public virtual EventPublisher<IProgressObserver>
{
public:
    enum class NotifyEvent : std::int32_t
    {
        None = 0,
        Started = 1, ///< An effect is about to run.
        Finished = 2,
        Stopped = 3,
        Failed = 4,
    };

    virtual void Notify(NotifyEvent event) = 0;
    /// Sets the total, and the position to zero.
    virtual void Start(std::int64_t total) = 0;
    virtual void SetProgress(std::int64_t position) = 0;
    virtual void Step(std::int64_t increment) = 0;
    virtual bool IsStopRequested() const = 0;
};

/// A controller for hosts: poll it, or derive from it to hear of each change. Safe to use from any thread.
class DRAVIK_API ProgressController : public IProgressController,
                                      public RefCountImpl,
                                      public EventHandlerList<IProgressObserver>
{
public:
    static Ptr<ProgressController> Create();

    /// Asks the work in progress to stop. The request lasts until the next Notify, which ends or begins a run.
    void RequestStop();
    /// From 0 to 1.
    double GetFraction() const;

    void Notify(NotifyEvent event) override;
    void Start(std::int64_t total) override;
    void SetProgress(std::int64_t position) override;
    void Step(std::int64_t increment) override;
    bool IsStopRequested() const override;

private:
    std::atomic<std::int64_t> m_total{0};
    std::atomic<std::int64_t> m_position{0};
    std::atomic<bool> m_stop{false};
};

struct DRAVIK_API ProgressControllerStub
{
    /// A controller that nobody watches and that never asks for a stop.
    static Ptr<IProgressController> Create();
};

} // namespace Dravik::Core
