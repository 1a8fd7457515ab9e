#pragma once

#include <Dravik/Export.h>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <utility>

namespace Dravik {

/// The base of every object that crosses a library boundary. Hold such objects in a Ptr.
class DRAVIK_API IRefCountable
{
public:
    virtual ~IRefCountable() = default;

    /// Each returns the count after the call. The Release that reaches zero deletes the object.
    virtual std::uint32_t AddRef() const = 0;
    virtual std::uint32_t GetRefCount() const = 0;
    virtual std::uint32_t Release() const = 0;

protected:
    // Copyable but not movable: a virtual base may be assigned more than once in one assignment.
    IRefCountable() = default;
    IRefCountable(const IRefCountable&) = default;
    IRefCountable& operator=(const IRefCountable&) = default;
};

/// Implements IRefCountable for a class that derives from it. The count is atomic and starts at zero. It belongs to
/// the object and not to its value: a copy starts at zero, and assignment leaves it alone.
class DRAVIK_API RefCountImpl : public virtual IRefCountable
{
public:
    std::uint32_t AddRef() const override;
    std::uint32_t GetRefCount() const override;
    std::uint32_t Release() const override;

protected:
    RefCountImpl() = default;
    RefCountImpl(const RefCountImpl& other) : IRefCountable(other) {}
    RefCountImpl& operator=(const RefCountImpl&) { return *this; } // NOLINT(bugprone-unhandled-self-assignment)

    /// Called by the last Release. Deletes the object.
    virtual void Destroy() const;

private:
    mutable std::atomic<std::uint32_t> m_count{0};
};

inline void intrusive_ptr_add_ref(const IRefCountable* object)
{
    object->AddRef();
}

inline void intrusive_ptr_release(const IRefCountable* object)
{
    object->Release();
}

template <class T>
using Ptr = boost::intrusive_ptr<T>;

template <class T, class... Args>
Ptr<T> MakeRef(Args&&... args)
{
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

} // namespace Dravik
