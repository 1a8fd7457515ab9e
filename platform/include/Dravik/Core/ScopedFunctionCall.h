#pragma once

#include <utility>

namespace Dravik::Core {

/// Calls a function when the scope ends, however it ends. That function must not throw.
template <class Exit>
class ScopedFunctionCall
{
public:
    explicit ScopedFunctionCall(Exit exit) : m_exit(std::move(exit)) {}

    template <class Entry>
    ScopedFunctionCall(const Entry& entry, Exit exit) : m_exit(std::move(exit))
    {
        entry();
    }

    ScopedFunctionCall(const ScopedFunctionCall&) = delete;
    ScopedFunctionCall& operator=(const ScopedFunctionCall&) = delete;

    ~ScopedFunctionCall() { m_exit(); }

private:
    Exit m_exit;
};

} // namespace Dravik::Core
