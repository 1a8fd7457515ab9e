/*
 * Wraps one shared set of processing parameters as an effect with a chosen input type, OneInput
 * unless the caller names another. The parameters may be null, as in the object that CreateBase
 * makes; SharedParameters then throws instead of returning, and so does SetEffectSettings, which
 * goes through it.
 */
#include <Lumetra/Effects/Simple.h>

#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra {

EffectSettingsSimple::EffectSettingsSimple(InputType inputType, std::shared_ptr<Proc::Settings> parameters)
    : m_inputType(inputType), m_parameters(std::move(parameters))
{}

Ptr<EffectSettingsSimple> EffectSettingsSimple::Create(std::shared_ptr<Proc::Settings> parameters)
{
    return Create(OneInput, std::move(parameters));
}

Ptr<EffectSettingsSimple> EffectSettingsSimple::Create(InputType inputType, std::shared_ptr<Proc::Settings> parameters)
{
    return new EffectSettingsSimple(inputType, std::move(parameters));
}

Ptr<IEffectSettings> EffectSettingsSimple::CreateBase()
{
    return Create(nullptr);
}

const std::string& EffectSettingsSimple::GetClassId() const
{
    static const std::string id = CLASS_ID;
    return id;
}

Ptr<IEffectSettings> EffectSettingsSimple::Clone() const
{
    return new EffectSettingsSimple(*this);
}

void EffectSettingsSimple::SetEffectSettings(const Proc::Settings& parameters)
{
    // Assigns into the object already held and does not swap the pointer, so other holders of it
    // see the change.
    SharedParameters().Assign(parameters);
}

Proc::Settings& EffectSettingsSimple::SharedParameters() const
{
    if (!m_parameters)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("The effect has no parameters"));
    return *m_parameters;
}

} // namespace Dravik::Lumetra
