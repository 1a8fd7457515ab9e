// Helpers wrap the run of one effect (checks, alpha, geometry, two inputs), and hold statistics rules and save formats.
#pragma once

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Proc/Effect.h>
#include <Lumetra/IEffectSettings.h>

#include <vector>

namespace Dravik::Lumetra {
class ILumetraShape;
class ILumetraUndo;
class SettingsCore;
} // namespace Dravik::Lumetra

namespace Dravik::Lumetra::Helpers {

/// The inputs of an effect. Entry 0 is the picture, and receives the result.
using Frames = std::vector<Proc::FramePtr>;

/// Does what one application of an effect needs besides the effect itself, on one thread at a time. The operations are
/// declared in the order in which they are called. Helpers replace the frames that they are handed and never write to
/// their pixels, so those may be the history's own; they take the history's lock themselves.
class IApplyEffectHelper : public virtual IRefCountable
{
public:
    /// Checks and adjusts the request. If that leaves `ApplySettings::Skip` set, nothing else is called.
    virtual void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) = 0;

    /// Called by `CoreUtil::ApplyEffect` before every run: for each implementation tried, and again for the mask.
    virtual void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) = 0;

    /// Called by `CoreUtil::ApplyEffect` after a run, to keep what the effect has found out.
    virtual void UpdateStoredSettings(SettingsCore& step, const Ptr<Proc::IEffect>& effect) = 0;

    /// Called from the handler that caught a failed run. Throws that exception again, or another in its place.
    virtual void CheckException(const std::exception& error) const = 0;
    virtual void CheckException(const Exception& error) const = 0;

    /// Undoes the preparations in the result. Leaves null when the result is no picture.
    virtual void FinishFrames(Proc::FramePtr& result) = 0;

    /// Says that earlier effects of the run have moved the shapes onto a picture that the history does not have yet.
    virtual void SetShapeCanvas(const Conf::FrameInfo& canvas) = 0;

    /// Moves the shapes as the picture has moved. The result must not be in the history yet.
    virtual void ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr& result,
                              const Ptr<const IEffectSettings>& effect) = 0;
};

} // namespace Dravik::Lumetra::Helpers
