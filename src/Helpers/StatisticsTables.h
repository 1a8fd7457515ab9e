#pragma once

#include <map>
#include <string>

/// Translations from the library's keys and values to the words of the usage statistics.
namespace Dravik::Lumetra::Helpers::StatisticsHelper {

using NameTable = std::map<std::string, std::string>;

/// How one parameter is reported.
struct StatisticsPropertyEvent
{
    std::string Event;  ///< The key to report it under; empty keeps its own.
    NameTable Values{}; ///< Values that are not listed pass unchanged.
};

using PropertyTable = std::map<std::string, StatisticsPropertyEvent>;

NameTable UnitNames();

// By the class id of the painter's settings.
NameTable SelectionToolNames();
NameTable BackgroundToolNames();
NameTable EffectBrushToolNames();
NameTable EffectsPackageToolNames();

// By the key under which a shape saves the property.
PropertyTable PastePropertyEvents();
PropertyTable LinePropertyEvents();
PropertyTable TextPropertyEvents();

} // namespace Dravik::Lumetra::Helpers::StatisticsHelper
