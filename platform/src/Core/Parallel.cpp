#include <Dravik/Core/Parallel.h>

#include <Dravik/Core/System.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Dravik::Core {
namespace {

/// One huge page of four-byte pixels: worth starting a thread for, and done within a millisecond or two.
constexpr std::uint64_t kBandCost = 1 << 19;

/// Hands out bands to whichever thread asks, until they run out or one of them fails.
class BandQueue
{
public:
    BandQueue(std::uint32_t rows, std::uint64_t rowCost)
        : m_rows(rows), m_bandRows(std::max<std::uint64_t>(kBandCost / std::max<std::uint64_t>(rowCost, 1), 1))
    {}

    std::uint64_t GetBandCount() const { return (m_rows + m_bandRows - 1) / m_bandRows; }

    void Drain(const BandFunction& work, const std::function<void(std::uint32_t)>& afterBand) noexcept
    {
        try {
            for (std::uint64_t begin = 0; (begin = m_next.fetch_add(m_bandRows)) < m_rows;) {
                const std::uint64_t end = std::min(begin + m_bandRows, m_rows);
                work(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
                const std::uint64_t done = m_done += end - begin;
                if (afterBand)
                    afterBand(static_cast<std::uint32_t>(done));
            }
        } catch (...) {
            m_next = m_rows;
            const std::lock_guard lock(m_errorMutex);
            if (!m_error)
                m_error = std::current_exception();
        }
    }

    /// After every thread has left Drain.
    void RethrowFailure() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    const std::uint64_t m_rows;
    const std::uint64_t m_bandRows;
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::uint64_t> m_done{0};
    std::mutex m_errorMutex;
    std::exception_ptr m_error;
};

} // namespace

// Threads are started for each call. That costs a fraction of one band, and leaves nothing running in the host.
void ForEachBand(std::uint32_t rows, std::uint64_t rowCost, const BandFunction& work,
                 const std::function<void(std::uint32_t)>& afterBand)
{
    BandQueue queue(rows, rowCost);
    std::vector<std::jthread> helpers;
    if (queue.GetBandCount() > 1) {
        const std::uint64_t threads = std::min<std::uint64_t>(queue.GetBandCount(), GetProcessorCount());
        try {
            while (helpers.size() + 1 < threads)
                helpers.emplace_back([&] { queue.Drain(work, {}); });
        } catch (const std::system_error&) {
            // The threads that there are do the work.
        }
    }
    queue.Drain(work, afterBand);
    helpers.clear();
    queue.RethrowFailure();
}

} // namespace Dravik::Core
