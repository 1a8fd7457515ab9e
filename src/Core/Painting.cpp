#include "Core/Painting.h"

#include "CoreUtil/LumetraBrush.h"
#include "Helpers/StatisticsHelper.h"
#include "Interfaces/EffectLists.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Proc/Settings/Selection.h>

namespace Dravik::Lumetra {
namespace {

using PaintPatch = ILumetraDrawerPainter::PaintPatch;
using Temporary = IDrawerEventHandler::DrawerEventFrameTemporary;
using Foreground = IDrawerEventHandler::DrawerEventForeground;
using Parameters = ILumetraTracker::Parameters;

bool IsPoint(int x, int y)
{
    return x != ILumetraDrawerPainter::MAX_POS || y != ILumetraDrawerPainter::MAX_POS;
}

DrawerEvent Origin(std::int32_t line)
{
    return {"Painting.cpp", "", line};
}

// The names of the error events, after the call that failed. The tool's statistics go into their parameters.
constexpr char kPaintStartError[] = "PAINT_START";
constexpr char kPaintStopError[] = "PAINT_STOP";
constexpr char kSetPainterEffectError[] = "SET_PAINTER_EFFECT";

StatisticSettings StatisticsOf(const Ptr<ISettingsPainter>& settings)
{
    return settings ? settings->GetStatisticSettings() : StatisticSettings();
}

} // namespace

Painting::Painting(const Initializer& initializer)
    : m_saved(initializer.Saved),
      m_drawer(initializer.Drawer),
      m_host(initializer.Host),
      m_tracker(initializer.Tracker),
      m_events(initializer.Events),
      m_converter(initializer.Converter),
      m_blenders(initializer.Blenders),
      m_runner(initializer.Runner)
{}

void Painting::Close()
{
    DropPainter();
    WaitForBackgroundJob();
}

template <class Use>
void Painting::WithPainter(const Use& use)
{
    const std::lock_guard lock(m_painterMutex);
    // A copy, in case a handler on this thread ends the stroke from inside the call.
    if (const std::shared_ptr<ILumetraPainter> painter = m_painter)
        use(*painter);
}

Proc::FramePtr Painting::GetVideo()
{
    const std::unique_lock lock(m_painterMutex, std::try_to_lock);
    return lock && m_painter ? m_painter->GetVideo() : nullptr;
}

void Painting::DropPainter()
{
    std::shared_ptr<ILumetraPainter> painter;
    const std::lock_guard lock(m_painterMutex);
    painter.swap(m_painter);
    m_isEffectPainter = false;
}

void Painting::RunInBackground(std::function<void()> job)
{
    WaitForBackgroundJob();
    m_backgroundJob = std::async(std::launch::async, [job = std::move(job)] { RunLogged(job); });
}

void Painting::WaitForBackgroundJob()
{
    if (m_backgroundJob.valid())
        m_backgroundJob.get();
}

void Painting::ResetBrush(const FramePtr& stamp)
{
    m_brush = CoreUtil::LumetraBrush::CreateFromFrame(stamp);
}

void Painting::SetBrushSettings(const SettingsBrush& settings)
{
    m_brush = CoreUtil::LumetraBrush::Create(settings);
    m_saved.BrushSettings = MakeRef<SettingsBrush>(m_brush->GetSettings());
}

void Painting::SetPainterSettings(const Ptr<ISettingsPainter>& settings, FramePtr preparedMask)
{
    m_saved.PainterSettings = settings;
    m_preparedMask = std::move(preparedMask);
}

PaintPatch Painting::PaintStart(int x, int y, bool restoring)
{
    try {
        if (!m_saved.PainterSettings) {
            // Until the host finishes a restore, the tool that it chooses is ignored: say so, or it looks like a fault.
            const char* unfinished = restoring ? ": the restore of the session is not finished, and until "
                                                 "ILumetraIO::FinishSessionRestore the tool chosen is ignored"
                                               : "";
            DRAVIK_THROW(LumetraException()
                         << TagDescription(std::string("Painter was not initialized yet") + unfinished));
        }

        m_host.WaitForApply();
        // The stroke in progress ends without being applied, and so records nothing.
        WithPainter([&](ILumetraPainter&) {
            DropPainter();
            m_painterCache.reset();
        });
        // The new painter copies the mask, which these may be about to change.
        m_host.WaitForApply();
        WaitForBackgroundJob();

        const std::lock_guard lock(m_painterMutex);
        m_strokePicture = m_undo->GetVideoInfo(kNoIndex);
        m_painter =
            Painters::CreatePainter({m_saved.PainterSettings, m_brush, m_undo, m_drawer, m_blenders, m_preparedMask,
                                     m_runner.GetHostController(), m_painterCache, !IsPoint(x, y), m_host});
        m_isEffectPainter = m_painter->IsEffectPainter();
        try {
            WithPainter([&](ILumetraPainter& painter) { painter.Start(x, y); });
            m_preparedMask = nullptr;
            return IsPoint(x, y) ? Paint(x, y) : PaintPatch();
        } catch (...) {
            // A start that fails starts nothing: no later call may go on with, or commit, a half-started stroke.
            DropPainter();
            m_painterCache.reset();
            throw;
        }
    } catch (...) {
        ReportPaintError("PaintStart error", kPaintStartError, StatisticsOf(m_saved.PainterSettings));
        throw;
    }
}

PaintPatch Painting::Paint(int x, int y)
{
    PaintPatch patch;
    WithPainter([&](ILumetraPainter& painter) { patch = painter.Paint(x, y); });
    patch.Frame = m_converter.Convert(patch.Frame);
    return patch;
}

bool Painting::PaintStop(int x, int y, bool apply)
{
    bool succeeded = false;
    WithPainter([&](ILumetraPainter& painter) {
        DropPainter(); // A handler that redraws for the commit must get the history's picture, not the stroke's.
        const Core::ScopedFunctionCall endStroke([&] { m_painterCache.reset(); });
        try {
            m_host.WaitForApply();
            // A stroke that is not applied is dropped as PaintCancel drops it, with no last point to paint.
            if (apply) {
                if (IsPoint(x, y))
                    painter.Paint(x, y);
                CommitStroke(painter);
                SendPainterStatistics(painter.GetStatisticSettings());
            }
            VLOG(30) << Core::PropertySerializer::ToJson(painter.GetStatistic());
            succeeded = true;
        } catch (...) {
            ReportPaintError("PaintStop error", kPaintStopError, painter.GetStatisticSettings());
        }
    });
    return succeeded;
}

// What the painter records becomes one undo step, or nothing at all if the stroke fails on the way: a failure must not
// leave half a commit, such as a picture step without the mask step that belongs to it.
void Painting::CommitStroke(ILumetraPainter& painter)
{
    // A stroke is painted over the picture of its start. Committed over a picture of another size, it would either
    // fail half-way or take the picture back to the old size behind the host's back.
    if (!m_undo->GetVideoInfo(kNoIndex).HasSizeOf(m_strokePicture))
        DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch)
                     << TagDescription("The picture has changed its size during the stroke"));

    IUndoTransactionManager& transactions = m_undo->GetUndoTransactionManager();
    transactions.BeginTransaction();
    try {
        painter.Stop(true);
    } catch (...) {
        RunLogged([&] { transactions.RollbackTransaction(); });
        throw;
    }
    transactions.CommitTransaction();
}

void Painting::PaintCancel(bool silent)
{
    DropPainter();
    if (!silent)
        m_undo->Notify(&IDrawerEventHandler::OnFrameTemporary,
                       Temporary(m_converter.Convert(m_undo->GetVideo(kNoIndex)), Origin(__LINE__)));
}

void Painting::SetPainterEffect(const EffectsSettings& effects, bool storeOnly)
{
    RefuseNullEffects(effects.Effects());
    const bool cutsOut = !effects.Effects().empty() &&
                         effects.Effects().front()->GetClassId() == Proc::SettingsEffectRemoveBackground::CLASS_ID;
    const auto publish = [this, cutsOut](const FramePtr& result) {
        const FramePtr frame = m_converter.Convert(result);
        if (cutsOut)
            m_undo->Notify(&IDrawerEventHandler::OnForeground, Foreground(frame, Origin(__LINE__)));
        else
            m_undo->Notify(&IDrawerEventHandler::OnFrameTemporary, Temporary(frame, Origin(__LINE__)));
    };
    try {
        WithPainter([&](ILumetraPainter& painter) { painter.SetEffect(effects, publish, storeOnly); });
    } catch (...) {
        ReportPaintError("Paint error", kSetPainterEffectError, StatisticsOf(m_saved.PainterSettings));
        throw;
    }
}

void Painting::InvertMask()
{
    WithPainter([](ILumetraPainter& painter) { painter.InvertMask(); });
}

void Painting::ClearMask()
{
    WithPainter([](ILumetraPainter& painter) { painter.ClearMask(); });
}

void Painting::ReportPaintError(const char* logText, const char* name, const StatisticSettings& statistics)
{
    LOG(ERROR) << logText;
    // The host may be showing half a stroke.
    m_undo->Notify(&IDrawerEventHandler::OnFrame,
                   IDrawerEventHandler::DrawerEventFrame(ChangeCode::Applied, Origin(__LINE__)));
    Parameters parameters = m_tracker.GetErrorParameters();
    if (m_saved.PainterSettings)
        RunLogged([&] {
            Helpers::StatisticsHelper::MakeEventParams(statistics.GetName(), statistics.GetSettings(), parameters);
        });
    m_events.PublishError({std::current_exception(), name, parameters});
}

// Each tool is reported once in the life of this object.
void Painting::SendPainterStatistics(const StatisticSettings& statistics)
{
    if (statistics.GetName().empty())
        return;
    Parameters given = statistics.GetSettings();
    given.emplace(StatisticsVocabulary::KEY_TAB_NAME, IToolsId::GetToolName(m_drawer.GetCurrentToolID()));
    if (m_saved.PainterSettings)
        given.emplace(StatisticsVocabulary::KEY_TOOL_NAME, m_saved.PainterSettings->GetClassId());

    const std::string tool = given[StatisticsVocabulary::KEY_TOOL_NAME];
    const std::string key = statistics.GetUserName() + '.' + tool;
    if (!Helpers::StatisticsHelper::IsPainterTracked(tool) || m_reportedPainterEvents.contains(key))
        return;
    // Statistics never fail a stroke: one that cannot be made is left out.
    Parameters parameters;
    try {
        if (!Helpers::StatisticsHelper::MakeEventParams(statistics.GetName(), given, parameters))
            return;
    } catch (const std::exception& error) {
        LOG(WARNING) << "The statistics of " << tool << " are left out: " << GetDescription(error);
        return;
    }
    m_events.PublishStatistics(statistics.GetName(), parameters, false);
    m_reportedPainterEvents.insert(key);
}

} // namespace Dravik::Lumetra
