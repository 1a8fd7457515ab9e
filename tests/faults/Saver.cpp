// The child process of the crash tests: edits the session in a folder and saves, while the test fails or kills it.
//
// Usage: saver FOLDER prepare|image|project|session|first_session
// It prints "saving", then one line: the save's status (for a session, a SessionOutcome), the names of the error
// events, the number of calls that changed files so far, and the save's time in microseconds.

#include "durability/Scenario.h"
#include "support/Editor.h"

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <dlfcn.h>
#include <glog/logging.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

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
    }
    return -1;
}

int Run(const ioPath& folder, const std::string& stage)
{
    EventLog log;
    const Ptr<ILumetra> editor = ILumetra::Create(SetupFor(folder));
    editor->GetIO().FinishSessionRestore();
    if (stage == kPrepare)
        return Prepare(*editor, folder);

    const auto* named = std::ranges::find(kTargets, stage, NameOf);
    if (named == std::end(kTargets))
        return 2;
    const Target target = *named;
    editor->RegisterCoreEventHandler(&log);
    editor->Undo();
    editor->ApplyEffect(Effect(Proc::SettingsEffectBlur()));

    std::cout << kSaving << std::endl;
    const auto start = std::chrono::steady_clock::now();
    int status = Save(*editor, target, folder);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    editor->UnregisterCoreEventHandler(&log);

    const std::vector<std::string> errors = log.Take().ErrorNames();
    if (SavesSession(target) && status == static_cast<int>(SessionOutcome::Saved) &&
        std::ranges::find(errors, "FATAL_ERROR") != errors.end())
        status = static_cast<int>(SessionOutcome::Fatal);
    std::cout << status << ' ' << WritesSoFar() << ' ' << micros;
    for (const std::string& name : errors)
        std::cout << ' ' << name;
    std::cout << std::endl;
    return 0;
}

} // namespace
} // namespace Dravik::Test::Crash

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "Usage: " << argv[0] << " FOLDER prepare|image|project|session|first_session\n";
        return 2;
    }
    ::alarm(Dravik::Test::Crash::kTimeLimitSeconds);
    FLAGS_minloglevel = google::GLOG_FATAL;
    FLAGS_logtostderr = true;
    google::InitGoogleLogging(argv[0]);
    return Dravik::Test::Crash::Run(argv[1], argv[2]);
}
