#pragma once

#include "Proc/Effects/Mat.h"

namespace Dravik::Proc {

/// What GaussianBlur and BoxBlur count as, for Job::ExpectPasses.
inline constexpr int kBlurPasses = 2;

/// Gaussian blur of an 8-bit image with one to four channels, mirrored at its edges. `target` has the size and type of
/// `source` and may be the same image. A deviation of 0 leaves that axis alone.
///
/// The cost does not grow with the deviation. A result depends on the pixels within GaussianReach alone, not on their
/// place, so blurring a window with that margin gives the same bytes as blurring the whole.
void GaussianBlur(const cv::Mat& source, const cv::Mat& target, double devX, double devY, Job& job);

/// The same for a whole frame, into a new one. Every byte is blurred by itself, alpha included.
FramePtr GaussianBlur(const IDataVideo& source, double deviation, Job& job);

/// Like GaussianBlur, but repeats a box filter of these deviations.
void BoxBlur(const cv::Mat& source, const cv::Mat& target, double devX, double devY, int repeats, Job& job);

/// How many pixels far a blur of this deviation reads.
int GaussianReach(double deviation);

} // namespace Dravik::Proc
