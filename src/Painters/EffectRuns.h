#pragma once

// What all the painters that run effects have in common. None of it writes to the pixels that it is given, so painters
// work straight on the history's frames.

#include <Lumetra/ILumetraDrawer.h>
#include <Lumetra/ILumetraUndo.h>

#include <Dravik/Proc/Effect.h>
#include <Dravik/Proc/Settings/Frame.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Dravik::Lumetra::Painters {

/// The part of the picture that a preview is restricted to. Without one, a run covers the whole picture.
using Region = std::optional<Proc::CropInfo>;

/// A copy, since a handler on a worker may start an effect and so change the history at any time.
inline SettingsCore CopySettings(const ILumetraUndo& history, std::uint32_t step)
{
    const std::scoped_lock lock(history.GetMutex());
    return history.GetSettings(step);
}

/// Whether a step was made by the package of this name and so may be carried on with. A step without a package name,
/// as every edit is that a host applies without one, belongs to no package: carried on with, it would give a stroke
/// the picture that such an edit started from, and take the edit back.
inline bool IsStepOfPackage(const EffectsSettingsPackage& step, const std::string& name)
{
    return !name.empty() && step.GetPackageName() == name;
}

/// Runs one effect, or those of a step, on the calling thread. Some effects leave no picture: then this gives null.
template <class Effects>
Proc::FramePtr ApplyNow(ILumetraDrawer& drawer, Effects& effects, Proc::FramePtr frame, Proc::FramePtr second = nullptr)
{
    std::vector<Proc::FramePtr> frames;
    frames.push_back(std::move(frame));
    frames.push_back(std::move(second));
    drawer.ApplyEffect(frames, effects, ILumetraDrawer::ApplyEffectMode::Raw);
    return std::move(frames.front());
}

/// `frame` in the pixel format of `model`. Throws for a null frame.
inline Proc::FramePtr InFormatOf(const Proc::IDataVideo& model, Proc::FramePtr frame)
{
    return Proc::RunEffect(Proc::SettingsColorspaceConverter(model.GetPixelFormat(), true), std::move(frame));
}

/// `picture` with `part` in the place of `rect`. The picture is copied first, unless it is moved in and nobody else
/// holds it.
inline Proc::FramePtr WithPart(Proc::FramePtr picture, const Proc::CropInfo& rect, Proc::FramePtr part)
{
    part = InFormatOf(*picture, std::move(part));
    if (!picture->IsExclusive())
        picture = picture->Copy(Proc::CopyMode::Deep);
    Proc::CopyDataVideo(*part, *picture, rect.Left, rect.Top);
    return picture;
}

} // namespace Dravik::Lumetra::Painters
