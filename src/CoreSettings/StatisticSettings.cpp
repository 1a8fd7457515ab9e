/*
 * Turns a flag into the vocabulary's yes or no value and hands that to AddSetting.
 */
#include <Lumetra/Settings/StatisticSettings.h>
#include <Lumetra/StatisticsVocabulary.h>

namespace Dravik::Lumetra {

void StatisticSettings::AddSetting(const std::string& key, bool value)
{
    AddSetting(key, value ? StatisticsVocabulary::VAL_YES : StatisticsVocabulary::VAL_NO);
}

} // namespace Dravik::Lumetra
