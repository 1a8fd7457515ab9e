#pragma once

#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/Effects/EffectSettings.h>

namespace Dravik::Lumetra {

LUMETRA_EFFECT(RotateSettings, Proc::SettingsEffectRotate, OneInput);

/// A crop that is added is taken in the coordinates of what this one leaves. Nothing is clamped.
class LUMETRA_API CropSettings final : public EffectSettingsOneInputReflection<Proc::SettingsEffectCrop, CropSettings>
{
public:
    bool IsAdditive() const override { return true; }

private:
    ~CropSettings() override = default;

    void Compose(const CropSettings& other) override;
};

/// Two flips about the same axis cancel out.
class LUMETRA_API FlipSettings final : public EffectSettingsOneInputReflection<Proc::SettingsEffectFlip, FlipSettings>
{
public:
    bool IsAdditive() const override { return true; }

private:
    ~FlipSettings() override = default;

    void Compose(const FlipSettings& other) override;
};

/// Adding turns on from the present angle, and so does loading, by the whole quarter turns of a positive angle.
class LUMETRA_API TransposeSettings final
    : public EffectSettingsOneInput<Proc::SettingsEffectTranspose, TransposeSettings>
{
public:
    bool IsAdditive() const override { return true; }

private:
    ~TransposeSettings() override = default;

    void Compose(const TransposeSettings& other) override;
    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
