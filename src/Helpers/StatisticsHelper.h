#pragma once

#include <Dravik/Tavrin/Serializer.h>

#include <map>
#include <string>

/// Puts what the library knows about an action into the vocabulary of the usage statistics. Any thread may call.
namespace Dravik::Lumetra::Helpers::StatisticsHelper {

using Parameters = std::map<std::string, std::string>;

/// Whether the strokes of the painter with this class id are reported.
bool IsPainterTracked(const std::string& classId);

/// Whether this "_APPLIED" event has a report of its own, so that applying effects must not send it.
bool IsSpecialAppliedEvent(const std::string& eventName);

/// Adds the plain values that `settings` saves, keeping entries that exist, and applies the rule of its class.
/// Returns false, having changed nothing, for an event that is never reported.
bool MakeSettingsParams(const std::string& eventName, const Tavrin::ISerializableBase& settings,
                        Parameters& parameters);

/// Replaces `parameters` by `given` as the event's rule reshapes it.
/// Returns false, having changed nothing, for an event that is never reported.
bool MakeEventParams(const std::string& eventName, const Parameters& given, Parameters& parameters);

} // namespace Dravik::Lumetra::Helpers::StatisticsHelper
