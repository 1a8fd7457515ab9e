/*
 * Binds four noise parameter types from `Proc` to settings classes, each with one input and no
 * save or load code written out here.
 */
#pragma once

#include <Dravik/Proc/Settings/Noise.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(DenoiseChromaLumaSettings, Proc::SettingsEffectDenoiseChromaLuma, OneInput);
LUMETRA_EFFECT(DenoiseDCTSettings, Proc::SettingsEffectDenoiseDCT, OneInput);
LUMETRA_EFFECT(DenoiseOvercompleteWaveletSettings, Proc::SettingsEffectDenoiseOvercompleteWavelet, OneInput);
LUMETRA_EFFECT(NoiseVideoSettings, Proc::SettingsEffectNoiseVideo, OneInput);

} // namespace Dravik::Lumetra
