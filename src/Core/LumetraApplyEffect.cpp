#include "Core/LumetraImpl.h"

#include "CoreUtil/EffectApplier.h"
#include "CoreUtil/SerializerHelper.h"
#include "Helpers/ApplyEffectHelper.h"
#include "Interfaces/EffectLists.h"

#include <Lumetra/Effects/Tile.h>
#include <Lumetra/Settings/HelperSettings.h>

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/Settings/Selection.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <boost/thread/exceptions.hpp>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

using ApplySettings = HelperSettings::ApplySettings;
using NotifyEvent = Core::IProgressController::NotifyEvent;

/// Tells the event that ends a run from the other frame events.
constexpr std::int32_t kResultEventSite = 224;

/// The transaction of a run. Geometry moves the shapes effect by effect, so a run that ends without a picture for the
/// history must take those moves back.
class RunTransaction
{
public:
    explicit RunTransaction(ILumetraUndo& history) : m_history(history)
    {
        m_history.GetUndoTransactionManager().BeginTransaction();
    }

    RunTransaction(const RunTransaction&) = delete;
    RunTransaction& operator=(const RunTransaction&) = delete;

    ~RunTransaction()
    {
        RunLogged([&] {
            IUndoTransactionManager& manager = m_history.GetUndoTransactionManager();
            m_keep ? manager.CommitTransaction() : manager.RollbackTransaction();
        });
    }

    void Keep() { m_keep = true; }

private:
    ILumetraUndo& m_history;
    bool m_keep = false;
};

EffectList InRunningOrder(EffectList effects, const ILumetraDrawer::EffectOrder& order)
{
    const auto hasKey = [&](const auto& effect) { return order.contains(effect->GetClassId()); };
    const auto key = [&](const auto& effect) { return std::tie(order.at(effect->GetClassId()), effect->GetClassId()); };
    if (std::ranges::all_of(effects, hasKey))
        std::ranges::stable_sort(effects, {}, key);
    return effects;
}

bool HasMode(const Ptr<IEffectSettings>& effect, ApplySettings mode)
{
    return effect->GetHelperSettings().HasApplyMode(mode);
}

/// All other effects leave their input alone, and so run straight on the history's frames.
bool DrawsInPlace(const IEffectSettings& effect)
{
    return effect.Holds(Proc::SettingsEffectDrawContours::CLASS_ID) ||
           effect.Holds(Proc::SettingsEffectFloodFill::CLASS_ID);
}

/// A frame for the history to keep. A view would pin the whole of a frame that the history thinks it has swapped out.
/// Taken by value, so that a caller who moves its reference in spares the copy.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
Proc::FramePtr WithOwnPixels(Proc::FramePtr frame)
{
    return frame->IsExclusive() && frame->GetPlane().IsContiguous() ? frame : frame->Copy(Proc::CopyMode::Deep);
}

/// Weakens a result by laying its input over it: 0 leaves the result, 255 the input.
Proc::FramePtr LayInputOver(Proc::FramePtr result, const Proc::FramePtr& input, std::int32_t blendSource)
{
    using Blender = Proc::SettingsEffectImageBlender;
    result = Proc::RunEffect(Proc::SettingsColorspaceConverter(input->GetPixelFormat(), true), std::move(result));
    const Blender blend(0, 0, std::clamp(blendSource, 0, 255), Blender::BlendAlphaMode::KeepFirst);
    return WithOwnPixels(Proc::RunEffect(blend, std::move(result), input));
}

Ptr<Proc::IOneInputEffectVideo> CreateDownloader()
{
    return Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputEffect(
        Proc::SettingsFrameDownloader::CLASS_ID);
}

ChangeCode ResultCode(NotifyEvent outcome)
{
    switch (outcome) {
    case NotifyEvent::Stopped:
        return ChangeCode::Stopped;
    case NotifyEvent::Failed:
        return ChangeCode::Failed;
    default:
        return ChangeCode::Applied;
    }
}

} // namespace

ILumetraDrawer::ShapeFrames ILumetraDrawer::ApplyEffect(std::vector<Proc::FramePtr>& frames,
                                                        const Ptr<const IEffectSettings>& effect, ApplyEffectMode mode)
{
    // A list made from a null effect would be empty and run nothing; it holds the null effect instead, so that it is
    // refused as any list that holds one.
    EffectsSettings effects(effect);
    if (!effect)
        effects.Effects().push_back(nullptr);
    return ApplyEffect(frames, effects, mode);
}

ILumetraDrawer::ShapeFrames ILumetraDrawer::ApplyEffect(std::vector<Proc::FramePtr>& frames,
                                                        const EffectsSettings& effects, ApplyEffectMode mode)
{
    SettingsCore settings;
    settings.SettingsEffects() = effects;
    return ApplyEffect(frames, settings, mode);
}

ILumetraDrawer::ShapeFrames LumetraImpl::ApplyEffect(Frames& frames, SettingsCore& settings, ApplyEffectMode mode)
{
    RefuseNullEffects(settings.SettingsEffects().Effects());
    ProcessEffectSettings output;
    try {
        DispatchEffects(settings.SettingsEffects().Effects(), settings, frames, output);
    } catch (...) {
        ReportApplyError(settings.SettingsEffects());
        throw;
    }
    if (!frames.empty() && mode == ApplyEffectMode::Converted)
        frames.front() = m_converter.Convert(frames.front());
    for (auto& [shape, frame] : output.Shapes)
        frame = m_converter.Convert(frame);
    return std::move(output.Shapes);
}

void LumetraImpl::ApplyEffect(const EffectsSettings& effects, const EffectOrder& order)
{
    SettingsCore settings;
    settings.SettingsEffects() = effects;
    ApplyEffect(settings, order);
}

void LumetraImpl::ApplyEffect(const SettingsCore& settings, const EffectOrder& order)
{
    m_undo->CheckMemory();

    Lock lock = LockHistory();
    const auto request = std::make_shared<SettingsCore>(PrepareFrameInfo(GetSettings(kNoIndex), settings));
    request->SettingsEffects().PackageSettings().SetCurrentTool(GetCurrentTool());
    const bool started = m_runner->TryRun({
        .Work = [this, request, order] { return ApplyWorker(*request, order); },
        .Describe = [request] { return CoreUtil::SerializerHelper::SerializeToString(*request); },
        .Report =
            [this](NotifyEvent outcome) {
                PublishFrame(ResultCode(outcome), {"LumetraApplyEffect.cpp", "", kResultEventSite});
            },
    });
    lock.unlock();

    if (!started)
        ReportDroppedRequest(request->SettingsEffects());
    else if (request->SettingsEffects().GetWaitApply())
        WaitForApply();
}

// The request is not queued: it was made for the picture that the host saw, which the running effect is changing.
void LumetraImpl::ReportDroppedRequest(const EffectsSettings& effects)
{
    try {
        DRAVIK_THROW(LumetraException(LumetraError::Busy)
                     << TagDescription("An effect is running: the request to apply another was dropped"));
    } catch (const LumetraException&) {
        ReportApplyError(effects);
    }
}

NotifyEvent LumetraImpl::ApplyWorker(const SettingsCore& request, const EffectOrder& order)
{
    const EffectsSettings& effects = request.SettingsEffects();
    bool applied = false;
    try {
        applied = RunEffects(request, order);
    } catch (const boost::thread_interrupted&) {
        // The supervisor's answer to an effect that ignored the stop.
    } catch (const Tavrin::ImageLoaderException&) {
        return NotifyEvent::Failed; // Reported where it happened, with the file's name.
    } catch (...) {
        ReportApplyError(effects);
        return NotifyEvent::Failed;
    }

    const ApplyStatistics statistics = SendApplyStatistics(effects, applied);
    const Lock lock = LockHistory();
    m_applyStatistics = effects.StatisticsSettings().NeedSendByCore() ? ApplyStatistics() : statistics;
    return applied ? NotifyEvent::Finished : NotifyEvent::Stopped;
}

// Returns false when the run was stopped.
bool LumetraImpl::RunEffects(const SettingsCore& request, const EffectOrder& order)
{
    SettingsCore step = request;
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    if (package.GetPackageIndex() == kNoIndex)
        package.SetPackageIndex(GetCurrentIndex());
    const EffectList effects = InRunningOrder(step.SettingsEffects().Effects(), order);

    RunTransaction transaction(*m_undo);
    const auto takesOneInput = [](const auto& effect) { return effect->GetInputType() == IEffectSettings::OneInput; };
    if (std::ranges::all_of(effects, takesOneInput) && ReuseStep(step)) {
        transaction.Keep();
        return true;
    }

    // The effects' own result is recorded at full strength, so that another strength needs only another blend.
    const std::int32_t blendSource = package.GetBlendSource();
    package.SetBlendSource(0);

    ProcessEffectSettings output{.HistoryRoad = true, .InputStep = package.GetPackageIndex()};
    FramePtr frame = m_undo->GetVideo(output.InputStep);
    for (const Ptr<IEffectSettings>& effect : effects) {
        Frames frames(1);
        frames.front() = frame ? std::move(frame) : m_undo->GetVideo(output.InputStep);
        if (!DispatchEffect(effect, step, frames, output))
            return !m_runner->IsStopRequested();
        frame = std::move(frames.front());
        if (frame && HasMode(effect, ApplySettings::OwnStep)) {
            RecordStep(step, frame, output, false);
            transaction.Keep();
        }
    }
    if (m_runner->IsStopRequested())
        return false;
    // A list of effects that all change nothing makes no step.
    if (!effects.empty() && std::ranges::all_of(effects, [](const auto& e) { return HasMode(e, ApplySettings::Skip); }))
        return true;

    const auto lastHasMode = [&](ApplySettings mode) { return !effects.empty() && HasMode(effects.back(), mode); };
    const bool replace =
        std::ranges::any_of(effects, [](const auto& e) { return e->GetHelperSettings().GetUndoSet(); });
    const bool isPicture = frame && !lastHasMode(ApplySettings::ResultIsMask);
    if (isPicture && (replace || !lastHasMode(ApplySettings::OwnStep)))
        RecordStep(step, frame, output, replace);
    else if (frame && !isPicture)
        m_undo->AddMaskVideo(frame);
    transaction.Keep();

    if (isPicture && blendSource != 0) {
        package.SetBlendSource(blendSource);
        ReuseStep(step);
    }
    for (const auto& [shape, pixels] : output.Shapes)
        AddShape(shape, pixels);

    const Lock lock = LockHistory();
    m_resultCount += frame ? 1 : 0;
    return true;
}

void LumetraImpl::RecordStep(SettingsCore& step, FramePtr& frame, const ProcessEffectSettings& output, bool replace)
{
    frame = WithOwnPixels(ToHistoryFormat(std::move(frame)));
    const FramePtr& mask = output.Mask;
    // The mask is described with what made it; the history works out its rectangle from the pixels.
    const MaskInfo maskInfo = mask ? MaskInfo({}, output.MaskMaker) : MaskInfo();

    const Lock lock = LockHistory();
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    if (replace) {
        package.SetPackageIndex(GetSettings(kNoIndex).SettingsEffects().PackageSettings().GetPackageIndex());
        package.SetEffectIndex(GetCurrentIndex());
        m_undo->ReplaceCurrent(step, frame, mask, maskInfo);
    } else {
        package.SetEffectIndex(GetCurrentIndex() + 1);
        m_undo->AddSettings(step, frame, mask, maskInfo);
    }
}

// Adds the step without running anything, if an earlier one had the same effects on the same input.
bool LumetraImpl::ReuseStep(const SettingsCore& settings)
{
    Lock lock = LockHistory();
    const std::uint32_t found = m_undo->FindSettings(settings.SettingsEffects());
    if (found == kNoIndex)
        return false;
    const EffectsSettingsPackage earlier = GetSettings(found).SettingsEffects().PackageSettings();
    const std::int32_t blendSource = settings.SettingsEffects().PackageSettings().GetBlendSource();

    FramePtr frame;
    if (earlier.GetBlendSource() == blendSource) {
        frame = m_undo->GetVideo(found)->Copy(Proc::CopyMode::View);
    } else if (earlier.GetPackageIndex() <= found && earlier.GetEffectIndex() <= found) {
        const FramePtr input = m_undo->GetVideo(earlier.GetPackageIndex());
        const FramePtr result = m_undo->GetVideo(earlier.GetEffectIndex());
        lock.unlock();
        frame = LayInputOver(result, input, blendSource);
    } else {
        return false;
    }

    SettingsCore step = settings;
    step.SettingsEffects().PackageSettings().SetEffectIndex(earlier.GetEffectIndex());
    m_undo->AddSettings(step, frame, nullptr, {});
    return true;
}

bool LumetraImpl::DispatchEffects(const EffectList& effects, SettingsCore& step, Frames& frames,
                                  ProcessEffectSettings& output)
{
    // Some effects leave no picture. One that follows starts from the input again.
    const FramePtr input = effects.size() > 1 && !frames.empty() ? frames.front() : nullptr;
    return std::ranges::all_of(effects, [&](const Ptr<IEffectSettings>& effect) {
        if (input && !frames.front())
            frames.front() = input;
        return DispatchEffect(effect, step, frames, output);
    });
}

bool LumetraImpl::DispatchEffect(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                                 ProcessEffectSettings& output)
{
    if (frames.empty() || !frames.front() || !effect)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("No effect, or no frame for it"));
    if (frames.size() < 2)
        frames.emplace_back();

    if (effect->GetClassId() == TileSettingsStub::CLASS_ID)
        return ProcessEffectTile(effect, step, frames, output);
    if (effect->GetClassId() == Proc::SettingsEffectRemoveBackground::CLASS_ID)
        return ProcessEffectRemoveBackground(effect, step, frames, output);
    return ProcessEffect(effect, step, frames, output);
}

bool LumetraImpl::ProcessEffect(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                                ProcessEffectSettings& output)
{
    const std::string classId = effect->GetClassId();
    const Conf::FrameInfo input = frames.front()->GetFrameInfo();
    const Ptr<Helpers::IApplyEffectHelper> helper = m_helpers.CreateApplyEffectHelper(classId);
    const auto run = [&](Frames& inputs) {
        if (DrawsInPlace(*effect))
            inputs.front() = WithOwnPixels(std::move(inputs.front()));
        try {
            CoreUtil::ApplyEffect(inputs, effect, step, helper, m_runner, CreateDownloader());
        } catch (const Exception& error) {
            helper->CheckException(error);
        } catch (const std::exception& error) {
            helper->CheckException(error);
        }
    };

    LOG(INFO) << classId << ": prepare";
    helper->PrepareEffect(frames, effect, step);
    if (HasMode(effect, ApplySettings::Skip)) {
        LOG(INFO) << classId << ": nothing to do";
        return true;
    }

    LOG(INFO) << classId << ": run";
    m_runner->GetHostController()->Notify(NotifyEvent::Started);
    run(frames);

    const bool processMask = HasMode(effect, ApplySettings::ProcessMask);
    if (output.HistoryRoad && frames.front() && effect->GetInputType() == IEffectSettings::OneInput &&
        (processMask || HasMode(effect, ApplySettings::KeepMask))) {
        FindMaskToCarry(output);
        Frames masks{output.Mask};
        if (masks.front() && processMask) {
            LOG(INFO) << classId << ": run mask";
            run(masks);
        }
        output.Mask = masks.front();
    }
    if (m_runner->IsStopRequested()) {
        LOG(INFO) << classId << ": cancelled";
        return false;
    }

    LOG(INFO) << classId << ": postprocess";
    helper->FinishFrames(frames.front());
    if (const FramePtr& result = frames.front(); result && output.HistoryRoad) {
        if (output.Mask && !output.Mask->GetFrameInfo().HasSizeOf(result->GetFrameInfo()))
            Helpers::ResizeFrameTo(output.Mask, result->GetFrameInfo());
        if (output.ShapeCanvas)
            helper->SetShapeCanvas(*output.ShapeCanvas);
        helper->ProcessShape(*this, result, effect);
        if (result->GetFrameInfo() != input)
            output.ShapeCanvas = result->GetFrameInfo();
    }
    LOG(INFO) << classId << ": done";
    return true;
}

/// The mask that an earlier effect of the run carries stays; otherwise it is the selection of the input, with the
/// painter and blender that made it.
void LumetraImpl::FindMaskToCarry(ProcessEffectSettings& output) const
{
    if (output.Mask)
        return;
    // A package that is applied anew may have changed the size last time, and then the current mask does not fit.
    const Lock lock = LockHistory();
    const std::uint32_t step =
        GetVideoInfo(kNoIndex).HasSizeOf(GetVideoInfo(output.InputStep)) ? kNoIndex : output.InputStep;
    output.Mask = GetMaskVideo(step);
    output.MaskMaker = output.Mask ? GetMaskInfo(step).InfoEx : MaskInfo::MaskInfoEx();
}

} // namespace Dravik::Lumetra
