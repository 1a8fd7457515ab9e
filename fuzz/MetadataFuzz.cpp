// Reads the metadata of any file, which never fails, passes what it read through its text form and back, and embeds it
// into freshly encoded images of each format that holds metadata, as saving does: those must open again.

#include "Common.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Core/Streams.h>
#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/EffectVideoIO.h>
#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <array>

using namespace Dravik;

namespace {

Ptr<IBlob> Encode(const char* extension)
{
    Proc::FramePtr frame = Proc::DataVideoFF::Create(PixFmt::Rgb, {24, 16}, Proc::Color::Gray(120));
    Proc::SettingsEffectVideoIO settings;
    settings.SetFileExt(extension);
    const auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputEffect(settings.GetClassId());
    effect->SetSettings(settings);
    effect->Process(frame);
    return dynamic_cast<const Proc::IEffectVideoIO&>(*effect).GetOutput();
}

const std::array<Ptr<IBlob>, 3>& Images()
{
    static const std::array<Ptr<IBlob>, 3> images{Encode("jpg"), Encode("png"), Encode("tif")};
    return images;
}

void MustOpen(const Ptr<IBlob>& image)
{
    const std::filesystem::path path = Fuzz::WorkFolder() / "embedded";
    Fuzz::WriteFile(path, image->GetBytes());
    Core::PerformanceTimer timer;
    Ptr<const Conf::IFormatCodecVideo> codec;
    Tavrin::ImageLoader(timer, {PixFmt::Rgb, false}).LoadFrame(nullptr, path.string(), codec, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    Fuzz::Silence((*argv)[0]);
    Images();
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

    for (const Ptr<IBlob>& image : Images())
        MustOpen(metadata->Embed(image, nullptr));

    // The text form is also what a session stores, so it is read from the input as well.
    try {
        copy->Read(Core::DataInputString::Create({reinterpret_cast<const char*>(data), size}));
    } catch (const Exception&) {
        // Refused whole, as it should be.
    }
    return 0;
}
