#pragma once

#include "Core/ApplyRunner.h"
#include "Core/HostEvents.h"
#include "Core/Session.h"
#include "CoreUtil/FrameConverter.h"
#include "Painters/ILumetraPainter.h"

#include <Lumetra/ILumetraTracker.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>

namespace Dravik::Lumetra {

/// The strokes of one editing object: the painter of the stroke in progress, the brush, what the host prepared for the
/// next stroke, and the job that a stroke leaves behind. The editing object's painting calls pass on to it.
///
/// Lock order: the painter lock, which this class owns, comes before the history's lock. The host's thread holds it
/// for each call into the painter, and the painter takes the history's lock inside it. Whoever holds the history's
/// lock, a handler or the worker of a run, may only try the painter lock, as GetVideo does.
class Painting
{
public:
    using FramePtr = Proc::FramePtr;
    using PaintPatch = ILumetraDrawerPainter::PaintPatch;

    /// The parts of the editing object that the strokes use. It owns the painting and outlives it.
    struct Initializer
    {
        Document& Saved; ///< The painter and brush settings, which a session keeps, and the history.
        ILumetraDrawer& Drawer;
        IPainterHost& Host;
        const ILumetraTracker& Tracker;
        HostEvents& Events;
        const CoreUtil::FrameConverter& Converter;
        const Ptr<Blender::IBlendersFactory>& Blenders;
        const ApplyRunner& Runner;
    };

    explicit Painting(const Initializer& initializer);
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    ~Painting() = default;

    /// Ends the stroke in progress without recording it, and waits for the job that an earlier one left.
    void Close();
    /// Runs a job that outlives its painter on another thread, after any earlier one.
    void RunInBackground(std::function<void()> job);
    /// The picture as the stroke has it. Null when there is no stroke, or when another thread is inside the painter.
    FramePtr GetVideo();

    void ResetBrush(const FramePtr& stamp);
    void SetBrushSettings(const SettingsBrush& settings);
    Ptr<ILumetraBrush>& Brush() { return m_brush; }
    void SetPainterSettings(const Ptr<ISettingsPainter>& settings, FramePtr preparedMask);
    /// `restoring` while a restore of the session is not finished, which the error of a missing tool says.
    PaintPatch PaintStart(int x, int y, bool restoring);
    PaintPatch Paint(int x, int y);
    bool PaintStop(int x, int y, bool apply);
    void PaintCancel(bool silent);
    void SetPainterEffect(const EffectsSettings& effects, bool storeOnly);
    void InvertMask();
    void ClearMask();
    bool IsEffectPainter() const { return m_isEffectPainter; }

private:
    /// Calls `use(painter)` if there is one.
    template <class Use>
    void WithPainter(const Use& use);
    void DropPainter();
    void WaitForBackgroundJob();
    void CommitStroke(ILumetraPainter& painter);
    void ReportPaintError(const char* logText, const char* name, const StatisticSettings& statistics);
    void SendPainterStatistics(const StatisticSettings& statistics);

    Document& m_saved;
    const Ptr<ILumetraUndo>& m_undo = m_saved.History;
    ILumetraDrawer& m_drawer;
    IPainterHost& m_host;
    const ILumetraTracker& m_tracker;
    HostEvents& m_events;
    const CoreUtil::FrameConverter& m_converter;
    const Ptr<Blender::IBlendersFactory>& m_blenders;
    const ApplyRunner& m_runner;

    /// The painter lock. It guards m_painter and every call into it.
    mutable std::recursive_mutex m_painterMutex;
    std::shared_ptr<ILumetraPainter> m_painter;
    std::atomic<bool> m_isEffectPainter{false};

    // For the host's thread alone.
    Ptr<ILumetraBrush> m_brush;
    FramePtr m_preparedMask;
    Conf::FrameInfo m_strokePicture; ///< The size of the current picture when the stroke started.
    std::shared_ptr<ICacheInfo> m_painterCache;
    std::set<std::string> m_reportedPainterEvents;
    std::future<void> m_backgroundJob;
};

} // namespace Dravik::Lumetra
