#pragma once

#include <Dravik/Core/Path.h>
#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/Settings/MetadataSettings.h>
#include <Lumetra/Settings/SettingsCore.h>

#include <cstdint>
#include <string>

// What a freshly opened image goes through, in this order, before it becomes the first step. The two checks that resize
// leave `holder` alone when there is nothing to do; it may be the very pointer that is passed as `picture`.
namespace Dravik::Lumetra::Helpers {

/// Gives the step the resolution that the metadata state, fractions and unit alike (they hold a PNG file's pHYs, a
/// TIFF file's tags, the EXIF, else a JPEG file's JFIF header), else that of a bitmap's header, else 96 dpi. The tags
/// stay as they are, and notes in the metadata record what the step got and whether it was assumed.
void CheckResolution(SettingsCore& step, const ioPath& path, const std::string& codecId,
                     const Ptr<Proc::IImageMetadata>& metadata);

/// Stretches a picture whose pixels are not square along its sparser direction, by the exact ratio of the two
/// densities, and makes the resolution tags square at the denser one, in their own unit. The step keeps the resolution
/// that CheckResolution gave it, which is already the denser one.
void CheckAspect(Proc::FramePtr& holder, SettingsCore& step, const Proc::FramePtr& picture,
                 const Ptr<Proc::IImageMetadata>& metadata);

/// Notes the TIFF compression that comes closest to the original's among the format settings. A tag that is no known
/// number changes nothing.
void CheckCompression(MetadataSettings& settings);

/// Resizes the picture to the size that the host has asked for. A side that is not positive stays as it is.
void CheckImageSize(Proc::FramePtr& holder, const Proc::FramePtr& picture, std::int32_t width, std::int32_t height);

} // namespace Dravik::Lumetra::Helpers
