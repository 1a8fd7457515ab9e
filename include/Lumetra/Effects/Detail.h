/*
 * Declares the settings of the detail effects, whose parameters are stored by property name, so
 * renaming a property orphans its stored values.
 */
#pragma once

#include <Dravik/Proc/Settings/Detail.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(DetailsEnhanceSettings, Proc::SettingsEffectDetailsEnhance, OneInput);
// Passing DetailsEnhanceSettings to its `Add` throws `std::bad_cast`, as the classes are
// unrelated.
LUMETRA_EFFECT(DetailsEnhanceExSettings, Proc::SettingsEffectDetailsEnhanceEx, OneInput);
LUMETRA_EFFECT(EdgeDetectSettings, Proc::SettingsEffectEdgeDetect, OneInput);
LUMETRA_EFFECT(EmbossSettings, Proc::SettingsEffectEmboss, OneInput);
LUMETRA_EFFECT(InverseDiffusionSettings, Proc::SettingsEffectInverseDiffusion, OneInput);
LUMETRA_EFFECT(SharpenSettings, Proc::SettingsEffectSharpen, OneInput);

} // namespace Dravik::Lumetra
