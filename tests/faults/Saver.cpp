// The child process of the crash tests: edits the session in a folder and saves, while the test fails or kills it.
//
// Usage: saver FOLDER STAGE [SESSION], where STAGE is one of
// prepare|image|project|session|first_session|open_project|open|hold|look|look-nobody|limited|fork-WAY|release-WAY|replace
// It prints "saving", then one line: the save's status (for a session or a project's opening, a SessionOutcome), the
// number of calls that changed files so far, the save's time in microseconds, and the names of the error events.
// "open", "hold", "look", "look-nobody", "limited", "fork-", "release-" and "replace" are described with their names in
// Scenario.h; WAY names a ChildMaker. SESSION names the session in the folder that the stage works on, the scenario's
// own by default.

#include "durability/Scenario.h"
#include "support/Children.h"
#include "support/Editor.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <dlfcn.h>
#include <glog/logging.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <iterator>

namespace Dravik::Test::Crash {
namespace {

using namespace Lumetra;

/// A hang is a failure too, which this turns into a signal that the test sees.
constexpr unsigned kTimeLimitSeconds = 120;

int WritesSoFar()
{
    using Counter = int();
    auto* count = reinterpret_cast<Counter*>(::dlsym(RTLD_DEFAULT, "WriteFaultsCount"));
    return count ? count() : -1;
}

EffectsSettings Effect(const Proc::Settings& parameters)
{
    Ptr<IEffectSettings> effect = IEffectSettings::CreateEffectSettings(parameters.GetClassId());
    effect->SetEffectSettings(parameters);
    return EffectsSettings(effect);
}

int Prepare(ILumetra& editor, const ioPath& folder)
{
    editor.ApplyEffect(Effect(Proc::SettingsEffectNegateVideo()));
    const bool saved = editor.GetIO().Save(SaveTo(ImagePath(folder))) == ILumetraIO::SaveStatus::Saved &&
                       editor.GetIO().Save(SaveTo(ProjectPath(folder))) == ILumetraIO::SaveStatus::Saved;
    editor.GetIO().SaveSession();
    return saved ? 0 : 1;
}

int Save(ILumetra& editor, Target target, const ioPath& folder)
{
    switch (target) {
    case Target::Image:
        return static_cast<int>(editor.GetIO().Save(SaveTo(ImagePath(folder))));
    case Target::Project:
        return static_cast<int>(editor.GetIO().Save(SaveTo(ProjectPath(folder))));
    case Target::Session:
    case Target::FirstSession:
        try {
            editor.GetIO().SaveSession();
        } catch (const Core::IOException&) {
            return static_cast<int>(SessionOutcome::Threw);
        }
        editor.Undo();
        return static_cast<int>(SessionOutcome::Saved);
    case Target::OpenProject:
        break; // There is nothing to save.
    }
    return -1;
}

void Report(int status, std::chrono::steady_clock::time_point start, const std::vector<std::string>& errors)
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << status << ' ' << WritesSoFar() << ' ' << micros;
    for (const std::string& name : errors)
        std::cout << ' ' << name;
    std::cout << std::endl;
}

/// Opens the project in place of the session, as a host does when the user opens a project file.
int OpenProject(const ioPath& folder)
{
    ILumetra::Initializer setup = SetupFor(folder);
    setup.File = ProjectPath(folder);
    setup.InitialFrame = nullptr;
    std::cout << kSaving << std::endl;
    const auto start = std::chrono::steady_clock::now();
    int status = static_cast<int>(SessionOutcome::Saved);
    try {
        ILumetra::Create(setup)->GetIO().FinishSessionRestore();
    } catch (const Tavrin::ImageLoaderException&) {
        status = static_cast<int>(SessionOutcome::Threw);
    }
    Report(status, start, {});
    return 0;
}

/// The files that the "RESTORE" events among `errors` name.
std::vector<std::string> ToldFiles(const std::vector<ICoreEventHandler::ThrowEvent>& errors)
{
    std::vector<std::string> files;
    for (const ICoreEventHandler::ThrowEvent& error : errors) {
        try {
            std::rethrow_exception(error.Error);
        } catch (const boost::exception& thrown) {
            if (const std::string* file = boost::get_error_info<TagFilename>(thrown); file && error.Name == "RESTORE")
                files.push_back(*file);
        } catch (...) {
        }
    }
    return files;
}

/// Creates the object as a host starts, restoring or keeping aside what it finds, and says whether it got the session.
/// Prints, as it hears of them, the files that "RESTORE" events name.
int Open(const ioPath& folder)
{
    std::cout << kSaving << std::endl;
    const auto start = std::chrono::steady_clock::now();
    int status = static_cast<int>(OpenOutcome::Opened);
    try {
        EventLog log;
        const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(folder));
        editor->RegisterCoreEventHandler(&log);
        editor->GetIO().FinishSessionRestore();
        editor->UnregisterCoreEventHandler(&log);
        for (const std::string& file : ToldFiles(log.Take().Errors))
            std::cout << kTold << ' ' << file << std::endl;
    } catch (const OpenExceptionSorvane&) {
        status = static_cast<int>(OpenOutcome::InUse);
    }
    Report(status, start, {});
    return 0;
}

/// Creates the object, as the user nobody with `asNobody`, tells what it got, and keeps it until its input ends, so
/// that the test can have two at once.
int Look(const ioPath& folder, bool asNobody)
{
    if (asNobody) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            return 3;
    }
    const auto start = std::chrono::steady_clock::now();
    int status = static_cast<int>(OpenOutcome::Opened);
    Ptr<ILumetra> editor;
    EventLog log;
    try {
        editor = ILumetra::Create(SetupFor(folder));
        editor->RegisterCoreEventHandler(&log);
        editor->GetIO().FinishSessionRestore();
        editor->UnregisterCoreEventHandler(&log);
    } catch (const OpenExceptionSorvane&) {
        status = static_cast<int>(OpenOutcome::InUse);
    }
    std::cout << kSaving << std::endl;
    const EventLog::Events told = log.Take();
    for (const std::string& file : ToldFiles(told.Errors))
        std::cout << kTold << ' ' << file << std::endl;
    if (editor)
        std::cout << kStep << ' ' << editor->GetCurrentIndex() << std::endl;
    Report(status, start, told.ErrorNames());
    WaitForEndOfInput(STDIN_FILENO);
    return 0;
}

/// Holds the session, as a host that is running does, and with a way to make a child hands a copy of itself to a child
/// that does not exec, as a crash reporter or a worker pool does; with `release` it then lets the session go.
int Hold(const ioPath& folder, const ChildMaker* maker = nullptr, bool release = false)
{
    Ptr<ILumetra> editor = ILumetra::Create(SetupFor(folder));
    editor->GetIO().FinishSessionRestore();
    editor->GetIO().SaveSession();
    int started[2] = {-1, -1};
    if (maker && ::pipe(started) != 0)
        return 1;
    const pid_t child = maker ? maker->Make() : 0;
    if (maker && child == 0) {
        // Its output would keep the test reading after this process has gone. What the library does in a child that
        // the C library's fork makes is done once fork has returned, which the pipe tells.
        ::close(STDOUT_FILENO);
        ::close(started[1]);
        WaitForEndOfInput(STDIN_FILENO);
        ::_exit(0);
    }
    if (maker) {
        ::close(started[1]);
        WaitForEndOfInput(started[0]);
    }
    if (release)
        editor = nullptr;
    std::cout << kSaving << std::endl;
    if (maker)
        std::cout << child << std::endl;
    WaitForEndOfInput(STDIN_FILENO);
    return 0;
}

/// Swaps undo frames out and saves the session under a file-size limit, with SIGXFSZ at its default as most hosts leave
/// it: the writes must fail, on the host's thread and on the library's, and not end the process. Reports whether the
/// save threw, and the error events.
int UnderFileSizeLimit(const ioPath& folder)
{
    constexpr rlim_t kLimit = 100000;
    std::signal(SIGXFSZ, SIG_DFL); // The test that spawned this one may ignore it, which an exec keeps.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);

    EventLog log;
    const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(folder));
    editor->GetIO().FinishSessionRestore();
    editor->RegisterCoreEventHandler(&log);
    std::cout << kSaving << std::endl;
    const auto start = std::chrono::steady_clock::now();
    // Ten of these fill the memory that the history keeps pictures in before it swaps them out, on its own thread.
    constexpr unsigned kSteps = 12;
    for (unsigned step = 1; step <= kSteps; ++step)
        editor->AddSettings(SettingsCore(EffectOf(Proc::SettingsEffectNegateVideo())),
                            Proc::DataVideoFF::Create(PixFmt::Bgra, {4096, 1600}, Proc::Color::FromRGBA(step)), nullptr,
                            {});
    std::vector<std::string> errors =
        log.TakeWhen([](const EventLog::Events& told) { return !told.Errors.empty(); }).ErrorNames();
    int status = static_cast<int>(SessionOutcome::Saved);
    try {
        editor->GetIO().SaveSession();
    } catch (const Core::IOException& error) {
        status = GetDescription(error).find("File too large") != std::string::npos
                     ? static_cast<int>(SessionOutcome::Threw)
                     : -1;
    }
    editor->UnregisterCoreEventHandler(&log);
    std::ranges::copy(log.Take().ErrorNames(), std::back_inserter(errors));
    Report(status, start, errors);
    return 0;
}

/// Puts another picture in place of the current one, which nothing brings back, and saves the session.
int Replace(const ioPath& folder, const std::string& sessionName)
{
    const ILumetra::Initializer setup = SetupFor(folder, sessionName);
    const Ptr<ILumetra> editor = ILumetra::Create(setup);
    editor->GetIO().FinishSessionRestore();
    const Conf::FrameInfo size = setup.InitialFrame->GetFrameInfo();
    editor->ReplaceCurrent(editor->GetSettings(kNoIndex), NoiseFrame(PixFmt::Rgb, size.Width, size.Height, 2), nullptr,
                           {});
    std::cout << kSaving << std::endl;
    const auto start = std::chrono::steady_clock::now();
    int status = static_cast<int>(SessionOutcome::Saved);
    try {
        editor->GetIO().SaveSession();
    } catch (const Core::IOException&) {
        status = static_cast<int>(SessionOutcome::Threw);
    }
    Report(status, start, {});
    return 0;
}

/// The way to make a child that the stage names after `prefix`, if it begins with it.
const ChildMaker* MakerIn(const std::string& stage, const std::string& prefix)
{
    if (!stage.starts_with(prefix))
        return nullptr;
    const auto* maker = std::ranges::find(kChildMakers, stage.substr(prefix.size()), &ChildMaker::Name);
    return maker == std::end(kChildMakers) ? nullptr : maker;
}

int Run(const ioPath& folder, const std::string& stage, const std::string& sessionName)
{
    if (stage == kReplace)
        return Replace(folder, sessionName);
    if (stage == kOpen)
        return Open(folder);
    if (stage == kHold)
        return Hold(folder);
    if (stage == kLook || stage == kLookAsNobody)
        return Look(folder, stage == kLookAsNobody);
    if (stage == kLimited)
        return UnderFileSizeLimit(folder);
    if (const ChildMaker* maker = MakerIn(stage, kForkHolder))
        return Hold(folder, maker);
    if (const ChildMaker* maker = MakerIn(stage, kForkReleaser))
        return Hold(folder, maker, true);

    const auto* named = std::ranges::find(kTargets, stage, NameOf);
    if (named != std::end(kTargets) && *named == Target::OpenProject)
        return OpenProject(folder);

    EventLog log;
    const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(folder, sessionName));
    editor->GetIO().FinishSessionRestore();
    if (stage == kPrepare)
        return Prepare(*editor, folder);
    if (named == std::end(kTargets))
        return 2;
    const Target target = *named;
    editor->RegisterCoreEventHandler(&log);
    editor->Undo();
    editor->ApplyEffect(Effect(Proc::SettingsEffectBlur()));

    std::cout << kSaving << std::endl;
    const auto start = std::chrono::steady_clock::now();
    int status = Save(*editor, target, folder);
    editor->UnregisterCoreEventHandler(&log);

    const std::vector<std::string> errors = log.Take().ErrorNames();
    if (ChangesSession(target) && status == static_cast<int>(SessionOutcome::Saved) &&
        std::ranges::find(errors, "FATAL_ERROR") != errors.end())
        status = static_cast<int>(SessionOutcome::Fatal);
    Report(status, start, errors);
    return 0;
}

} // namespace
} // namespace Dravik::Test::Crash

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::cerr << "Usage: " << argv[0]
                  << " FOLDER "
                     "prepare|image|project|session|first_session|open_project|open|hold|look|look-nobody|limited|fork-"
                     "WAY|release-WAY|replace [SESSION]\n";
        return 2;
    }
    ::alarm(Dravik::Test::Crash::kTimeLimitSeconds);
    FLAGS_minloglevel = google::GLOG_FATAL;
    FLAGS_logtostderr = true;
    google::InitGoogleLogging(argv[0]);
    return Dravik::Test::Crash::Run(argv[1], argv[2], argc == 4 ? argv[3] : Dravik::Test::Crash::kSessionName);
}
