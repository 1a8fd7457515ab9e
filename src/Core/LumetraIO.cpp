#include "Core/LumetraImpl.h"

#include "Core/Diagnostics.h"
#include "CoreUtil/SerializerHelper.h"
#include "Helpers/SavedResolution.h"

#include <Lumetra/IUndoManager.h>

#include <Dravik/Conf/Preset.h>
#include <Dravik/Core/Files.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

using Codec = Conf::IFormatCodecVideo;
using Tavrin::FormatHelper;

/// The others are work in progress, or have pixels of their own.
constexpr ShapeType kProjectShapes = ~(ShapeType::Pixmap | ShapeType::Foreground | ShapeType::Lasso);

Core::Property EncoderParameters(const SettingsSave& settings, double resolution)
{
    constexpr int kKeyFrameInterval = 25;
    const Ptr<Codec> codec = Codec::Create();
    codec->SetProperties(
        Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, settings.GetCodecID())->GetProperties());
    codec->SetCodecID(settings.GetCodecID());
    codec->SetValue(Codec::TAG_MAX_I_FRAME_INTERVAL, kKeyFrameInterval);
    codec->SetValue(Codec::TAG_MAX_B_FRAME_SEQUENCE, 0);
    codec->SetValue(Codec::TAG_GLOBAL_HEADER, false);
    codec->SetValue(Codec::TAG_MIN_LIMIT_WIDTH, 1);
    codec->SetValue(Codec::TAG_MIN_LIMIT_HEIGHT, 1);
    if (resolution > 0)
        codec->SetValue(Codec::TAG_DPI, std::to_string(Core::SaturateRound<std::int32_t>(resolution)));
    for (const auto& setting : settings.GetFormatSettings())
        setting->Apply(*codec);
    return codec->GetProperties();
}

/// What reaches a file that is saved with settings that carry no metadata: the step's resolution, unless the opened
/// file's metadata say that a copy states none, because the file stated none (the step's is only assumed) or one in a
/// unit that is no length. Without metadata the save cannot tell that itself.
PassThroughSettings WithoutOwnMetadata(PassThroughSettings passThrough, const Proc::IImageMetadata* opened)
{
    if (const Helpers::Density dpi = Helpers::ResolutionToSave(passThrough, opened); dpi.X <= 0 || dpi.Y <= 0)
        passThrough.SetResolution(PassThroughSettings::kUnsetResolution);
    return passThrough;
}

/// Throws IOExceptionSorvane, and leaves the old file.
void WriteFile(const ioPath& path, const IBlob& content)
{
    const auto failure = [&](LumetraError code, const Core::IOException& error) {
        return IOExceptionSorvane(code) << TagDescription(GetDescription(error)) << TagFilename(path.utf8string());
    };
    try {
        Core::ReplaceFile(path, content.GetBytes());
    } catch (const Core::ShortWriteException& error) {
        DRAVIK_THROW(failure(LumetraError::WriteIncomplete, error));
    } catch (const Core::IOException& error) {
        DRAVIK_THROW(failure(LumetraError::IoFailed, error));
    }
}

/// What a session save throws: the type that hosts catch for it, which says its code as the library's exceptions do.
class SessionSaveException : public virtual Core::IOException, public virtual LumetraException
{
public:
    SessionSaveException() { *this << TagLumetraErrorCode(LumetraError::StorageFailed); }
};

/// What an image saved from the opened file leaves out of it before anything is encoded: the pages after the first.
std::vector<std::string> PagesLeftOut(const MetadataSettings& opened)
{
    using Metadata = Proc::IImageMetadata;
    const Ptr<Metadata> metadata = opened.GetMetadata();
    const Core::Property note =
        metadata ? metadata->GetValue(Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO, Metadata::TAG_PAGES)
                 : Core::Property();
    const std::optional<std::uint64_t> pages =
        note.Count() == 0 ? std::nullopt : Core::ParseNumber<std::uint64_t>(note[Metadata::TEXT_VALUE].GetString());
    if (!pages || *pages < 2)
        return {};
    return {"Only the first of the " + std::to_string(*pages) + " pages of the opened file is saved: the other " +
            std::to_string(*pages - 1) + (*pages == 2 ? " is" : " are") + " left out"};
}

ioPath FirstFreeName(const ioPath& like, const std::string& extension)
{
    const std::string stem = (like.parent_path() / like.stem()).utf8string();
    ioPath candidate = stem + '.' + extension;
    for (std::uint64_t n = 1; candidate.exists(); ++n)
        candidate = (stem + '_').append(std::to_string(n)).append(1, '.').append(extension);
    return candidate;
}

} // namespace

bool LumetraImpl::IsFormatFlagSet() const
{
    return FormatHelper::GetFormatDescriptionForCodec(GetSettingsSave().GetCodecID(), false).Record.ReadOnly;
}

ILumetraIO::SaveStatus LumetraImpl::Save(const SettingsSave& settings)
{
    try {
        return SaveImpl(SettingsSave(settings)) ? SaveStatus::Saved : SaveStatus::Failed;
    } catch (...) {
        return ReportSaveFailure(std::current_exception());
    }
}

ILumetraIO::SaveStatus LumetraImpl::ReportSaveFailure(const std::exception_ptr& error)
{
    std::exception_ptr reported = error;
    SaveStatus status = SaveStatus::Failed;
    try {
        std::rethrow_exception(error);
    } catch (const IOExceptionSorvane&) {
        status = SaveStatus::FileError;
    } catch (const Core::IOException& failure) {
        reported = std::make_exception_ptr(IOExceptionSorvane() << TagDescription(GetDescription(failure)));
        status = SaveStatus::FileError;
    } catch (...) {
        // Reported as it is.
    }
    m_events->PublishError({reported, "SAVE", GetErrorParameters()});
    return status;
}

void LumetraImpl::ReportSaveWarning(const std::string& sentence, const std::string& fileName)
{
    Parameters parameters = GetErrorParameters();
    parameters[StatisticsVocabulary::KEY_FILE_NAME] = fileName;
    m_events->PublishError({std::make_exception_ptr(LumetraException() << TagDescription(sentence)),
                            ICoreEventHandler::SAVE_WARNING, parameters});
}

// `settings` must not be the object's own.
bool LumetraImpl::SaveImpl(const SettingsSave& settings)
{
    Lock lock = BeginChange();
    SettingsSave kept = settings;
    if (!settings.IsEncodeMode()) {
        // A project does not change where images are saved. Its dump holds these settings.
        kept.SetFileName(GetSettingsSave().GetFileName());
        kept.SetFileExt(GetSettingsSave().GetFileExt());
        kept.SetCodecID(GetSettingsSave().GetCodecID());
        m_document.SaveSettings = kept;
    }
    const std::uint64_t revision = m_undo->GetVideoRevision(kNoIndex);
    lock.unlock();
    VLOG(31) << CoreUtil::SerializerHelper::SerializeToString(settings);

    // The host has heard why there is no picture, but not yet that this save wrote nothing.
    const FramePtr picture = GetVideoFullTry({});
    if (!picture)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("There is no picture to save"));
    ICoreEventHandler::SavedEvent encoded;
    SaveToFile(encoded, picture, settings);
    if (!encoded.Blob) {
        // The host writes the bytes that it is sent.
        lock.lock();
        m_document.SaveSettings = kept;
        return false;
    }
    WriteFile(settings.GetFileName(), *encoded.Blob);

    lock.lock();
    // Only an image that was written is the last save: after a failure the settings stay those of the one before.
    m_document.SaveSettings = kept;
    ++m_resultCount;
    // Saved from a handler, the picture may have been overtaken by a running effect.
    if (settings.IsEncodeMode() && m_undo->GetVideoRevision(kNoIndex) == revision)
        m_undo->SetSaved(true);
    return true;
}

ICoreEventHandler::SavedEvent LumetraImpl::EncodeFrame(const FramePtr& frame, const SettingsSave& settings,
                                                       bool isPicture)
{
    Lock lock = LockHistory();
    const PassThroughSettings passThrough =
        settings.GetMetadataSettings().GetMetadata()
            ? GetSettings(kNoIndex).SettingsPassThrough()
            : WithoutOwnMetadata(GetSettings(kNoIndex).SettingsPassThrough(), m_document.Metadata.GetMetadata().get());
    std::vector<std::string> leftOut = isPicture ? PagesLeftOut(m_document.Metadata) : std::vector<std::string>();
    lock.unlock();
    if (!frame)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("There is no frame to save"));
    // The encoders state one density; where the two differ, the header helpers put both in afterwards.
    const Helpers::Density dpi =
        Helpers::ResolutionToSave(passThrough, settings.GetMetadataSettings().GetMetadata().get());
    return m_saver->SaveImage(frame, settings, passThrough, EncoderParameters(settings, std::max(dpi.X, dpi.Y)),
                              std::move(leftOut));
}

void LumetraImpl::SaveToFile(ICoreEventHandler::SavedEvent& result, const FramePtr& frame, const SettingsSave& settings)
{
    if (settings.IsEncodeMode()) {
        result = EncodeFrame(frame, settings, /*isPicture=*/true);
        return;
    }

    Lock lock = LockHistory();
    // The save thread adds the history to the dump, once its frames have somewhere to go. Settings that carry no
    // metadata, as a host makes them for a project, leave the photo's.
    const Ptr<ILumetraUndo> history = CreateProjectHistory();
    const MetadataSettings& metadata =
        settings.GetMetadataSettings().GetMetadata() ? settings.GetMetadataSettings() : m_document.Metadata;
    std::string reason;
    std::string dump = m_session.WriteSessionDump({.File = m_document.File,
                                                   .Codec = m_document.Codec,
                                                   .Metadata = metadata,
                                                   .SaveSettings = m_document.SaveSettings,
                                                   .UISettings = m_document.UISettings},
                                                  &reason);
    lock.unlock();
    if (dump.empty())
        DRAVIK_THROW(LumetraException(LumetraError::SaveFailed)
                     << TagDescription("Cannot describe the project: " + reason));
    result = m_saver->SaveProject(settings, std::move(dump), history);
}

Ptr<ILumetraUndo> LumetraImpl::CreateProjectHistory() const
{
    SettingsCore step;
    step.SettingsPassThrough() = GetSettings(kNoIndex).SettingsPassThrough();
    step.SettingsEffects().PackageSettings().SetPackageName(VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET);
    Ptr<ILumetraUndo> history = m_session.CreateHistory();
    std::vector<ShapeInfo> shapes = GetVisibleShapes(kProjectShapes);
    std::ranges::stable_sort(shapes, {}, [](const ShapeInfo& shape) { return shape->ZValue; });
    {
        // The shapes belong to the saved picture: one undo step, the first, which cannot be undone.
        const RAII::UndoTransactionGuard firstStep(history->GetUndoTransactionManager(), true);
        history->AddSettings(step, m_undo->GetVideo(kNoIndex), nullptr, {});
        history->SetSaved(true);
        for (const ShapeInfo& shape : shapes) {
            ShapeInfo clone(shape.GetImpl());
            clone->Index = InfoTypeBase::kNotInHistory;
            history->AddShape(clone, nullptr);
        }
    }
    history->GetUndoManager()->SetCurrentTool(GetCurrentTool());
    return history;
}

ILumetraIO::SaveStatus LumetraImpl::SaveCopy(ioPath& path)
{
    WaitForApply();
    SettingsSave settings = GetSettingsSave();
    settings.SetMetadataSettings(GetMetadataSettings());
    settings.SetWaitMode(true);
    if (IsFormatFlagSet()) {
        const bool opaque = GetAlphaHelperResult(nullptr).Min == 255;
        settings.SetCodecID(opaque ? Codec::CODEC_ID_MJPEG : Codec::CODEC_ID_PNG);
        settings.SetFileExt(FormatHelper::GetFormatDescriptionForCodec(settings.GetCodecID(), true).Record.Extension);
        if (opaque)
            settings.SetFormatSetting(Tavrin::JpegFormatSettings::Create());
    }
    // A file opened from a name without an extension gives none; the copy's name says its format all the same.
    if (settings.GetFileExt().empty())
        settings.SetFileExt(FormatHelper::GetFormatDescriptionForCodec(settings.GetCodecID(), false).Record.Extension);
    // Without a name there is nothing to be beside: the save refuses the empty name, rather than writing into the
    // working folder a file that is all extension.
    path = settings.GetFileName().empty() ? ioPath() : FirstFreeName(settings.GetFileName(), settings.GetFileExt());
    settings.SetFileName(path.utf8string());
    return Save(settings);
}

void LumetraImpl::SaveSession()
{
    const Lock lock = BeginChange();
    if (!m_session.IsEnabled())
        return;
    // The session on disk stays as it was, and so does the object: a later save may find room. Hosts already catch
    // this type for the dump's own write.
    const auto refuse = [&](const std::string& reason) {
        DRAVIK_THROW(SessionSaveException() << TagDescription("The session cannot be saved in " +
                                                              m_session.GetFolder().utf8string() + ": " + reason));
    };
    // Without its picture the object has no session to save, and returning would tell the host that it had saved one.
    if (m_fatal)
        refuse(ReasonOf(m_fatalError));
    // Somebody may have removed the folder; what the history holds in memory can still go into a new one.
    try {
        Core::CreateFolder(m_session.GetFolder());
    } catch (const Core::IOException& error) {
        refuse(GetDescription(error));
    }
    // Its ledger, and with it the hold, went with the folder; or another object has taken the session meanwhile.
    if (const std::string taken = m_session.HoldAgain(); !taken.empty())
        refuse(taken);
    std::string reason;
    const std::string dump = m_session.WriteSessionDump(m_document, &reason);
    if (dump.empty())
        refuse(reason);
    // Only the dump's write may fail here, on a full disk or a folder that has become read-only.
    try {
        m_session.WriteDump(dump);
    } catch (const Core::IOException& error) {
        refuse(GetDescription(error));
    }
    m_undo->ConfirmSessionSaved();
}

void LumetraImpl::FinishSessionRestore()
{
    m_restoring = false;
    if (const std::exception_ptr failure = m_session.TakeRestoreFailure())
        m_events->PublishError({failure, "RESTORE", GetErrorParameters()});
    m_session.LetKeptDumpGo();
    PublishFrame(ChangeCode::ResetToStep);
}

void LumetraImpl::SaveMask(const ioPath& path, const FramePtr& mask)
{
    try {
        const FramePtr frame = mask ? mask : GetMaskVideo(kNoIndex);
        if (!frame)
            DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("Nothing is selected"));
        SettingsSave settings;
        settings.SetCodecID(Codec::CODEC_ID_PGM);
        WriteFile(path, *EncodeFrame(frame, settings, /*isPicture=*/false).Blob);
    } catch (...) {
        ReportError("SAVE_MASK");
    }
}

Proc::FramePtr LumetraImpl::ReadMask(const ioPath& path)
{
    try {
        Ptr<const Codec> codec;
        return Proc::RunEffect(Proc::SettingsColorspaceConverter(PixFmt::Gray, true),
                               DecodeImage(nullptr, path, codec, nullptr));
    } catch (...) {
        ReportError("READ_MASK");
        return nullptr;
    }
}

void LumetraImpl::LoadMask(const ioPath& path)
{
    const FramePtr mask = ReadMask(path);
    if (!mask)
        return;

    const Lock lock = BeginChange();
    if (!mask->GetFrameInfo().HasSizeOf(GetVideoInfo(kNoIndex)))
        DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch) << TagFilename(path.utf8string()));
    const Proc::CropInfo selected = Proc::FindNonZeroRect(*mask);
    if (selected.IsEmpty())
        return;

    // Undo restores only the rectangle, so it covers the old selection too.
    MaskInfo info = GetMaskInfo(kNoIndex);
    info.Rect.Align(selected);
    const Ptr<ISettingsPainter> painter = SettingsPainter::Create();
    painter->SetCurrentTool(GetCurrentTool());
    info.InfoEx.Painter = painter;
    m_undo->AddMask(mask, info);
}

} // namespace Dravik::Lumetra
