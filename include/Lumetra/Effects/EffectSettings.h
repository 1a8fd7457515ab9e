#pragma once

#include <Lumetra/IEffectSettings.h>
#include <Lumetra/Settings/HelperSettings.h>

#include <string>

namespace Dravik::Lumetra {

/// What the settings of all effects share, and the stored form of effect lists.
class LUMETRA_API EffectSettings : public IEffectSettings, public RefCountImpl
{
public:
    /// Writes a list under `key`, one item per effect, each with the class id that loading recreates it by. A null
    /// effect is refused with `LumetraException` before anything is written.
    static void Serialize(const Tavrin::WriterPtr& writer, const std::string& key, const EffectList& effects);
    static void Serialize(const Tavrin::WriterPtr& writer, const std::string& key, const ConstEffectList& effects);

    /// Replaces `effects` with the list under `key`; a missing list counts as an empty one. An item without an effect,
    /// or with an unknown one, throws `LumetraException` and leaves `effects` with those before it.
    static void Deserialize(const Tavrin::ReaderPtr& reader, const std::string& key, EffectList& effects);

    /// Recreates the effect stored under `key`; null when there is none. Throws `LumetraException` for an unknown one.
    static Ptr<IEffectSettings> DeserializeEffect(const Tavrin::ReaderPtr& reader, const std::string& key);

    const std::string& GetImplName() const override { return m_implName; }
    bool HasEffectSettings() const override { return true; }
    const HelperSettings& GetHelperSettings() const override { return m_helperSettings; }
    HelperSettings& HelperSetting() override { return m_helperSettings; }
    bool IsEmpty() const override { return false; }
    bool IsAdditive() const override { return false; }

    /// Writes the implementation name, the helper settings and then the parameters, all into the one node.
    void Serialize(const Tavrin::WriterPtr& writer) const override;

    /// Unless a class says otherwise, a value whose key is missing stays as it is.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

    /// The stored form without implementation name and helper settings.
    virtual void SaveParameters(const Tavrin::WriterPtr&) const {}
    virtual void LoadParameters(const Tavrin::ReaderPtr&) {}

protected:
    EffectSettings();

    void SetImplName(const std::string& name) { m_implName = name; }

    /// Each reflected property under its name, in ascending order of the names.
    void SaveProperties(const Tavrin::WriterPtr& writer) const;
    void LoadProperties(const Tavrin::ReaderPtr& reader);

private:
    std::string m_implName;
    HelperSettings m_helperSettings;
};

/// Settings that hold a parameter object of class `P` by value. `X` is the final class, whose destructor is private
/// so that its objects end only with their last reference.
template <class P, class X>
class EffectSettingsImpl : public EffectSettings
{
public:
    using Parameters = P;

    static Ptr<X> Create(const P& parameters)
    {
        Ptr<X> settings(new X);
        settings->GetTypedSettings() = parameters;
        return settings;
    }

    /// New settings with default parameters.
    static Ptr<IEffectSettings> CreateBase() { return Ptr<IEffectSettings>(new X); }

    const P& GetTypedSettings() const { return m_parameters; }
    P& GetTypedSettings() { return m_parameters; }

    /// That of the parameter class.
    const std::string& GetClassId() const final { return m_parameters.GetClassId(); }

    Ptr<IEffectSettings> Clone() const final { return Ptr<IEffectSettings>(new X(static_cast<const X&>(*this))); }
    const Proc::Settings& GetEffectSettings() const final { return m_parameters; }
    Proc::Settings& GetEffectSettingsRef() final { return m_parameters; }
    void SetEffectSettings(const Proc::Settings& parameters) final
    {
        m_parameters = dynamic_cast<const P&>(parameters);
    }
    void Add(const IEffectSettings& other) final { Compose(dynamic_cast<const X&>(other)); }

    /// The parameters' own answer, where their class gives one.
    bool IsEmpty() const override
    {
        if constexpr (requires(const P& parameters) { parameters.IsEmpty(); })
            return m_parameters.IsEmpty();
        else
            return false;
    }

private:
    /// `Add` and `==` once the class of the other side is known.
    virtual void Compose(const X&) {}
    virtual bool Matches(const X& other) const { return m_parameters == other.GetTypedSettings(); }

    // Another class that holds the same parameters, such as the generic wrapper, is unequal.
    bool IsEqualTo(const IEffectSettings& other) const final
    {
        const auto* typed = dynamic_cast<const X*>(&other);
        return typed != nullptr && other.Holds(GetClassId()) && Matches(*typed);
    }

    P m_parameters;
};

/// Settings of an effect that takes `Input` frames and stores its parameters by hand, if at all.
template <class P, class X, IEffectSettings::InputType Input>
class EffectSettingsInput : public EffectSettingsImpl<P, X>
{
public:
    IEffectSettings::InputType GetInputType() const final { return Input; }
};

/// Settings whose parameters are stored under their property names, and can be reached by those names through
/// `GetReflectionContainer`.
template <class P, class X, IEffectSettings::InputType Input>
class EffectSettingsReflection : public EffectSettingsInput<P, X, Input>
{
public:
    static constexpr bool kReflected = true;

private:
    void SaveParameters(const Tavrin::WriterPtr& writer) const override { this->SaveProperties(writer); }
    void LoadParameters(const Tavrin::ReaderPtr& reader) override { this->LoadProperties(reader); }
};

template <class P, class X>
using EffectSettingsOneInput = EffectSettingsInput<P, X, IEffectSettings::OneInput>;
template <class P, class X>
using EffectSettingsTwoInput = EffectSettingsInput<P, X, IEffectSettings::TwoInput>;
template <class P, class X>
using EffectSettingsVarInput = EffectSettingsInput<P, X, IEffectSettings::VarInput>;
template <class P, class X>
using EffectSettingsOneInputReflection = EffectSettingsReflection<P, X, IEffectSettings::OneInput>;
template <class P, class X>
using EffectSettingsTwoInputReflection = EffectSettingsReflection<P, X, IEffectSettings::TwoInput>;

/// The base of the parameter classes that belong to this library rather than to the platform.
template <class Self>
class OwnParameters : public Proc::SettingsOf<Self>
{
public:
    /// Throws `std::bad_cast` for another class.
    bool IsEqualTo(const Proc::Settings& other) const final
    {
        return dynamic_cast<const Self&>(other) == static_cast<const Self&>(*this);
    }
};

} // namespace Dravik::Lumetra

/// Declares the settings class `Name` of an effect that is no more than the properties of its parameter class.
#define LUMETRA_EFFECT(Name, ParameterClass, Input)                                                                    \
    class LUMETRA_API Name final : public EffectSettingsReflection<ParameterClass, Name, IEffectSettings::Input>       \
    {                                                                                                                  \
        ~Name() override = default;                                                                                    \
    }
