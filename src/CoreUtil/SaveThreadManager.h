#pragma once

#include <Dravik/Core/Property.h>
#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/ICoreEventHandler.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravik::Lumetra {
class ILumetraUndo;
class PassThroughSettings;
} // namespace Dravik::Lumetra

namespace Dravik::Lumetra::CoreUtil {

/// Turns save requests into bytes; it writes no file.
///
/// A request whose settings say to wait runs on the caller's thread, and returns its result or throws. Any other
/// returns an empty event at once and runs on the manager's thread, where one of the callbacks receives the result or
/// what the request threw, as the caller would have received it. One request can wait for that thread: a newer one
/// replaces it, and it is never heard of. What an image's format has no room for is told, a sentence each, on the
/// thread that encodes it, before the result, and outside the encoder's lock.
class SaveThreadManager
{
public:
    using SavedEvent = ICoreEventHandler::SavedEvent;
    using Callback = std::function<void(SavedEvent)>;
    using FailureCallback = std::function<void(const std::exception_ptr&)>;
    using LeftOutCallback = std::function<void(const std::string& sentence, const SettingsSave& settings)>;

    SaveThreadManager(Callback onSaved, FailureCallback onFailed, LeftOutCallback onLeftOut = {});
    /// Waits for a save in progress and its callback, so it must not run inside one. Drops a request that waits.
    ~SaveThreadManager();

    /// Encodes the frame, which nobody may write to meanwhile, with the resolution and the settings' metadata.
    /// `leftOut` is what the caller knows the image to leave out already, and is told first.
    SavedEvent SaveImage(const Proc::ConstFramePtr& frame, const SettingsSave& settings,
                         const PassThroughSettings& passThrough, const Core::Property& codecParameters,
                         std::vector<std::string> leftOut = {});

    /// Packs the dump, with `history` added to it, and all frames of that history into an archive. The history's
    /// records go to the archive from then on, so it must be one made for this purpose.
    SavedEvent SaveProject(const SettingsSave& settings, std::string sessionDump, const Ptr<ILumetraUndo>& history);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Dravik::Lumetra::CoreUtil
