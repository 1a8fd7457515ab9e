/*
 * Binds tone parameter types to settings classes, by one macro line each except for the vignette,
 * which is written out because it overrides how its parameters are saved and loaded.
 */
#pragma once

#include <Dravik/Proc/Settings/Tone.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(AutoEnhanceSettings, Proc::SettingsEffectAutoEnhance, OneInput);
LUMETRA_EFFECT(BalanceLumaSettings, Proc::SettingsEffectBalanceLuma, OneInput);
LUMETRA_EFFECT(BlackWhiteSettings, Proc::SettingsEffectBlackWhite, OneInput);
LUMETRA_EFFECT(GradientPosterizeSettings, Proc::SettingsEffectGradientPosterize, OneInput);
LUMETRA_EFFECT(GrayscaleSettings, Proc::SettingsEffectGrayscale, OneInput);
LUMETRA_EFFECT(HistogramSettings, Proc::SettingsEffectHistogram, OneInput);
LUMETRA_EFFECT(NegateVideoSettings, Proc::SettingsEffectNegateVideo, OneInput);
LUMETRA_EFFECT(PosterizeSettings, Proc::SettingsEffectPosterize, OneInput);
// Unlike its neighbours here, this one is declared with two inputs.
LUMETRA_EFFECT(ReduceLocalLumaSettings, Proc::SettingsEffectReduceLocalLuma, TwoInput);
LUMETRA_EFFECT(VignetteFilterSettings, Proc::SettingsEffectVignetteFilter, OneInput);

/// Stores the keys of its mask beside its own.
class LUMETRA_API VignetteSettings final : public EffectSettingsOneInput<Proc::SettingsEffectVignette, VignetteSettings>
{
    // Private by default, so outside code can neither put these settings on the stack nor delete
    // them directly.
    ~VignetteSettings() override = default;

    // Mask and vignette keys lie side by side, so a new key must not repeat a name of the other.
    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
