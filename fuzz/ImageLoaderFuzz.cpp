// Decodes any file as an image: the only failure allowed is ImageLoaderException.

#include "Common.h"

#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Tavrin/ImageLoader.h>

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

    Core::PerformanceTimer timer;
    const Tavrin::ImageLoader loader(timer, {PixFmt::Rgb, false});
    Ptr<const Conf::IFormatCodecVideo> codec;
    try {
        const Proc::FramePtr frame =
            loader.LoadFrame(nullptr, ioPath(path.string()), codec, Proc::ImageMetadata::Create());
        if (!frame || !codec)
            __builtin_trap();
    } catch (const Tavrin::ImageLoaderException&) {
        // A file that is no image, or a damaged one, is refused.
    }
    return 0;
}
