// CoreUtil: the editing object's services (effects, contours, previews, encoding, saving, the brush), shared headers.
#pragma once

#include "Helpers/IApplyEffectHelper.h"

#include <Dravik/Core/Progress.h>

#include <string>

namespace Dravik::Lumetra::CoreUtil {

/// Runs an effect on the calling thread and puts the result in entry 0 of `frames`; the input pixels stay untouched.
///
/// Settings that name no implementation get the first of the factory's that works. If none does, each failure is
/// logged and the first one is thrown. `postEffect` runs on the result. It, `helper` and `progress` may be null.
void ApplyEffect(Helpers::Frames& frames, const Ptr<const IEffectSettings>& effect, SettingsCore& step,
                 const Ptr<Helpers::IApplyEffectHelper>& helper, const Ptr<Core::IProgressController>& progress,
                 const Ptr<Proc::IOneInputEffectVideo>& postEffect);

/// The same with one given implementation.
void ApplyEffectByName(Helpers::Frames& frames, const Ptr<const IEffectSettings>& effect, SettingsCore& step,
                       const std::string& implName, const Ptr<Helpers::IApplyEffectHelper>& helper,
                       const Ptr<Core::IProgressController>& progress,
                       const Ptr<Proc::IOneInputEffectVideo>& postEffect);

} // namespace Dravik::Lumetra::CoreUtil
