// The functions of IEffectSettings over lists of effects: finding one by class id, comparing, refusing nulls.
#include <Lumetra/IEffectSettings.h>

#include "Interfaces/EffectLists.h"

#include <Lumetra/Exceptions.h>

#include <algorithm>
#include <string>

namespace Dravik::Lumetra {
namespace {

// Gives the list's own pointer to the first match, so the caller shares the object with the list,
// or null when nothing matches.
template <class List>
typename List::value_type FindIn(const List& effects, const std::string& classId)
{
    // Entries are dereferenced unchecked, so none may be null before the match.
    const auto found = std::ranges::find_if(effects, [&](const auto& effect) { return effect->Holds(classId); });
    return found == effects.end() ? nullptr : *found;
}

template <class List>
void RefuseNulls(const List& effects)
{
    // Stops at the first null: for {a, null, null} the message names entry 1.
    const auto null = std::ranges::find(effects, nullptr);
    if (null != effects.end())
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("Effect list entry " + std::to_string(null - effects.begin()) + " is null"));
}

} // namespace

void RefuseNullEffects(const EffectList& effects)
{
    RefuseNulls(effects);
}

void RefuseNullEffects(const ConstEffectList& effects)
{
    RefuseNulls(effects);
}

Ptr<IEffectSettings> IEffectSettings::Find(const EffectList& effects, const std::string& classId)
{
    return FindIn(effects, classId);
}

Ptr<const IEffectSettings> IEffectSettings::Find(const ConstEffectList& effects, const std::string& classId)
{
    return FindIn(effects, classId);
}

bool IEffectSettings::Equals(const Ptr<const IEffectSettings>& a, const Ptr<const IEffectSettings>& b)
{
    // Two nulls are equal, and one null equals nothing else. The contents are compared only when
    // both pointers are set and differ.
    return a == b || (a && b && *a == *b);
}

bool IEffectSettings::Equal(const ConstEffectList& a, const ConstEffectList& b)
{
    // Order counts, and lists of different lengths are unequal.
    return std::ranges::equal(a, b, Equals);
}

ConstEffectList IEffectSettings::ToConstList(const EffectList& effects)
{
    // Only the pointers are copied; both lists refer to the same effects.
    return {effects.begin(), effects.end()};
}

bool IEffectSettings::Holds(const std::string& classId) const
{
    // The check comes first so that settings are requested only from an effect that has them.
    return HasEffectSettings() && GetEffectSettings().GetClassId() == classId;
}

void CloneEffects(const EffectList& source, EffectList& target)
{
    RefuseNullEffects(source);
    // The clones are gathered aside and moved in last, so a Clone that throws leaves the target as
    // it was, and source and target may be the same list.
    EffectList clones;
    clones.reserve(source.size());
    for (const auto& effect : source)
        clones.push_back(effect->Clone());
    target = std::move(clones);
}

bool IsEqualEffects(const EffectList& a, const EffectList& b)
{
    return std::ranges::equal(a, b, IEffectSettings::Equals);
}

} // namespace Dravik::Lumetra
