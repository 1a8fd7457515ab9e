#pragma once

#include <Lumetra/IEffectSettings.h>

#include <map>
#include <set>
#include <string>

namespace Dravik::Lumetra::CoreUtil {

/// The few effects whose place in a package matters, by class id. All others have priority 0; lower runs earlier.
const std::map<std::string, int>& GetEffectPriorities();

/// Whether `a` runs before `b`: by priority, then by the class id of the parameters that each holds.
bool CompareEffectPriority(const Ptr<IEffectSettings>& a, const Ptr<IEffectSettings>& b);

/// The effects of a package in running order, at most one of each class.
class EffectsPriorityList : public std::set<Ptr<IEffectSettings>, decltype(&CompareEffectPriority)>
{
public:
    explicit EffectsPriorityList(key_compare compare = &CompareEffectPriority) : set(compare) {}
};

} // namespace Dravik::Lumetra::CoreUtil
