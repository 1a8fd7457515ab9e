#pragma once

#include <Dravik/Export.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Dravik {
namespace Core {

/// The bytes that could be allocated now without swapping.
DRAVIK_API std::uint64_t GetAvailableMemory();

/// The processors that this process may run on; at least 1.
DRAVIK_API unsigned GetProcessorCount();

/// Uninitialised memory for pixels. Large blocks lie on huge pages, because taking the page faults of fresh memory
/// costs many times more than any simple pass over it. Throws std::bad_alloc.
DRAVIK_API std::shared_ptr<std::uint8_t> AllocatePixels(std::size_t size);

} // namespace Core

namespace Tavrin {

/// Lets the calling thread yield to the interactive ones. False when the system refuses.
DRAVIK_API bool SetThreadLowPriority();

} // namespace Tavrin
} // namespace Dravik
