// Opens any file as a project, which unpacks into an empty session folder.

#include "Session.h"

using namespace Dravik;

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    Fuzz::Silence((*argv)[0]);
    Fuzz::WriteSeed(Fuzz::GetTemplate().Project);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path folder = Fuzz::WorkFolder() / "project";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "input.lumetra";
    Fuzz::WriteFile(file, {data, size});
    Fuzz::Exercise(Fuzz::Setup(folder / "session", file));
    return 0;
}
