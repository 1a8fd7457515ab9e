/*
 * Does the storing that effects have in common. An effect writes its implementation name and
 * helper settings and then lets its concrete class add the parameters; loading runs in the same
 * order. In a list each effect gets an item of its own, and DeserializeEffect uses the class id of
 * the stored node to create the right object before that object reads itself.
 */
#include <Lumetra/Effects/EffectSettings.h>

#include "CoreUtil/SerializerHelper.h"
#include "Interfaces/EffectLists.h"

#include <Dravik/Proc/ImplNames.h>
#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra {

void EffectSettings::Serialize(const Tavrin::WriterPtr& writer, const std::string& key, const EffectList& effects)
{
    Serialize(writer, key, ToConstList(effects));
}

void EffectSettings::Serialize(const Tavrin::WriterPtr& writer, const std::string& key, const ConstEffectList& effects)
{
    // Checked before the list is created, so a null effect leaves no half-written list behind.
    RefuseNullEffects(effects);
    const auto list = writer->CreateList(key);
    for (const auto& effect : effects)
        list->AddItem()->Set(EFFECT, *effect);
}

void EffectSettings::Deserialize(const Tavrin::ReaderPtr& reader, const std::string& key, EffectList& effects)
{
    // The list is emptied first, so a missing key yields no effects; after the throw below it
    // holds the items read before the bad one.
    effects.clear();
    const auto list = reader->GetList(key);
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i) {
        auto effect = DeserializeEffect(list->GetItem(i), EFFECT);
        if (!effect)
            DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                         << TagDescription("An item of the list " + key + " holds no effect"));
        effects.push_back(std::move(effect));
    }
}

Ptr<IEffectSettings> EffectSettings::DeserializeEffect(const Tavrin::ReaderPtr& reader, const std::string& key)
{
    const auto node = reader->GetChild(key);
    // Null stands for a missing key, which a caller may accept as no effect or, like the list
    // loader, refuse.
    if (!node)
        return nullptr;
    auto effect = CreateEffectSettings(node->GetNodeClassId());
    effect->Deserialize(node);
    return effect;
}

EffectSettings::EffectSettings() : m_implName(Proc::ImplNames::DEFAULT) {}

void EffectSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(IMPL_NAME, m_implName);
    writer->Set(HELPER_SETTINGS, m_helperSettings);
    SaveParameters(writer);
}

void EffectSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(IMPL_NAME, m_implName);
    reader->Read(HELPER_SETTINGS, m_helperSettings);
    LoadParameters(reader);
}

void EffectSettings::SaveProperties(const Tavrin::WriterPtr& writer) const
{
    CoreUtil::SerializerHelper::SerializeSettingsReflection(writer, GetEffectSettings());
}

void EffectSettings::LoadProperties(const Tavrin::ReaderPtr& reader)
{
    CoreUtil::SerializerHelper::DeserializeSettingsReflection(reader, GetEffectSettingsRef());
}

} // namespace Dravik::Lumetra
