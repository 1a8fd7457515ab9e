#pragma once

#include <Dravik/Proc/Settings/Artistic.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(AcidSettings, Proc::SettingsEffectAcid, OneInput);
LUMETRA_EFFECT(CharcoalSettings, Proc::SettingsEffectCharcoal, OneInput);
LUMETRA_EFFECT(HalfToneSettings, Proc::SettingsEffectHalfTone, OneInput);
LUMETRA_EFFECT(LightLeaksSettings, Proc::SettingsEffectLightLeaks, OneInput);
LUMETRA_EFFECT(OilPaintSettings, Proc::SettingsEffectOilPaint, OneInput);
LUMETRA_EFFECT(PopArtSettings, Proc::SettingsEffectPopArt, OneInput);
LUMETRA_EFFECT(RetroArtefactsSettings, Proc::SettingsEffectRetroArtefacts, OneInput);

/// Stores the noise, motion and charcoal that it is made of as effects of their own.
class LUMETRA_API SketchSettings final
    : public EffectSettingsOneInputReflection<Proc::SettingsEffectSketch, SketchSettings>
{
    ~SketchSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

/// Loading always replaces the texture, and adds the stored turn to the one already there.
class LUMETRA_API TextureSettings final
    : public EffectSettingsOneInputReflection<Proc::SettingsEffectTexture, TextureSettings>
{
    ~TextureSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
