#pragma once

#include <Lumetra/Effects/EffectSettings.h>

#include <memory>

namespace Dravik::Lumetra {

/// Settings around any parameter object, for an effect that has no settings class of its own.
///
/// The parameter object is shared with the caller and with every clone. Neither it nor the input type is stored, so a
/// loaded object has no parameters. No such object equals another, nor itself.
class LUMETRA_API EffectSettingsSimple final : public EffectSettings
{
public:
    static constexpr char CLASS_ID[] = "effectSettingsSimple";

    static Ptr<EffectSettingsSimple> Create(std::shared_ptr<Proc::Settings> parameters);
    static Ptr<EffectSettingsSimple> Create(InputType inputType, std::shared_ptr<Proc::Settings> parameters);
    static Ptr<IEffectSettings> CreateBase();

    using EffectSettings::SetImplName;
    void SetInputType(InputType inputType) { m_inputType = inputType; }

    const std::string& GetClassId() const override;
    Ptr<IEffectSettings> Clone() const override;
    InputType GetInputType() const override { return m_inputType; }
    bool HasEffectSettings() const override { return m_parameters != nullptr; }
    const Proc::Settings& GetEffectSettings() const override { return SharedParameters(); }
    Proc::Settings& GetEffectSettingsRef() override { return SharedParameters(); }
    void SetEffectSettings(const Proc::Settings& parameters) override;
    void Add(const IEffectSettings&) override {}

private:
    EffectSettingsSimple(InputType inputType, std::shared_ptr<Proc::Settings> parameters);
    ~EffectSettingsSimple() override = default;

    bool IsEqualTo(const IEffectSettings&) const override { return false; }
    Proc::Settings& SharedParameters() const;

    InputType m_inputType;
    std::shared_ptr<Proc::Settings> m_parameters;
};

} // namespace Dravik::Lumetra
