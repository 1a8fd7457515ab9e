// Reads the metadata of any file, which never fails, and passes what it read through its text form and back.

#include "Common.h"

#include <Dravik/Core/Streams.h>
#include <Dravik/Proc/ImageMetadata.h>

using namespace Dravik;

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    Fuzz::Silence((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Fuzz::WorkFolder() / "image";
    Fuzz::WriteFile(path, {data, size});

    const Ptr<Proc::IImageMetadata> metadata = Proc::ImageMetadata::Create(ioPath(path.string()), nullptr);
    std::string text;
    metadata->Write(Core::DataOutputString::Create(text));
    const Ptr<Proc::IImageMetadata> copy = Proc::ImageMetadata::Create();
    copy->Read(Core::DataInputString::Create(text));
    std::string again;
    copy->Write(Core::DataOutputString::Create(again));
    if (again != text)
        __builtin_trap();

    // The text form is also what a session stores, so it is read from the input as well.
    try {
        copy->Read(Core::DataInputString::Create({reinterpret_cast<const char*>(data), size}));
    } catch (const Exception&) {
        // Refused whole, as it should be.
    }
    return 0;
}
