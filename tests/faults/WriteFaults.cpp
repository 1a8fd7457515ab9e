// Preloaded into a child process, this counts the calls that change files in one folder, and fails or kills the
// process at one of them. It is how the crash tests reach the writes of the library without any hook in it.
//
// Environment:
//   WRITE_FAULTS_FOLDER  the folder whose files count; without it nothing counts
//   WRITE_FAULTS_AT      the number, from 1, of the call to strike; 0 or none for none
//   WRITE_FAULTS_ACTION  "fail" makes that call fail as on a full or broken disk; "kill" sends SIGKILL before it
//
// The calls are those that the platform makes to write a file: open for writing, write, fsync, close and rename.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Config
{
    std::string Folder;
    int At = 0;
    bool Kill = false;
};

const Config& GetConfig()
{
    static const Config config = [] {
        Config read;
        if (const char* folder = std::getenv("WRITE_FAULTS_FOLDER"))
            read.Folder = folder;
        if (const char* at = std::getenv("WRITE_FAULTS_AT"))
            read.At = std::atoi(at);
        const char* action = std::getenv("WRITE_FAULTS_ACTION");
        read.Kill = action && std::string(action) == "kill";
        return read;
    }();
    return config;
}

std::atomic<int> g_count{0};

bool InFolder(const char* path)
{
    const std::string& folder = GetConfig().Folder;
    return !folder.empty() && path && std::string(path).starts_with(folder) &&
           (path[folder.size()] == '\0' || path[folder.size()] == '/');
}

bool FileInFolder(int descriptor)
{
    char path[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t size = ::readlink(link.c_str(), path, sizeof path - 1);
    return size > 0 && InFolder(path);
}

/// Counts one call that changes a file, and says whether it is to fail. Does not return if it is to be killed.
bool Strike()
{
    const Config& config = GetConfig();
    if (++g_count != config.At)
        return false;
    if (config.Kill)
        ::kill(::getpid(), SIGKILL);
    return true;
}

template <class Function>
Function* Next(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

int Refuse(int error)
{
    errno = error;
    return -1;
}

} // namespace

extern "C" {

/// How many calls have counted so far. The child reports it, so that the test knows when it has struck them all.
[[gnu::visibility("default")]] int WriteFaultsCount()
{
    return g_count;
}

[[gnu::visibility("default")]] int open(const char* path, int flags, ...)
{
    static auto* next = Next<int(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0 && InFolder(path) && Strike())
        return Refuse(ENOSPC);
    return next(path, flags, mode);
}

[[gnu::visibility("default")]] ssize_t write(int descriptor, const void* data, size_t size)
{
    static auto* next = Next<ssize_t(int, const void*, size_t)>("write");
    if (FileInFolder(descriptor) && Strike())
        return Refuse(ENOSPC);
    return next(descriptor, data, size);
}

[[gnu::visibility("default")]] int fsync(int descriptor)
{
    static auto* next = Next<int(int)>("fsync");
    if (FileInFolder(descriptor) && Strike())
        return Refuse(EIO);
    return next(descriptor);
}

/// A failed close has closed the descriptor all the same, as on Linux.
[[gnu::visibility("default")]] int close(int descriptor)
{
    static auto* next = Next<int(int)>("close");
    const bool counts = FileInFolder(descriptor) && (::fcntl(descriptor, F_GETFL) & (O_WRONLY | O_RDWR)) != 0;
    const bool strike = counts && Strike();
    const int result = next(descriptor);
    return strike ? Refuse(EIO) : result;
}

[[gnu::visibility("default")]] int rename(const char* from, const char* to)
{
    static auto* next = Next<int(const char*, const char*)>("rename");
    if (InFolder(to) && Strike())
        return Refuse(EIO);
    return next(from, to);
}

} // extern "C"
