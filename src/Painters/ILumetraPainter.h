#pragma once

#include <Lumetra/Blender/IBlender.h>
#include <Lumetra/ILumetraDrawer.h>
#include <Lumetra/ILumetraUndo.h>

#include <Dravik/Core/Progress.h>

#include <functional>
#include <memory>

namespace Dravik::Lumetra {

class ICacheInfo;

/// What painters need of the editing object beyond its public interface. Call these without the history's lock.
class IPainterHost
{
public:
    /// Returns when no effect is being applied, so that a request made now is not dropped.
    virtual void WaitForApply() = 0;
    /// Runs a job that outlives its painter on another thread, after any earlier one. The next stroke and the release
    /// of the editing object wait for it. What it throws is logged.
    virtual void RunInBackground(std::function<void()> job) = 0;
    /// The frame in the pixel format that the host draws, as every frame handed to the host must be. Any thread may
    /// call.
    virtual Proc::FramePtr ForDisplay(const Proc::FramePtr& frame) const = 0;

protected:
    ~IPainterHost() = default;
};

/// Turns one stroke into a change of the picture or of the selection.
///
/// The operations are called one at a time. All but GetVideo, the destructor included, come from the host's thread
/// without the history's lock, and no effect is being applied when the constructor or Stop is entered. Destroying a
/// painter without Stop changes nothing, and joins its threads.
class ILumetraPainter
{
public:
    using PaintPatch = ILumetraDrawerPainter::PaintPatch;
    /// May be called on any thread, with no lock of the painter's held: the host's handlers run inside it.
    using ResultCallback = std::function<void(const Proc::FramePtr&)>;

    /// The references are to members of the editing object, which outlives the painter and its jobs.
    struct Initializer
    {
        const Ptr<ISettingsPainter>& PainterSettings; ///< Not null.
        const Ptr<ILumetraBrush>& Brush;              ///< May be null, and may be replaced during the stroke.
        const Ptr<ILumetraUndo>& Undo;
        ILumetraDrawer& Drawer; ///< Not to be counted: it owns the painter.
        const Ptr<Blender::IBlendersFactory>& BlendersFactory;
        const Proc::FramePtr& PreparedMask; ///< To start from in place of the history's mask. Null after Start.
        Ptr<Core::IProgressController> ProgressController;
        std::shared_ptr<ICacheInfo>& Cache; ///< Survives PaintCancel, but not PaintStop.
        bool NoStartPoint;
        IPainterHost& Host;
    };

    /// The blender that the painter settings ask for, by default the palette blender.
    static Ptr<Blender::IBlender> CreateBlender(const Initializer& initializer);

    virtual ~ILumetraPainter() = default;

    /// Called once, first, and also when there is no start point.
    virtual void Start(int x, int y) = 0;
    virtual PaintPatch Paint(int x, int y) = 0;
    virtual void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) = 0;
    virtual void InvertMask() = 0;
    virtual void ClearMask() = 0;
    /// Records the stroke; `apply` also asks for a stroke that has changed nothing to be recorded, where the tool has
    /// something to record then. The editing object calls it with true only, inside a transaction that it takes back
    /// if Stop throws; a stroke that is not to be applied is destroyed without Stop.
    virtual void Stop(bool apply) = 0;
    virtual bool IsEffectPainter() const = 0;

    /// The picture as the stroke has it, or null. A handler may ask for it on any thread, the painter's own worker
    /// included, with the history's lock held: this must never wait for a worker.
    virtual Proc::FramePtr GetVideo() = 0;

    virtual Core::Property GetStatistic() const = 0;
    virtual const StatisticSettings& GetStatisticSettings() const = 0;
};

namespace Painters {

/// The painter for the class id of the settings. Throws LumetraException when there is none.
std::unique_ptr<ILumetraPainter> CreatePainter(const ILumetraPainter::Initializer& initializer);

} // namespace Painters
} // namespace Dravik::Lumetra
