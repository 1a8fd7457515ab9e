#pragma once

#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(InpaintSettings, Proc::SettingsEffectInpaint, TwoInput);
LUMETRA_EFFECT(RemoveBackgroundSettings, Proc::SettingsEffectRemoveBackground, VarInput);
LUMETRA_EFFECT(SegmentationSettings, Proc::SettingsEffectSegmentation, TwoInput);
LUMETRA_EFFECT(ShapeMaskSettings, Proc::SettingsEffectShapeMask, OneInput);

/// It never reaches a history, so it cannot be created by class id.
LUMETRA_EFFECT(MattingSettings, Proc::SettingsEffectMatting, OneInput);

} // namespace Dravik::Lumetra
