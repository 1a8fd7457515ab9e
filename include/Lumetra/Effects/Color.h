/*
 * Declares the settings classes of the colour effects, each holding its parameter object by value
 * and taking one input frame. Those made by the macro store parameters under their property names,
 * while the gradient saves and loads its own.
 */
#pragma once

#include <Dravik/Proc/Settings/Color.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(BiColorToningSettings, Proc::SettingsEffectBiColorToning, OneInput);
LUMETRA_EFFECT(ColorBalanceSettings, Proc::SettingsEffectColorBalance, OneInput);
LUMETRA_EFFECT(ColorBalanceAutoSettings, Proc::SettingsEffectColorBalanceAuto, OneInput);
LUMETRA_EFFECT(ColorChannelMixerSettings, Proc::SettingsEffectColorChannelMixer, OneInput);
LUMETRA_EFFECT(ColorFilterSettings, Proc::SettingsEffectColorFilter, OneInput);
LUMETRA_EFFECT(ColorMixBurnSettings, Proc::SettingsEffectColorMixBurn, OneInput);
LUMETRA_EFFECT(ColorReduceSettings, Proc::SettingsEffectColorReduce, OneInput);
LUMETRA_EFFECT(ColoredGlassSettings, Proc::SettingsEffectColoredGlass, OneInput);
LUMETRA_EFFECT(ReplaceChromaSettings, Proc::SettingsEffectReplaceChroma, OneInput);
LUMETRA_EFFECT(RetroColorsSettings, Proc::SettingsEffectRetroColors, OneInput);
LUMETRA_EFFECT(SepiaSettings, Proc::SettingsEffectSepia, OneInput);
LUMETRA_EFFECT(SplitToningSettings, Proc::SettingsEffectSplitToning, OneInput);
LUMETRA_EFFECT(TintTemperatureSettings, Proc::SettingsEffectTintTemperature, OneInput);
LUMETRA_EFFECT(VibranceSettings, Proc::SettingsEffectVibrance, OneInput);
LUMETRA_EFFECT(WhiteBalanceSettings, Proc::SettingsEffectWhiteBalance, OneInput);

/// Loading adds the stored colour stops to those already there.
class LUMETRA_API GradientSettings final : public EffectSettingsOneInput<Proc::SettingsEffectGradient, GradientSettings>
{
    // Private by the class default, so neither a local variable nor a direct delete compiles.
    ~GradientSettings() override = default;

    // The inherited version writes nothing, so without this override the colour stops would be
    // lost on saving.
    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    // Two stored stops loaded into settings that already hold two leave four.
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
