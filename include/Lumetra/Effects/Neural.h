#pragma once

#include <Dravik/Proc/Settings/Neural.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(DeepAlignerSettings, Proc::SettingsEffectDeepAligner, OneInput);
LUMETRA_EFFECT(DeepColorizerSettings, Proc::SettingsEffectDeepColorizer, OneInput);
LUMETRA_EFFECT(DreamscopeSettings, Proc::SettingsEffectDreamscope, OneInput);

/// The model's path is not stored, and a missing side of the rectangle loads as 0.
class LUMETRA_API DeepRestorerSettings final
    : public EffectSettingsOneInputReflection<Proc::SettingsEffectDeepRestorer, DeepRestorerSettings>
{
    ~DeepRestorerSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
