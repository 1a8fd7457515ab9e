#pragma once

// The saver child as the tests run it: with the fault injector preloaded, its output read line by line, and its input
// a pipe that the test holds open for as long as it wants the child to wait.

#include "durability/Scenario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

extern char** environ; // NOLINT: the C library's name

namespace Dravik::Test::Crash {

enum class Action
{
    None,
    Fail,
    Kill,
};

struct Outcome
{
    bool Killed = false;
    bool Reported = false;
    int Status = -1;
    int Writes = 0;
    std::int64_t Micros = 0;
    std::vector<std::string> Errors;
    std::vector<std::string> Told; ///< The files that "RESTORE" events named, as "open" prints them.
    int Step = -1;                 ///< As "look" prints it.
};

/// The environment of this process, with the fault injector preloaded and told what to do.
inline std::vector<std::string> ChildEnvironment(const ioPath& folder, Action action, int at)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    const auto prepend = [&](const std::string& name, const std::string& value, char separator) {
        std::string& old = variables[name];
        old = old.empty() ? value : value + separator + old;
    };
    prepend("LD_PRELOAD", WRITE_FAULTS_LIBRARY, ':');
    // The address sanitizer will not start unless it comes first. Second is as good: the injector hands calls on to it.
    prepend("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
    variables["WRITE_FAULTS_FOLDER"] = folder.utf8string();
    variables["WRITE_FAULTS_AT"] = std::to_string(action == Action::None ? 0 : at);
    variables["WRITE_FAULTS_ACTION"] = action == Action::Kill ? "kill" : "fail";

    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + '=' + value);
    return result;
}

/// A running child, whose output comes through a pipe, and whose input is a pipe that stays open until CloseInput.
class Child
{
public:
    /// The child works on the session of that name in the folder; the scenario's own when it is empty.
    Child(const ioPath& folder, const std::string& stage, Action action = Action::None, int at = 0,
          const std::string& sessionName = {})
    {
        int output[2];
        int input[2];
        if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        m_output = output[0];
        m_input = input[1];
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, input[0], STDIN_FILENO);

        std::vector<std::string> arguments = {SAVER_PROGRAM, folder.utf8string(), stage};
        if (!sessionName.empty())
            arguments.push_back(sessionName);
        std::vector<std::string> environment = ChildEnvironment(folder, action, at);
        const int failed = posix_spawn(&m_pid, SAVER_PROGRAM, &files, nullptr, Pointers(arguments).data(),
                                       Pointers(environment).data());
        posix_spawn_file_actions_destroy(&files);
        ::close(output[1]);
        ::close(input[0]);
        if (failed != 0)
            throw std::system_error(failed, std::generic_category(), "posix_spawn");
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_output);
        CloseInput();
    }

    /// Whether the child has come to its save.
    bool WaitUntilSaving()
    {
        for (std::string line; ReadLine(line);)
            if (line == kSaving)
                return true;
        return false;
    }

    /// The next line of the child's output; false at its end.
    bool ReadLine(std::string& line)
    {
        line.clear();
        for (char c = 0;;) {
            const ssize_t count = TEMP_FAILURE_RETRY(::read(m_output, &c, 1));
            if (count <= 0)
                return !line.empty();
            if (c == '\n')
                return true;
            line += c;
        }
    }

    /// Tells a child that waits for the end of its input, and the children that it has forked, to go on.
    void CloseInput()
    {
        if (m_input >= 0)
            ::close(std::exchange(m_input, -1));
    }

    /// Until the child is reaped, its process id cannot be taken by another.
    void Kill() const { ::kill(m_pid, SIGKILL); }

    Outcome Finish()
    {
        Outcome outcome;
        for (std::string line; ReadLine(line);) {
            if (line == kSaving)
                continue;
            if (line.starts_with(std::string(kTold) + ' ')) {
                outcome.Told.push_back(line.substr(std::string_view(kTold).size() + 1));
                continue;
            }
            if (line.starts_with(std::string(kStep) + ' ')) {
                outcome.Step = std::stoi(line.substr(std::string_view(kStep).size() + 1));
                continue;
            }
            std::istringstream report(line);
            report >> outcome.Status >> outcome.Writes >> outcome.Micros;
            outcome.Reported = !report.fail();
            for (std::string name; report >> name;)
                outcome.Errors.push_back(name);
        }
        int status = 0;
        ::waitpid(std::exchange(m_pid, 0), &status, 0);
        outcome.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(outcome.Killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "The child ended with status " << status;
        return outcome;
    }

private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = 0;
    int m_output = -1;
    int m_input = -1;
};

} // namespace Dravik::Test::Crash
