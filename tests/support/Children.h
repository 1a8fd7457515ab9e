#pragma once

// The ways in which a process makes a child that goes on without exec: the C library's fork, which runs the fork
// handlers that libraries register, and three that run none of them, as a crash handler or a sandbox makes its child.

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace Dravik::Test {

struct ChildMaker
{
    const char* Name; ///< Also a word of a command line.
    pid_t (*Make)();  ///< As fork: 0 in the child, the child's process id in the parent, -1 on failure.
};

inline constexpr ChildMaker kChildMakers[] = {
    {"fork", [] { return ::fork(); }},
    {"_Fork", [] { return ::_Fork(); }},
    {"sys_fork", [] { return static_cast<pid_t>(::syscall(SYS_fork)); }},
    {"clone", [] { return static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr)); }},
};

/// Returns once every copy of the descriptor's pipe end for writing has been closed.
inline void WaitForEndOfInput(int descriptor)
{
    for (char c = 0; TEMP_FAILURE_RETRY(::read(descriptor, &c, 1)) > 0;) {
    }
}

} // namespace Dravik::Test
