#pragma once

#include "Proc/Effects/Mat.h"

namespace Dravik::Proc {

// Every other value of a trimap is unknown.
inline constexpr std::uint8_t kTrimapBackground = 0;
inline constexpr std::uint8_t kTrimapForeground = 255;

inline constexpr int kMattePasses = 3;

/// Replaces each unknown byte of `trimap` by the foreground's share of that pixel of `picture`. False, with the trimap
/// unchanged, when none of it is known.
bool SolveMatte(const cv::Mat3b& picture, cv::Mat1b trimap, Job& job);

} // namespace Dravik::Proc
