#pragma once

#include "Proc/Effects/Driver.h"

#include <opencv2/core.hpp>

namespace Dravik::Proc {

/// An OpenCV header over a frame's pixels, valid while the frame lives. Hand OpenCV its destination this way, rather
/// than letting it allocate. It has no read-only matrices: do not write to that of a frame which is not yours.
inline cv::Mat AsMat(const IDataVideo& frame)
{
    const ConstPlane plane = frame.GetPlane();
    return {static_cast<int>(frame.GetHeight()), static_cast<int>(frame.GetWidth()),
            CV_8UC(frame.GetFormatDescription().BytesPerPixel), const_cast<std::uint8_t*>(plane.Data), plane.Stride};
}

inline cv::Mat Band(const cv::Mat& mat, std::uint32_t begin, std::uint32_t end)
{
    return mat.rowRange(static_cast<int>(begin), static_cast<int>(end));
}

/// One pass of `work(cv::Range rows)` over a matrix. `pixelCost` is the work for each pixel: see Job::ForEachBand.
template <class Work>
void ForEachBand(Job& job, const cv::Mat& mat, const Work& work, std::uint64_t pixelCost = 1)
{
    job.ForEachBand(mat.rows, mat.cols * pixelCost, [&](std::uint32_t begin, std::uint32_t end) {
        work(cv::Range(static_cast<int>(begin), static_cast<int>(end)));
    });
}

/// The bytes of a pixel of this colour.
inline cv::Scalar AsScalar(Color color, PixFmt format)
{
    return cv::sum(AsMat(*DataVideoFF::Create(format, {1, 1}, color)));
}

inline cv::Rect AsRect(const CropInfo& rect)
{
    return {static_cast<int>(rect.Left), static_cast<int>(rect.Top), static_cast<int>(rect.Width()),
            static_cast<int>(rect.Height())};
}

} // namespace Dravik::Proc
