#pragma once

#include "Proc/Effects/Driver.h"

namespace Dravik::Proc {

/// Throws EffectException unless there is a frame and it is grey.
void RequireMask(const IDataVideo* mask);

/// Throws EffectException unless the frames have one size.
void RequireSameSize(const IDataVideo& first, const IDataVideo& second);

/// A view of the mask if it has the picture's size, else a stretched copy.
FramePtr MaskFor(const IDataVideo& picture, const IDataVideo* mask, Job& job);

/// The rectangle as seen from the top left corner of `outer`, which contains it.
constexpr CropInfo Within(const CropInfo& rect, const CropInfo& outer)
{
    return {rect.Left - outer.Left, rect.Right - outer.Left, rect.Top - outer.Top, rect.Bottom - outer.Top};
}

} // namespace Dravik::Proc
