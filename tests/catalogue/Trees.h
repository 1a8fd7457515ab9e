#pragma once

#include "support/Serialization.h"

#include <Lumetra/IEffectSettings.h>

#include <initializer_list>
#include <utility>

namespace Dravik::Test {

/// A node that holds these values and nothing else.
inline Core::Property Node(std::initializer_list<std::pair<const char*, Core::PropertyValue>> values)
{
    Core::Property node;
    for (const auto& [key, value] : values)
        node.SetChild(key, value);
    return node;
}

/// A node that holds one list and nothing else.
inline Core::Property NodeWithList(const char* key, std::initializer_list<Core::Property> items)
{
    Core::Property node;
    Core::Property& list = node.SetChild(key, Core::PropertyValue::List{});
    for (const Core::Property& item : items)
        list.Add(item);
    return node;
}

/// The effect as a session gives it back: recreated by its class id and loaded from JSON text.
template <class Settings>
Ptr<Settings> Reloaded(const Ptr<Settings>& effect)
{
    const auto loaded = Lumetra::IEffectSettings::CreateEffectSettings(effect->GetClassId());
    Load(Save(*effect), *loaded);
    return &dynamic_cast<Settings&>(*loaded);
}

} // namespace Dravik::Test
