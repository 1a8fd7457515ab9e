#pragma once

#include <Lumetra/Export.h>
#include <Lumetra/StatisticsVocabulary.h>

#include <map>
#include <string>

namespace Dravik::Lumetra {

/// Receives usage statistics, on the thread that did the work. The library itself sends them nowhere.
class LUMETRA_API IStatisticsEventHandler : public StatisticsVocabulary
{
public:
    using Parameters = std::map<std::string, std::string>;

    virtual ~IStatisticsEventHandler() = default;

    /// An event that counts every time it happens.
    virtual void OnStatistics(const std::string& name, const Parameters& parameters) = 0;

    /// An event that the host should count once, however often it is reported.
    virtual void OnStatisticsOnce(const std::string& name, const Parameters& parameters) = 0;
};

} // namespace Dravik::Lumetra
