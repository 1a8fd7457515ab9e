// Restores any text as the session dump, in a folder that holds the frames its history names.

#include "Session.h"

using namespace Dravik;

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    Fuzz::Silence((*argv)[0]);
    Fuzz::WriteSeed(Fuzz::GetTemplate().Dump);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path folder = Fuzz::WorkFolder() / "session";
    std::filesystem::remove_all(folder);
    std::filesystem::copy(Fuzz::GetTemplate().Folder, folder);
    Fuzz::WriteFile(folder / (std::string(Fuzz::kSessionName) + ".json"), {data, size});
    Fuzz::Exercise(Fuzz::Setup(folder, Fuzz::WorkFolder() / "photo.png"));
    return 0;
}
