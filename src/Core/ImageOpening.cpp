// The opening of an image as a new session: decoding it, and making its picture fit for the history.
#include "Core/Session.h"

#include "Core/Diagnostics.h"
#include "Core/SessionDetail.h"
#include "Helpers/ImageChecks.h"
#include "Undo/LumetraUndo.h"

#include <Dravik/Core/Files.h>
#include <Dravik/Proc/Effect.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <cstdint>

namespace Dravik::Lumetra {
namespace detail {

Document DocumentFor(const ioPath& file)
{
    Document document;
    document.SaveSettings.SetFileName(file.utf8string());
    if (const ioPath extension = file.extension(); !extension.empty())
        document.SaveSettings.SetFileExt(extension.utf8string().substr(1));
    return document;
}

} // namespace detail

namespace {

using detail::DocumentFor;

/// Of a still picture, in microseconds.
constexpr std::int64_t kFrameDuration = 40000;

/// Makes a decoded picture fit for the history, and returns the settings of the step that will hold it.
SettingsCore PrepareImage(Proc::FramePtr& frame, Document& document, const ILumetra::Initializer& initializer)
{
    const Ptr<Proc::IImageMetadata> metadata = document.Metadata.GetMetadata();
    frame = ToHistoryFormat(std::move(frame));

    SettingsCore step;
    step.SettingsEffects().PackageSettings().SetPackageName(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET);
    VLOG(30) << "Trying to check resolution";
    Helpers::CheckResolution(step, initializer.File, document.Codec->GetCodecID(), metadata);
    VLOG(30) << "Trying to check aspect";
    Helpers::CheckAspect(frame, step, frame, metadata);
    VLOG(30) << "Trying to check compression";
    Helpers::CheckCompression(document.Metadata);
    VLOG(30) << "Trying to check image size";
    Helpers::CheckImageSize(frame, frame, initializer.Width, initializer.Height);
    return step;
}

} // namespace

Proc::FramePtr DecodeImage(const Proc::FramePtr& initial, const ioPath& path, Ptr<const Conf::IFormatCodecVideo>& codec,
                           const Ptr<Proc::IImageMetadata>& metadata)
{
    // Asking for the history's own order of channels spares a second pass over a freshly opened picture.
    Core::PerformanceTimer timer;
    const Tavrin::ImageLoader loader(timer, Proc::SettingsColorspaceConverter({PixFmt::Rgb, PixFmt::Bgra}, true));
    return loader.LoadFrame(initial, path, codec, metadata);
}

Proc::FramePtr ToHistoryFormat(Proc::FramePtr frame)
{
    const Proc::SettingsColorspaceConverter formats({PixFmt::Rgb, PixFmt::Bgra, PixFmt::Bgrx}, true);
    return Proc::RunEffect(formats, std::move(frame));
}

Document Session::OpenImage(const ILumetra::Initializer& initializer) const
{
    Document document = DocumentFor(initializer.File);
    document.File = initializer.File;
    VLOG(30) << "Trying to create image metadata";
    document.Metadata.CreateMetadata(initializer.File, nullptr);

    VLOG(30) << "Trying to decode image";
    Proc::FramePtr frame =
        DecodeImage(initializer.InitialFrame, initializer.File, document.Codec, document.Metadata.GetMetadata());
    frame->SetTimestamp(0);
    frame->SetDuration(kFrameDuration);
    document.Metadata.SetFormatCodecParameters(document.Codec);
    document.SaveSettings.SetCodecID(document.Codec->GetCodecID());

    VLOG(30) << "Trying to prepare image";
    const SettingsCore step = PrepareImage(frame, document, initializer);

    VLOG(30) << "Trying to create undo storage";
    const Ptr<LumetraUndo> history = CreateSessionHistory();
    // A dump that could not be used may yet name records; without one, none that the session has left is needed. One
    // that is kept aside lists its records elsewhere.
    if (!GetDumpPath().exists() || !m_keptDump.empty())
        history->TidyFolder();
    document.History = history;
    document.History->AddSettings(step, frame, nullptr, {});
    document.History->SetSaved(initializer.InitialSaveState != ILumetra::SaveState::Unsaved);
    return document;
}

} // namespace Dravik::Lumetra
