/*
 * Checks masks and frame sizes on behalf of effects, and fits a mask to a picture by way of the
 * resizer.
 */
#include "Proc/Effects/Masks.h"

#include <Dravik/Proc/Settings/Geometry.h>

namespace Dravik::Proc {

void RequireMask(const IDataVideo* mask)
{
    if (!mask || mask->GetPixelFormat() != PixFmt::Gray)
        ThrowEffectError("The effect needs a mask, which is a grey frame");
}

void RequireSameSize(const IDataVideo& first, const IDataVideo& second)
{
    if (!first.GetFrameInfo().HasSizeOf(second.GetFrameInfo()))
        ThrowEffectError("The effect needs frames of one size");
}

FramePtr MaskFor(const IDataVideo& picture, const IDataVideo* mask, Job& job)
{
    // Has to come first, as the mask is dereferenced below.
    RequireMask(mask);
    const SettingsResizer stretch(ResizerFrameSize::Of(picture.GetFrameInfo()), SettingsResizer::ResizeMode::Exact);
    // The job takes a FramePtr, which the view provides without copying pixels.
    return job.Run(stretch, mask->Copy(CopyMode::View));
}

} // namespace Dravik::Proc
