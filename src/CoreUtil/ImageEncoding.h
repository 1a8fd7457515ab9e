#pragma once

#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Property.h>
#include <Dravik/Proc/Color.h>
#include <Dravik/Proc/DataVideo.h>

#include <mutex>
#include <string>
#include <vector>

namespace Dravik::Lumetra {
class PassThroughSettings;
class SettingsSave;
} // namespace Dravik::Lumetra

namespace Dravik::Lumetra::CoreUtil {

/// A frame whose fully transparent pixels are `color`: a copy if there are any, else the frame itself.
Proc::ConstFramePtr ReplaceTransparentPixels(const Proc::ConstFramePtr& frame, const Proc::Color& color);

/// The bytes of an image file, whose headers state the resolution that `ResolutionToSave` gives. If the settings have a
/// metadata object, it is brought up to date with the resolution and goes into the file, with a thumbnail for JPEG;
/// `leftOut` receives a sentence for each thing that the format has no room for. Throws `LumetraException` when nothing
/// can encode the frame. Each encoder runs, with the save's effects, under `encoderMutex`, and nothing else does.
Ptr<IBlob> EncodeImage(const Proc::ConstFramePtr& frame, const SettingsSave& settings,
                       const PassThroughSettings& passThrough, const Core::Property& codecParameters,
                       std::mutex& encoderMutex, std::vector<std::string>& leftOut);

} // namespace Dravik::Lumetra::CoreUtil
