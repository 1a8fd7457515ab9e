#pragma once

#include "Proc/Effects/Driver.h"
#include "Proc/Effects/Mat.h"
#include "Proc/Effects/Rgb.h"

#include <opencv2/core.hpp>

#include <array>
#include <functional>
#include <span>

namespace Dravik::Proc {

// The pieces of which the looks are made. They work in one format, whatever that of the frame, and keep its alpha.

inline constexpr std::uint32_t kAlphaBits = 0xFF000000;

inline cv::Size SizeOf(const IDataVideo& frame)
{
    return {static_cast<int>(frame.GetWidth()), static_cast<int>(frame.GetHeight())};
}

inline float ShorterSide(const IDataVideo& frame)
{
    return static_cast<float>(std::min(frame.GetWidth(), frame.GetHeight()));
}

/// Gets row `y` as Color::rgba() words, and changes them.
using RowPainter = std::function<void(std::span<std::uint32_t> row, int y)>;

/// One pass that repaints every row. It may work in place (see InPlaceTarget), so `paint` must not read `source`.
FramePtr PaintRows(const FramePtr& source, Job& job, const RowPainter& paint);

/// One pass that gives each pixel the colour `shader(colour)`, or `shader(colour, x, y)` if it takes those.
template <class Shader>
FramePtr Shade(const FramePtr& source, Job& job, const Shader& shader)
{
    return PaintRows(source, job, [&](std::span<std::uint32_t> row, [[maybe_unused]] int y) {
        const int width = static_cast<int>(row.size());
        for (int x = 0; x < width; ++x) {
            Rgb color = Rgb::Unpack(row[x]);
            if constexpr (std::is_invocable_v<Shader, Rgb>)
                color = shader(color);
            else
                color = shader(color, x, y);
            row[x] = (row[x] & kAlphaBits) | color.Pack();
        }
    });
}

/// A grey frame for a shader to look into: a mask, or the luma of a picture.
class GrayPicture
{
public:
    explicit GrayPicture(FramePtr frame) : m_frame(std::move(frame)), m_pixels(AsMat(*m_frame)) {}

    /// One pass.
    static GrayPicture LumaOf(const IDataVideo& source, Job& job);
    /// kBlurPasses passes.
    GrayPicture Blurred(double deviation, Job& job) const;

    float operator()(int x, int y) const { return m_pixels(y, x) * kLevel; }
    /// Beyond the edges is what is on them.
    float Clamped(int x, int y) const
    {
        return (*this)(std::clamp(x, 0, m_pixels.cols - 1), std::clamp(y, 0, m_pixels.rows - 1));
    }

    const FramePtr& GetFrame() const { return m_frame; }

private:
    FramePtr m_frame;
    cv::Mat1b m_pixels;
};

/// Colours for a shader to look into.
class Picture
{
public:
    /// Uninitialised.
    explicit Picture(cv::Size size);
    /// A copy, in one pass.
    Picture(const IDataVideo& source, Job& job);

    /// 1 + kBlurPasses passes.
    static Picture Blurred(const IDataVideo& source, double deviation, Job& job);

    cv::Size GetSize() const { return m_pixels.size(); }
    const FramePtr& GetFrame() const { return m_frame; }

    Rgb operator()(int x, int y) const { return Rgb::Unpack(m_pixels.ptr<std::uint32_t>(y)[x]); }
    float OpacityAt(int x, int y) const { return m_pixels(y, x)[3] * kLevel; }
    void Set(int x, int y, Rgb color) { m_pixels.ptr<std::uint32_t>(y)[x] = kAlphaBits | color.Pack(); }

    /// Interpolates between pixels, whose centres have whole coordinates. Beyond the edges is what is on them.
    Rgb Sample(cv::Point2f at) const;

private:
    FramePtr m_frame;
    cv::Mat4b m_pixels;
};

/// Gives each pixel the colour found at `origin(pixel)`.
template <class Origin>
FramePtr Warp(const FramePtr& source, Job& job, const Origin& origin)
{
    job.ExpectPasses(2);
    const Picture picture(*source, job);
    return Shade(source, job, [&](Rgb color, int x, int y) {
        const cv::Point2f pixel = cv::Point(x, y);
        const cv::Point2f from = origin(pixel);
        return from == pixel ? color : picture.Sample(from);
    });
}

/// One pass over tiles that cover an area, on all processors. They are large enough for a margin of `reach` pixels
/// around each not to dominate the work, and their corners are multiples of 256.
void ForEachTile(cv::Size area, int reach, Job& job, const std::function<void(const cv::Rect& tile)>& work);

/// Red, green and blue from 0 to 1.
using Planes = std::array<cv::Mat1f, 3>;

/// One pass of a filter that reads up to `reach` pixels far. It gets a tile at a time, with a margin that wide which is
/// mirrored at the frame's edges, and changes the planes; what it leaves in the margin does not matter.
FramePtr FilterTiles(const IDataVideo& source, int reach, Job& job, const std::function<void(Planes&)>& filter);

/// The same for a filter of the luma alone, which returns the new luma.
FramePtr FilterLuma(const IDataVideo& source, int reach, Job& job,
                    const std::function<cv::Mat1f(const cv::Mat1f& luma)>& filter);

cv::Mat1f LumaOf(const Planes& planes);
/// The mean of the square around each value.
cv::Mat1f BoxMean(const cv::Mat1f& plane, int radius);
/// For small deviations; it reads GaussianReach pixels far.
cv::Mat1f GaussianMean(const cv::Mat1f& plane, double deviation);
/// The guided filter with the plane as its own guide: smooths where the variance is below `flatVariance`. It reads
/// twice the radius far.
cv::Mat1f SmoothKeepingEdges(const cv::Mat1f& plane, int radius, double flatVariance);

} // namespace Dravik::Proc
