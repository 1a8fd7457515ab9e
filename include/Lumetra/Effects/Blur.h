#pragma once

#include <Dravik/Proc/Settings/Blur.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(BlurSettings, Proc::SettingsEffectBlur, OneInput);
LUMETRA_EFFECT(BlurAdaptiveSettings, Proc::SettingsEffectBlurAdaptive, OneInput);
LUMETRA_EFFECT(BlurMotionSettings, Proc::SettingsEffectBlurMotion, OneInput);
LUMETRA_EFFECT(BlurRadialSettings, Proc::SettingsEffectBlurRadial, OneInput);
LUMETRA_EFFECT(GuidedFilterSettings, Proc::SettingsEffectGuidedFilter, OneInput);
LUMETRA_EFFECT(SmartBlurSettings, Proc::SettingsEffectSmartBlur, OneInput);

/// Of the bokeh only the name is stored: it always loads as a built-in shape.
class LUMETRA_API BlurBokehSettings final
    : public EffectSettingsOneInputReflection<Proc::SettingsEffectBlurBokeh, BlurBokehSettings>
{
    ~BlurBokehSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

/// Stores the keys of its mask beside its own.
class LUMETRA_API TiltShiftSettings final
    : public EffectSettingsOneInput<Proc::SettingsEffectTiltShift, TiltShiftSettings>
{
    ~TiltShiftSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
