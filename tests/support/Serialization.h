#pragma once

#include <Dravik/Tavrin/Serializer.h>

#include <functional>
#include <string>
#include <vector>

namespace Dravik::Test {

/// The tree that the object writes.
inline Core::Property Save(const Tavrin::ISerializableBase& object)
{
    Core::Property tree;
    object.Serialize(Tavrin::SerializerProperty::Create(tree));
    return tree;
}

/// Loads the object from the tree, by way of its JSON text.
inline void Load(const Core::Property& tree, Tavrin::ISerializableBase& object)
{
    Core::Property parsed = Core::PropertySerializer::FromJson(Core::PropertySerializer::ToJson(tree));
    object.Deserialize(Tavrin::SerializerProperty::Create(parsed));
}

/// The names of a node's children, in order.
inline std::vector<std::string> KeysOf(const Core::Property& node)
{
    std::vector<std::string> keys;
    for (const Core::Property& child : node)
        keys.push_back(child.Name());
    return keys;
}

/// Calls `load` with copies of `tree` in which one node at a time, at any depth, has given way to something of another
/// kind: a text, a negative, huge or undefined number, an empty node, a list of odd items or a node of unknown class.
void ForEachDamagedTree(const Core::Property& tree, const std::function<void(const Core::Property&)>& load);

} // namespace Dravik::Test

namespace Dravik::Core {

inline void PrintTo(const Property& tree, std::ostream* stream)
{
    *stream << PropertySerializer::ToJson(tree);
}

} // namespace Dravik::Core
