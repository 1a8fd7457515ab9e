#pragma once

#include <Lumetra/Shapes/ShapeInfo.h>

#include <map>
#include <string>

namespace Dravik::Lumetra {

/// Puts the state of the editing into the words of the usage statistics.
class LUMETRA_API ILumetraTracker
{
public:
    using Parameters = std::map<std::string, std::string>;

    virtual ~ILumetraTracker() = default;

    /// Adds what has been done to the picture, for a "FILE_SAVED" event. Entries that exist stay.
    virtual void TrackFileSaved(Parameters& parameters) const = 0;
    /// File name and size of the picture, or "ERROR" with the reason why not. Never throws.
    virtual Parameters GetErrorParameters() const = 0;
    /// Passes an event of the host's own to IStatisticsEventHandler::OnStatisticsOnce.
    virtual void SendStatistics(const std::string& name, const Parameters& parameters) = 0;
    /// Replaces `parameters` by those of the shape as the history has it, and returns the name of its kind, which is
    /// empty for a cut-out and a lasso. Throws LumetraError::InvalidInput for a shape that is not in the history.
    virtual std::string GetPresetParameters(const ShapeInfo& shape, Parameters& parameters) const = 0;
};

} // namespace Dravik::Lumetra
