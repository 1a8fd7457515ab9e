#pragma once

#include "Proc/Metadata/Exif.h"

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/ImageMetadata.h>

namespace Dravik::Proc::Metadata {

/// How a stored picture has to be read to come out upright.
struct Orientation
{
    bool Transposed = false; ///< Stored columns are upright rows.
    bool FromRight = false;
    bool FromBottom = false;

    /// Upright when the tag is absent or has no valid value.
    static Orientation Of(const Exif& tags);

    bool operator==(const Orientation&) const = default;
};

/// The frame itself when it is upright already.
FramePtr MakeUpright(const FramePtr& frame, const Orientation& orientation);

/// Makes the metadata describe the upright picture, so that no viewer turns that again.
void MarkUpright(IImageMetadata& metadata);

} // namespace Dravik::Proc::Metadata
