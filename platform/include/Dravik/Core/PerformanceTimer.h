#pragma once

#include <chrono>
#include <cstdint>

namespace Dravik::Core {

/// A stopwatch that runs from its construction.
class PerformanceTimer
{
public:
    /// Microseconds.
    std::int64_t GetElapsed() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_start = Clock::now();
};

} // namespace Dravik::Core
