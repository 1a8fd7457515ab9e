#pragma once

#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(AlphaExtractorSettings, Proc::SettingsEffectAlphaExtractor, OneInput);

/// Lays one frame over another. It never reaches a history, so it cannot be created by class id.
class LUMETRA_API BlendSettings final
    : public EffectSettingsTwoInputReflection<Proc::SettingsEffectImageBlender, BlendSettings>
{
public:
    /// Both make settings that keep the first frame's alpha, whatever `parameters` say.
    static Ptr<BlendSettings> Create(const Proc::SettingsEffectImageBlender& parameters);
    static Ptr<IEffectSettings> CreateBase();

private:
    ~BlendSettings() override = default;
};

/// Loading appends the stored formats to those already there.
class LUMETRA_API ColorspaceConverterSettings final
    : public EffectSettingsOneInput<Proc::SettingsColorspaceConverter, ColorspaceConverterSettings>
{
    ~ColorspaceConverterSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

/// Stands for "no effect" where a list needs an entry.
class LUMETRA_API EmptySettings final : public EffectSettingsOneInput<Proc::SettingsEffectEmpty, EmptySettings>
{
    ~EmptySettings() override = default;
};

} // namespace Dravik::Lumetra
