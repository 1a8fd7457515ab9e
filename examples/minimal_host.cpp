#include <Lumetra/Effects/Blur.h>
#include <Lumetra/ILumetra.h>

#include <glog/logging.h>

#include <iostream>
#include <stdexcept>
#include <string>

using namespace Dravik;
using namespace Dravik::Lumetra;

// What goes wrong in the library's own work reaches the host as an event.
struct Errors final : ICoreEventHandler
{
    void OnThrow(const ThrowEvent& event) override { First = First ? First : event.Error; }
    void OnSaved(const SavedEvent&) override {}

    [[noreturn]] void Throw(const std::string& otherwise) const
    {
        if (First)
            std::rethrow_exception(First);
        throw std::runtime_error(otherwise);
    }

    std::exception_ptr First;
};

// Saves a blurred copy of a photograph beside it.
int main(int argc, char** argv)
try {
    if (argc != 2)
        return 2;
    // The library logs through glog, which is the host's to set up. This one shows errors alone, on the terminal.
    FLAGS_logtostderr = true;
    FLAGS_minloglevel = google::GLOG_ERROR;
    google::InitGoogleLogging(argv[0]);

    Errors errors;
    const Ptr<ILumetra> editor = ILumetra::Create({.File = argv[1]}); // Throws for a file that it cannot open.
    editor->RegisterCoreEventHandler(&errors);

    Proc::SettingsEffectBlur blur;
    blur.SetDevX(4);
    blur.SetDevY(4);
    editor->ApplyEffect(EffectsSettings(BlurSettings::Create(blur))); // Waits, and adds a step if it succeeds.
    if (editor->GetCurrentIndex() == 0)
        errors.Throw("The blur was not applied");

    ioPath copy;
    if (editor->GetIO().SaveCopy(copy) != ILumetraIO::SaveStatus::Saved)
        errors.Throw("The copy was not saved");
    std::cout << copy.utf8string() << '\n';
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
