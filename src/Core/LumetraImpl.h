#pragma once

#include "Core/ApplyRunner.h"
#include "Core/HostEvents.h"
#include "Core/Painting.h"
#include "Core/Session.h"
#include "CoreUtil/DrawableItemHandler.h"
#include "CoreUtil/FrameConverter.h"
#include "CoreUtil/MaskContours.h"
#include "CoreUtil/PreviewCache.h"
#include "CoreUtil/SaveThreadManager.h"
#include "Helpers/ApplyEffectHelperFactory.h"
#include "Painters/ILumetraPainter.h"

#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetra.h>

#include <optional>

namespace Dravik::Lumetra {

/// The object behind ILumetra. Each section below is implemented in the file that it names.
///
/// The history's lock is this object's lock too. It is never held while an effect runs or a thread is waited for.
class LumetraImpl final : public ILumetra,
                          public RefCountImpl,
                          private ILumetraIO,
                          private ILumetraTracker,
                          private ILumetraBackground,
                          private IDebug,
                          private DrawableItemHandler,
                          private IPainterHost,
                          private CoreUtil::IContourSource
{
public:
    using FramePtr = Proc::FramePtr;
    using Frames = Helpers::Frames;
    using Lock = std::unique_lock<std::recursive_mutex>;

    // Lumetra.cpp: lifetime, events and the debug actions.
    explicit LumetraImpl(const Initializer& initializer);
    ~LumetraImpl() override;

    void SetColorspaceSettings(const Proc::SettingsColorspaceConverter& settings) override;
    void SetProgressController(const Ptr<Core::IProgressController>& controller) override;
    Tavrin::WriterPtr GetUISettings() override;
    ILumetraEventHandlerRegistrator& GetEventHandlerRegistrator() override { return *this; }
    ILumetraIO& GetIO() override { return *this; }
    const ILumetraIO& GetIO() const override { return *this; }
    ILumetraTracker& GetTracker() override { return *this; }
    ILumetraBackground& GetBackground() override { return *this; }
    IDebug& GetDebug() override { return *this; }

    void RegisterCoreEventHandler(ICoreEventHandler* handler) override;
    void UnregisterCoreEventHandler(ICoreEventHandler* handler) override;
    void RegisterDrawerEventHandler(IDrawerEventHandler* handler) override;
    void UnregisterDrawerEventHandler(IDrawerEventHandler* handler) override;

    void DebugResetMask(const std::string& text) override;
    void SetDebugValue(std::int32_t value, const std::string&) override { m_debugInfo.SetValue(value); }
    SettingsDebugInfo& GetSettingsDebugInfo() override { return m_debugInfo; }

    // LumetraHistory.cpp: what passes on to the history.
    const IToolsId& GetCurrentTool() const override;
    Value GetCurrentToolID() const override;
    void SetCurrentTool(Value tool) override;
    void SetCurrentTool(const IToolsId& other) override;
    bool GetPreserveToolIdOnUndo() const override;
    void SetPreserveToolIdOnUndo(bool preserve) override;

    bool CanUndo() const override;
    bool CanRedo() const override;
    void Undo() override;
    void Redo() override;
    void Reset(const ResetSettings& settings) override;
    IUndoTransactionManager& GetUndoTransactionManager() override;
    std::uint64_t GetDataSize() const override { return m_undo->GetDataSize(); }
    void AddSettings(const SettingsCore& settings, const FramePtr& frame, const FramePtr& mask,
                     const MaskInfo& maskInfo) override;
    void ReplaceCurrent(const SettingsCore& settings, const FramePtr& frame, const FramePtr& mask,
                        const MaskInfo& maskInfo) override;
    bool IsSaved() const override { return m_undo->IsSaved(); }
    void SetSaved(bool saved) override;
    bool IsModified() const override { return m_undo->IsModified(); }

    std::uint32_t GetCurrentIndex() const override { return m_undo->GetCurrentIndex(); }
    const SettingsCore& GetSettings(std::uint32_t step) const override { return m_undo->GetSettings(step); }
    std::uint32_t GetEffectiveIndex(std::uint32_t step) const override;
    Ptr<IEffectSettings> FindEffectSettings(const std::string& classId) const override;
    std::uint32_t GetPackageIndex(const std::string& name) const override { return m_undo->GetPackageIndex(name); }
    Conf::FrameInfo GetVideoInfo(std::uint32_t step) const override { return m_undo->GetVideoInfo(step); }

    void AddShape(const ShapeInfo& shape, const FramePtr& frame) override;
    void AddShapes(const std::vector<ShapeInfo>& shapes) override;
    void ChangeShape(const ShapeInfo& shape) override;
    bool RemoveShapes(ShapeType kinds) override;
    std::uint64_t GetShapeCount(ShapeType kinds) const override { return m_undo->GetShapeCount(kinds); }
    std::uint64_t GetVisibleShapeCount(ShapeType kinds) const override { return m_undo->GetVisibleShapeCount(kinds); }
    std::vector<ShapeInfo> GetShapes(ShapeType kinds) const override { return m_undo->GetShapes(kinds); }
    std::vector<ShapeInfo> GetVisibleShapes(ShapeType kinds) const override { return m_undo->GetVisibleShapes(kinds); }
    std::uint32_t GetShapeCurrentIndex(std::uint32_t shape) const override;
    const ShapeInfo& GetShapeInfo(std::uint32_t shape, std::uint32_t state) const override;
    FramePtr GetShapeVideo(std::uint32_t shape, std::uint32_t state) const override;
    std::uint32_t GetShapeFrameIndex(std::uint32_t shape, std::uint32_t state) const override;
    void SetDrawableFrameInfo(const Conf::FrameInfo& info) override { m_undo->SetDrawableFrameInfo(info); }
    const Conf::FrameInfo& GetDrawableFrameInfo() const override { return m_undo->GetDrawableFrameInfo(); }
    void RefreshShapeItems() override { m_undo->RefreshShapeItems(); }

    // LumetraSelection.cpp: masks and their outlines.
    std::uint32_t GetCurrentMaskIndex() const override { return m_undo->GetCurrentMaskIndex(); }
    FramePtr GetMaskVideo(std::uint32_t step) const override { return m_undo->GetMaskVideo(step); }
    const MaskInfo& GetMaskInfo(std::uint32_t step) const override { return m_undo->GetMaskInfo(step); }
    FramePtr CreateEmptyMask() const override;
    void AddMask(const FramePtr& mask, const MaskInfo& info) override;
    void ResetMask(std::uint32_t maskIndex) override;
    void ResizePaintedArea(int delta) override;
    bool HasMaskPixels(const std::vector<std::uint8_t>& values) const override;
    bool HasSelection(const std::vector<std::uint8_t>& values) const override;
    bool PaintLassoShapes(bool visibleOnly) const override;
    Ptr<IMaskContours> GetMaskContours(const std::vector<std::uint8_t>& values) override;
    Ptr<IMaskContours> GetRectangleContours(const Proc::CropInfo& rect) override;
    Ptr<IMaskContours> GetPolygonContours(const IMaskContours::Contour& polygon) override;
    FramePtr GetVideoCompose(const ComposeRequest& request) override;

    // LumetraApplyEffect.cpp
    using ILumetraDrawer::ApplyEffect;
    void ApplyEffect(const EffectsSettings& effects, const EffectOrder& order) override;
    void ApplyEffect(const SettingsCore& settings, const EffectOrder& order) override;
    ShapeFrames ApplyEffect(Frames& frames, SettingsCore& settings, ApplyEffectMode mode) override;
    const ApplyStatistics& GetApplyStatistics() const override { return m_applyStatistics; }

    // LumetraBackground.cpp: background removal and what follows it.
    void MergeForeground() override;
    FramePtr GetBackgroundVideo(const ioPath& file) override { return m_undo->GetBackgroundVideo(file); }

    // LumetraCopyPaste.cpp
    void CopyPaste(const Ptr<IEffectSettings>& settings) override;
    void Paste(const ShapeInfo& shape, const FramePtr& picture) override;
    void ApplyShapes(IShapeRenderer& renderer) override;

    // LumetraGetVideo.cpp
    void SetFullVideoProvider(IFullVideoProvider* provider) override { m_fullVideoProvider = provider; }
    FramePtr GetVideoOriginal() override;
    FramePtr GetVideoMasked() override;
    FramePtr GetVideo() override;
    FramePtr GetVideoPackageBase(const std::string& packageName) override;
    FramePtr GetVideoFull(const Proc::CropInfo& margins) override;
    FramePtr GetVideoWithAlpha() override;
    FramePtr GetPreview(const FramePtr& frame, const Proc::ResizerFrameSize& size) override;
    FramePtr GetPreviewWithSettings(const EffectsSettings& effects, const Proc::ResizerFrameSize& size,
                                    const PreviewOptions& options, std::uint32_t step) override;
    bool HasNoMaskOrBackground() const override;
    AlphaStatistics GetAlphaHelperResult(const FramePtr& frame) const override;
    Proc::Color GetPixelColor(std::uint32_t x, std::uint32_t y) const override;

    // Painting.cpp: the strokes, which the painting makes.
    void ResetBrush(const FramePtr& stamp) override { m_painting->ResetBrush(stamp); }
    void SetBrushSettings(const SettingsBrush& settings) override { m_painting->SetBrushSettings(settings); }
    Ptr<ILumetraBrush>& GetBrush() override { return m_painting->Brush(); }
    Ptr<SettingsBrush> GetBrushSettings() const override { return m_document.BrushSettings; }
    /// Ignored from a restore until the host has finished it.
    void SetPainterSettings(const Ptr<ISettingsPainter>& settings, FramePtr preparedMask) override
    {
        if (!m_restoring)
            m_painting->SetPainterSettings(settings, std::move(preparedMask));
    }
    Ptr<ISettingsPainter>& GetPainterSettings() override { return m_document.PainterSettings; }
    PaintPatch PaintStart(int x, int y) override { return m_painting->PaintStart(x, y, m_restoring); }
    PaintPatch Paint(int x, int y) override { return m_painting->Paint(x, y); }
    bool PaintStop(int x, int y, bool apply) override { return m_painting->PaintStop(x, y, apply); }
    void PaintCancel(bool silent) override { m_painting->PaintCancel(silent); }
    void SetPainterEffect(const EffectsSettings& effects, bool storeOnly) override
    {
        m_painting->SetPainterEffect(effects, storeOnly);
    }
    void InvertMask() override { m_painting->InvertMask(); }
    void ClearMask() override { m_painting->ClearMask(); }
    bool IsEffectPainter() const override { return m_painting->IsEffectPainter(); }

    // LumetraIO.cpp
    const ioPath& GetFilePath() const override { return m_document.File; }
    const Ptr<const Conf::IFormatCodecVideo>& GetFormatCodec() const override { return m_document.Codec; }
    MetadataSettings& GetMetadataSettings() override { return m_document.Metadata; }
    const MetadataSettings& GetMetadataSettings() const override { return m_document.Metadata; }
    SettingsSave& GetSettingsSave() override { return m_document.SaveSettings; }
    const SettingsSave& GetSettingsSave() const override { return m_document.SaveSettings; }
    bool IsFormatFlagSet() const override;
    SaveStatus Save(const SettingsSave& settings) override;
    SaveStatus SaveCopy(ioPath& path) override;
    void SaveToFile(ICoreEventHandler::SavedEvent& result, const FramePtr& frame,
                    const SettingsSave& settings) override;
    void SaveSession() override;
    void FinishSessionRestore() override;
    ioPath GetSessionFolder() const override { return m_session.GetFolder(); }
    const std::string& GetSessionName() const override { return m_session.GetName(); }
    void SaveMask(const ioPath& path, const FramePtr& mask) override;
    FramePtr ReadMask(const ioPath& path) override;
    void LoadMask(const ioPath& path) override;

    // LumetraTracker.cpp
    void TrackFileSaved(Parameters& parameters) const override;
    Parameters GetErrorParameters() const override;
    void SendStatistics(const std::string& name, const Parameters& parameters) override;
    std::string GetPresetParameters(const ShapeInfo& shape, Parameters& parameters) const override;

private:
    /// What the effects of one run produce besides the picture.
    struct ProcessEffectSettings
    {
        bool HistoryRoad = false; ///< The result is meant for the history, so selection and shapes follow it.
        std::uint32_t InputStep = kNoIndex;
        std::optional<Conf::FrameInfo> ShapeCanvas; ///< Set once an effect has changed the size.
        FramePtr Mask;
        MaskInfo::MaskInfoEx MaskMaker; ///< The painter and blender of the mask that the result carries.
        ShapeFrames Shapes;
    };

    // Lumetra.cpp
    void Destroy() const override;
    void Shutdown();
    Lock LockHistory() const { return Lock(m_undo->GetMutex()); }
    /// For calls that change the history: waits for a running effect, then locks. Not to be nested.
    Lock BeginChange();
    void WaitForApply() override;
    /// Publishes the exception that is being handled as an error event.
    void ReportError(const std::string& name);
    bool ReportFatalError();
    void PublishFrame(ChangeCode code, DrawerEvent origin = {});
    Core::Property GetStatistic() const;

    // LumetraHistory.cpp. The caller holds the lock, or is the worker of a run.
    void Travel(const char* reportName, const std::function<void()>& travel);
    ShapeInfo Stamp(const ShapeInfo& shape) const;
    /// Keeps the visible shapes over their pixels when the canvas becomes `region` of what it was.
    void CropShapes(const Conf::FrameInfo& before, const ROI& region);
    static ROI CenteredRegion(const Conf::FrameInfo& before, const Conf::FrameInfo& after);

    // LumetraSelection.cpp
    FramePtr ComposeRegion(const FramePtr& mask, const Proc::CropInfo& rect) override;
    FramePtr Compose(const ComposeRequest& request, bool needsAlpha);

    // LumetraApplyEffect.cpp. The functions that take frames return false when the rest of the list is not to run.
    /// Tells the host that a request came while a run was going, and was dropped.
    void ReportDroppedRequest(const EffectsSettings& effects);
    ApplyRunner::NotifyEvent ApplyWorker(const SettingsCore& request, const EffectOrder& order);
    bool RunEffects(const SettingsCore& request, const EffectOrder& order);
    void RecordStep(SettingsCore& step, FramePtr& frame, const ProcessEffectSettings& output, bool replace);
    bool ReuseStep(const SettingsCore& settings);
    bool DispatchEffects(const EffectList& effects, SettingsCore& step, Frames& frames, ProcessEffectSettings& output);
    bool DispatchEffect(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                        ProcessEffectSettings& output);
    bool ProcessEffect(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                       ProcessEffectSettings& output);
    void FindMaskToCarry(ProcessEffectSettings& output) const;

    // LumetraTile.cpp
    bool ProcessEffectTile(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                           ProcessEffectSettings& output);

    // LumetraBackground.cpp
    bool ProcessEffectRemoveBackground(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                                       ProcessEffectSettings& output);
    FramePtr CreateBackground(const BackgroundSettings& settings);
    void TakeRemovalInputs(Frames& frames) const;
    ShapeInfo TakeForegroundShape() const;
    void FitKeptForeground(const Conf::FrameInfo& background, ProcessEffectSettings& output) const;
    FramePtr ComposeForeground() const;

    // LumetraCopyPaste.cpp
    void PasteStep(const ShapeInfo& shape, const FramePtr& picture);
    void RenderShapes(IShapeRenderer& renderer);

    // LumetraGetVideo.cpp. These give unconverted frames.
    FramePtr GetCurrentVideo(bool withMask);
    FramePtr BlendSelection();
    FramePtr GetVideoFullTry(const Proc::CropInfo& margins);

    // What the painters ask of this object.
    void RunInBackground(std::function<void()> job) override { m_painting->RunInBackground(std::move(job)); }
    FramePtr ForDisplay(const FramePtr& frame) const override { return m_converter.Convert(frame); }

    // LumetraIO.cpp
    bool SaveImpl(const SettingsSave& settings);
    /// Of a save on any thread: the "SAVE" report, and the status that Save returns for it.
    SaveStatus ReportSaveFailure(const std::exception_ptr& error);
    /// The encoded image, in `SaveToFile`'s way. Of the picture, what it leaves out of the opened file is told too.
    ICoreEventHandler::SavedEvent EncodeFrame(const FramePtr& frame, const SettingsSave& settings, bool isPicture);
    /// Of a save on any thread that succeeds all the same: a "SAVE_WARNING" event that names the file.
    void ReportSaveWarning(const std::string& sentence, const std::string& fileName);
    Ptr<ILumetraUndo> CreateProjectHistory() const;

    // LumetraTracker.cpp
    ApplyStatistics SendApplyStatistics(const EffectsSettings& effects, bool applied);
    void ReportApplyError(const EffectsSettings& effects);

    Session m_session;
    bool m_restoring = false; ///< From an attempt at a restore until the host has finished it.
    Document m_document;
    const Ptr<ILumetraUndo>& m_undo = m_document.History;

    CoreUtil::FrameConverter m_converter;
    const Ptr<Blender::IBlendersFactory> m_blenders;
    const Helpers::ApplyEffectHelperFactory m_helpers{m_undo};
    CoreUtil::PreviewCache m_previews{m_undo};
    CoreUtil::MaskContoursCache m_contours{*this};
    const Ptr<ApplyRunner> m_runner = MakeRef<ApplyRunner>();
    std::optional<HostEvents> m_events; ///< Made after the caches have subscribed, so that they hear first.
    std::optional<CoreUtil::SaveThreadManager> m_saver;
    std::atomic<IFullVideoProvider*> m_fullVideoProvider{nullptr};
    SettingsDebugInfo m_debugInfo;

    // Under the history's lock.
    Ptr<Blender::IBlender> m_maskBlender;
    bool m_fatal = false;
    std::exception_ptr m_fatalError; ///< Why the current picture could not be produced.
    ApplyStatistics m_applyStatistics;
    std::uint64_t m_resultCount = 0; ///< Effects applied and files saved.
    std::uint64_t m_videoRequestCount = 0;

    /// Made after the events. Its painter lock comes before the history's lock.
    std::optional<Painting> m_painting;
};

} // namespace Dravik::Lumetra
