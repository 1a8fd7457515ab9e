#pragma once

#include "Proc/Effects/Mat.h"

namespace Dravik::Proc {

/// Typical of a large hole; a small one takes fewer, and no time to speak of.
inline constexpr int kInpaintPasses = 150;

/// Replaces the pixels of `picture` where `hole` is 255 by texture from the rest of it.
void FillFromPatches(cv::Mat3b picture, const cv::Mat1b& hole, int patchRadius, Job& job);

} // namespace Dravik::Proc
