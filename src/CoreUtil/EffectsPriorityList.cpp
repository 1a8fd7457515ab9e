#include "CoreUtil/EffectsPriorityList.h"

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Detail.h>

#include <limits>
#include <string_view>
#include <utility>

namespace Dravik::Lumetra::CoreUtil {

namespace {

// The generic wrapper has one class id for every effect that it may hold, so it is known by what it holds.
std::pair<int, std::string_view> SortKey(const IEffectSettings& effect)
{
    const std::string& classId =
        effect.HasEffectSettings() ? effect.GetEffectSettings().GetClassId() : effect.GetClassId();
    const auto& priorities = GetEffectPriorities();
    const auto found = priorities.find(classId);
    return {found == priorities.end() ? 0 : found->second, classId};
}

} // namespace

const std::map<std::string, int>& GetEffectPriorities()
{
    using Limits = std::numeric_limits<int>;
    static const std::map<std::string, int> priorities = {
        {Proc::SettingsEffectInverseDiffusion::CLASS_ID, Limits::min() + 1},
        {Proc::SettingsEffectSmartBlur::CLASS_ID, Limits::max() - 1},
        {Proc::SettingsEffectColorBalance::CLASS_ID, Limits::max()},
    };
    return priorities;
}

bool CompareEffectPriority(const Ptr<IEffectSettings>& a, const Ptr<IEffectSettings>& b)
{
    return SortKey(*a) < SortKey(*b);
}

} // namespace Dravik::Lumetra::CoreUtil
