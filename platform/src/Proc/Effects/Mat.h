#pragma once

#include <Dravik/Proc/DataVideo.h>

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

inline cv::Rect AsRect(const CropInfo& rect)
{
    return {static_cast<int>(rect.Left), static_cast<int>(rect.Top), static_cast<int>(rect.Width()),
            static_cast<int>(rect.Height())};
}

} // namespace Dravik::Proc
