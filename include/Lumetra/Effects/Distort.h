/*
 * Declares the settings of the distortion effects, each taking one input frame; the macro's base
 * classes supply cloning, comparison and storage by property name.
 */
#pragma once

#include <Dravik/Proc/Settings/Distort.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(DirectionalAreaDeformationSettings, Proc::SettingsEffectDirectionalAreaDeformation, OneInput);
LUMETRA_EFFECT(FishEyeSettings, Proc::SettingsEffectFishEye, OneInput);
LUMETRA_EFFECT(ImplodeSettings, Proc::SettingsEffectImplode, OneInput);
LUMETRA_EFFECT(PixelateSettings, Proc::SettingsEffectPixelate, OneInput);

} // namespace Dravik::Lumetra
