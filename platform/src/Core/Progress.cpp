/*
 * Keeps a position, a total and a stop flag for a running task, which polls the flag while
 * observers hear of a stop request. Start resets the position and total but leaves the flag set;
 * Notify clears it.
 */
#include <Dravik/Core/Progress.h>

#include <algorithm>

namespace Dravik::Core {

Ptr<ProgressController> ProgressController::Create()
{
    return MakeRef<ProgressController>();
}

void ProgressController::RequestStop()
{
    // Set before the observers are told, so that one that asks IsStopRequested already gets true.
    m_stop = true;
    EventHandlerList::Notify(&IProgressObserver::OnNotify, true);
}

double ProgressController::GetFraction() const
{
    const auto total = static_cast<double>(m_total);
    // A total of zero or less gives 0, which avoids the division, and a position of 150 in 100
    // gives 1.
    return total > 0 ? std::clamp(static_cast<double>(m_position) / total, 0.0, 1.0) : 0.0;
}

void ProgressController::Notify(NotifyEvent)
{
    m_stop = false;
}

void ProgressController::Start(std::int64_t total)
{
    m_position = 0;
    m_total = total;
}

void ProgressController::SetProgress(std::int64_t position)
{
    m_position = position;
}

void ProgressController::Step(std::int64_t increment)
{
    m_position += increment;
}

bool ProgressController::IsStopRequested() const
{
    return m_stop;
}

Ptr<IProgressController> ProgressControllerStub::Create()
{
    return ProgressController::Create();
}

} // namespace Dravik::Core
