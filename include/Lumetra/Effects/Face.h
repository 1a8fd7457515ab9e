#pragma once

#include <Dravik/Proc/Settings/Face.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(FaceDetectionSettings, Proc::SettingsEffectFaceDetection, OneInput);

/// Loading replaces the whole face, if one is stored.
class LUMETRA_API AutoGlareRemoveSettings final
    : public EffectSettingsOneInput<Proc::SettingsEffectAutoGlareRemove, AutoGlareRemoveSettings>
{
    ~AutoGlareRemoveSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

/// Loading replaces both eyes, if any are stored.
class LUMETRA_API EyeExtendingSettings final
    : public EffectSettingsOneInputReflection<Proc::SettingsEffectEyeExtending, EyeExtendingSettings>
{
    ~EyeExtendingSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

/// Loading replaces the outline, if one is stored.
class LUMETRA_API FaceThinningSettings final
    : public EffectSettingsOneInputReflection<Proc::SettingsEffectFaceThinning, FaceThinningSettings>
{
    ~FaceThinningSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
