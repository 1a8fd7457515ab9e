#include <Lumetra/Effects/Blur.h>
#include <Lumetra/ILumetra.h>

using namespace Dravik;
using namespace Dravik::Lumetra;

// Saves a blurred copy of a photograph beside it.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const Ptr<ILumetra> editor = ILumetra::Create({.File = argv[1]});

    Proc::SettingsEffectBlur blur;
    blur.SetDevX(4);
    blur.SetDevY(4);
    editor->ApplyEffect(EffectsSettings(BlurSettings::Create(blur)));

    ioPath copy;
    return editor->GetIO().SaveCopy(copy) == ILumetraIO::SaveStatus::Saved ? 0 : 1;
}
