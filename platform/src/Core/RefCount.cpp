/*
 * Counts references in an atomic and deletes the object when the last one is released.
 */
#include <Dravik/Core/RefCount.h>

namespace Dravik {

std::uint32_t RefCountImpl::AddRef() const
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t RefCountImpl::GetRefCount() const
{
    return m_count.load(std::memory_order_acquire);
}

std::uint32_t RefCountImpl::Release() const
{
    // Release order publishes this thread's writes and acquire order shows the others' before the
    // delete.
    const std::uint32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        Destroy();
    return count;
}

void RefCountImpl::Destroy() const
{
    delete this;
}

} // namespace Dravik
