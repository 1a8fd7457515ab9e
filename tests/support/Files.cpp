/*
 * Gives tests temporary folders, small file and shell helpers, a cap on file size and a reading of
 * peak memory. TempDir and FileSizeLimit undo their effect on destruction, so they must outlive
 * the work that depends on them.
 */
#include "support/Files.h"

#include <Dravik/Core/Files.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Dravik::Test {
namespace {

/// Returns the previous limit.
std::uint64_t SetFileSizeLimit(std::uint64_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const std::uint64_t previous = std::exchange(limit.rlim_cur, bytes);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error that the code under test can handle. Only the soft limit is changed, so
    // it can be raised again without privileges.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    return previous;
}

} // namespace

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, hence the writable string, and creates the
    // folder under that unique name.
    std::string name = std::filesystem::temp_directory_path() / "lumetra-test-XXXXXX";
    if (!mkdtemp(name.data()))
        throw std::runtime_error("Cannot create " + name);
    m_path = name;
}

TempDir::~TempDir()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path.utf8string(), ignored);
}

std::vector<std::string> ListFolder(const ioPath& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.utf8string()))
        names.push_back(entry.path().filename());
    // Directory iteration has no specified order.
    std::ranges::sort(names);
    return names;
}

std::string ReadText(const ioPath& path)
{
    const Ptr<IBlob> blob = Core::ReadFile(path);
    return {blob->GetBytes().begin(), blob->GetBytes().end()};
}

void WriteText(const ioPath& path, const std::string& text)
{
    const auto output = Core::DataOutputFile::Create(path);
    output->Write(text.data(), text.size());
    output->Close();
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : m_previous(SetFileSizeLimit(bytes)) {}

FileSizeLimit::~FileSizeLimit()
{
    SetFileSizeLimit(m_previous);
}

std::uint64_t PeakMemorySinceLastAsked()
{
    std::uint64_t peak = 0;
    std::ifstream status("/proc/self/status");
    // The kernel gives this figure in kB: "VmHWM: 2048 kB" yields 2097152. Without such a line the
    // result is 0.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            peak = std::stoull(line.substr(std::string_view("VmHWM:").size())) * 1024;
    // Writing 5 resets the peak to the present resident size, so this must come after the reading.
    std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

std::string Shell(const ioPath& folder, const std::string& command)
{
    const std::string line = "cd '" + folder.utf8string() + "' && " + command + " 2>&1";
    std::string output;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "Cannot run " << command;
        return output;
    }
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose, so the command can't block on a full pipe; appending by size
    // keeps null bytes.
    for (std::size_t size = 0; (size = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), size);
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
    return output;
}

} // namespace Dravik::Test
