#pragma once

#include <Lumetra/IDebug.h>
#include <Lumetra/ILumetraBackground.h>
#include <Lumetra/ILumetraDrawerContour.h>
#include <Lumetra/ILumetraDrawerCopyPaste.h>
#include <Lumetra/ILumetraDrawerPainter.h>
#include <Lumetra/ILumetraShape.h>
#include <Lumetra/ILumetraUndoBase.h>
#include <Lumetra/ILumetraVideoProvider.h>
#include <Lumetra/Settings/SettingsCore.h>
#include <Lumetra/ToolsId.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Dravik::Lumetra {

/// Everything that can be done to the picture. A `step` is a position in the history, or kNoIndex for the current one;
/// any other value throws LumetraError::InvalidInput, which names the index. Returned references hold until the history
/// next changes.
///
/// Undo, Redo and Reset throw nothing here: a failure is an "UNDO", "REDO" or "RESET" error event. Shapes are stored as
/// clones that carry the current tool.
class LUMETRA_API ILumetraDrawer : public virtual IRefCountable,
                                   public virtual IToolsId,
                                   public virtual ILumetraVideoProvider,
                                   public virtual ILumetraVideoInfoProvider,
                                   public virtual ILumetraShape,
                                   public virtual ILumetraDrawerContour,
                                   public virtual ILumetraDrawerCopyPaste,
                                   public virtual ILumetraDrawerPainter,
                                   public virtual ILumetraUndoBase,
                                   public EffectPackageNames
{
public:
    /// Sort keys by class id. A list is sorted, by key and then by class id, only if every effect in it has a key.
    using EffectOrder = std::map<std::string, int>;
    /// Shapes that effects have made, each with its pixels or null.
    using ShapeFrames = std::vector<std::pair<ShapeInfo, Proc::FramePtr>>;

    enum class ApplyEffectMode : std::int32_t
    {
        Raw = 0,       ///< The result stays in the format that the effects gave it.
        Converted = 1, ///< The result is brought into the display format.
    };

    struct ApplyStatistics
    {
        std::string Name;
        std::map<std::string, std::string> Parameters;
    };

    /// Runs the effects on another thread and records the result as one undo step. The input is the picture of the
    /// package's step, by default the current one. Returns at once unless the effects ask to wait, as they do by
    /// default.
    ///
    /// The run ends with a frame event of ChangeCode::Applied, Stopped or Failed, and a failure is also an error event.
    /// That event is named by the statistics name of the effects (`StatisticsSettings().GetName()`, without its `$`
    /// signs) or, where they have none, by the current tool's name (IToolsId::GetToolName): "NONE" without a tool.
    /// A request made while another is running is dropped, as ILumetra says. A list that holds a null effect is
    /// refused at once: `LumetraException` with `LumetraError::InvalidInput` is thrown, and nothing runs.
    virtual void ApplyEffect(const EffectsSettings& effects, const EffectOrder& order = {}) = 0;
    virtual void ApplyEffect(const SettingsCore& settings, const EffectOrder& order = {}) = 0;

    /// Runs effects on the calling thread and adds no step. The first frame is the input and is replaced by the result;
    /// a second serves effects that take two. A failure is both an error event and thrown; a null effect is only
    /// thrown, as above, before anything runs.
    virtual ShapeFrames ApplyEffect(std::vector<Proc::FramePtr>& frames, const Ptr<const IEffectSettings>& effect,
                                    ApplyEffectMode mode);
    virtual ShapeFrames ApplyEffect(std::vector<Proc::FramePtr>& frames, const EffectsSettings& effects,
                                    ApplyEffectMode mode);
    virtual ShapeFrames ApplyEffect(std::vector<Proc::FramePtr>& frames, SettingsCore& settings,
                                    ApplyEffectMode mode) = 0;

    /// The event of the last run, if its request left the sending to the host; otherwise empty. Read it between runs.
    virtual const ApplyStatistics& GetApplyStatistics() const = 0;

    /// Whether anything differs from the opened image: the picture, a visible shape or a selection. The picture goes by
    /// the steps, not by the pixels: a step that is no reset back to the opened image counts as a change, even where
    /// its pixels are the opened image's.
    virtual bool IsModified() const = 0;
    /// Not owned; null for none.
    virtual void SetFullVideoProvider(IFullVideoProvider* provider) = 0;

    virtual const SettingsCore& GetSettings(std::uint32_t step) const = 0;
    /// The step whose picture this one shows, following resets back.
    virtual std::uint32_t GetEffectiveIndex(std::uint32_t step) const = 0;
    /// The current step's own settings of that effect, or null. Clone them to change them.
    virtual Ptr<IEffectSettings> FindEffectSettings(const std::string& classId) const = 0;
    /// The step that the current step's package was applied to, if the package has this name; otherwise kNoIndex.
    virtual std::uint32_t GetPackageIndex(const std::string& packageName) const = 0;
    virtual std::uint32_t GetCurrentIndex() const = 0;

    /// The position in the current step's mask history.
    virtual std::uint32_t GetCurrentMaskIndex() const = 0;
    /// The history's own selection mask, not to be written to; null when nothing is selected.
    virtual Proc::FramePtr GetMaskVideo(std::uint32_t step) const = 0;
    /// A new mask of the picture's size that selects nothing.
    virtual Proc::FramePtr CreateEmptyMask() const = 0;
    virtual const MaskInfo& GetMaskInfo(std::uint32_t step) const = 0;

    virtual ILumetraBackground& GetBackground() = 0;
    virtual IDebug& GetDebug() = 0;
};

} // namespace Dravik::Lumetra
