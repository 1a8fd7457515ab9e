// The machine: memory and processors, pixel allocation, thread priority.

#include <Dravik/Core/System.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace Dravik::Core {

std::uint64_t GetAvailableMemory()
{
    // The kernel reports this figure in kibibytes, as in "MemAvailable:   2048 kB". strtoull skips
    // the blanks and stops at the unit, so that line gives 2048 * 1024 = 2097152 bytes.
    constexpr std::string_view kKey = "MemAvailable:";
    std::ifstream file("/proc/meminfo");
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(kKey))
            return std::strtoull(line.c_str() + kKey.size(), nullptr, 10) * 1024;
    }
    // Reached when the file cannot be read or has no such line. Free pages leave out the cache
    // that the kernel could reclaim, so this figure tends to be lower.
    return static_cast<std::uint64_t>(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
}

unsigned GetProcessorCount()
{
    cpu_set_t allowed;
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(CPU_COUNT(&allowed), 1) : 1;
}

std::shared_ptr<std::uint8_t> AllocatePixels(std::size_t size)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    constexpr std::size_t kCacheLine = 64;
    const bool huge = size >= kHugePage;
    void* memory = nullptr;
    // A size of zero is raised to one, because posix_memalign may otherwise give back a null
    // pointer.
    if (::posix_memalign(&memory, huge ? kHugePage : kCacheLine, std::max<std::size_t>(size, 1)) != 0)
        throw std::bad_alloc();
    if (huge)
        ::madvise(memory, size, MADV_HUGEPAGE);
    return {static_cast<std::uint8_t*>(memory), [](std::uint8_t* pixels) { std::free(pixels); }};
}

} // namespace Dravik::Core

bool Dravik::Tavrin::SetThreadLowPriority()
{
    constexpr int kNiceness = 5;
    // On Linux a niceness set by thread id applies to that thread alone, so the rest of the
    // process keeps its priority.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness) == 0;
}
