/*
 * Repaints, samples and filters frames in RGBA, whatever their own format, and converts the
 * results back. PaintRows takes a row at a time and may work in place. FilterTiles takes tiles
 * with a margin, hands their colours to a filter as float planes and writes to a new frame;
 * FilterLuma builds on it. The functions on single planes at the end suit such filters, whose
 * `reach` must cover how far they read.
 */
#include "Proc/Effects/Picture.h"

#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Interpolation.h"
#include "Proc/Effects/Rows.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace Dravik::Proc {
namespace {

constexpr int kTileUnit = 256;
/// Makes every tile a band of its own.
constexpr std::uint64_t kTileCost = UINT32_MAX;

const PixFmtDescription& WorkingFormat()
{
    return *PixFmtDescription::Find(PixFmt::Rgba);
}

// The result has the tile's size plus the margin on every side, even at the frame's edge. For a
// tile of 256 at the left edge and a margin of 10, columns 0 to 265 are read and 10 more are
// mirrored.
cv::Mat4b ReadWithMargin(const IDataVideo& source, const cv::Rect& tile, int margin)
{
    const cv::Rect wanted = tile - cv::Point(margin, margin) + cv::Size(2 * margin, 2 * margin);
    const cv::Rect present = wanted & cv::Rect({}, SizeOf(source));
    const cv::Mat from = AsMat(source)(present);
    const RowConverter convert(source.GetFormatDescription(), WorkingFormat());
    cv::Mat4b pixels(present.size());
    for (int y = 0; y < pixels.rows; ++y)
        convert(from.ptr(y), pixels.ptr(y), pixels.cols);

    const cv::Point before = present.tl() - wanted.tl();
    const cv::Point after = wanted.br() - present.br();
    cv::Mat4b padded;
    cv::copyMakeBorder(pixels, padded, before.y, after.y, before.x, after.x, cv::BORDER_REFLECT);
    return padded;
}

} // namespace

FramePtr PaintRows(const FramePtr& source, Job& job, const RowPainter& paint)
{
    // This may be the source itself. Each row is loaded into a buffer before it is stored, so that
    // does no harm.
    FramePtr result = InPlaceTarget(source);
    const ConstPlane from = source->GetPlane();
    const Plane to = result->GetWritablePlane();
    const RowConverter load(source->GetFormatDescription(), WorkingFormat());
    const RowConverter store(WorkingFormat(), source->GetFormatDescription());
    job.ForEachBand(*source, [&](std::uint32_t begin, std::uint32_t end) {
        // One buffer for each band, so that threads share none.
        std::vector<std::uint32_t> row(source->GetWidth());
        auto* bytes = reinterpret_cast<std::uint8_t*>(row.data());
        for (std::uint32_t y = begin; y < end; ++y) {
            load(from.Row(y), bytes, row.size());
            paint(row, static_cast<int>(y));
            store(bytes, to.Row(y), row.size());
        }
    });
    return result;
}

GrayPicture GrayPicture::LumaOf(const IDataVideo& source, Job& job)
{
    return GrayPicture(CopyAs(source, PixFmt::Gray, job));
}

GrayPicture GrayPicture::Blurred(double deviation, Job& job) const
{
    return GrayPicture(GaussianBlur(*m_frame, deviation, job));
}

// The header relies on the frame being made first, which the order of the members ensures. As the
// frame has four bytes per pixel, `m_pixels` shares its memory instead of holding a converted
// copy.
Picture::Picture(cv::Size size)
    : m_frame(DataVideoFF::Create(PixFmt::Rgba,
                                  {static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)})),
      m_pixels(AsMat(*m_frame))
{}

Picture::Picture(const IDataVideo& source, Job& job)
    : m_frame(CopyAs(source, PixFmt::Rgba, job)), m_pixels(AsMat(*m_frame))
{}

Picture Picture::Blurred(const IDataVideo& source, double deviation, Job& job)
{
    const Picture sharp(source, job);
    Picture blurred(sharp.GetSize());
    GaussianBlur(sharp.m_pixels, blurred.m_pixels, deviation, deviation, job);
    return blurred;
}

Rgb Picture::Sample(cv::Point2f at) const
{
    using Codec = SampleCodec<4, -1>;
    // With 0 as the first argument, std::max also turns NaN into 0, so the conversion to int below
    // is defined.
    const float x = std::min(std::max(0.0F, at.x), static_cast<float>(m_pixels.cols - 1));
    const float y = std::min(std::max(0.0F, at.y), static_cast<float>(m_pixels.rows - 1));
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);
    // In the last column there is no right neighbour to read, so the pixel is mixed with itself.
    const int right = std::min(left + 1, m_pixels.cols - 1);
    const auto between = [](const auto& a, const auto& b, float share) {
        return a + (b - a) * cv::v_setall_f32(share);
    };
    const auto inRow = [&](int row) {
        return between(Codec::Load(m_pixels(row, left).val), Codec::Load(m_pixels(row, right).val),
                       x - static_cast<float>(left));
    };
    float rgba[4];
    cv::v_store(rgba, between(inRow(top), inRow(std::min(top + 1, m_pixels.rows - 1)), y - static_cast<float>(top)));
    return Rgb(rgba[0], rgba[1], rgba[2]) * kLevel;
}

void ForEachTile(cv::Size area, int reach, Job& job, const std::function<void(const cv::Rect&)>& work)
{
    // More than three times the reach, so a tile with its margin has less than 2.8 times the
    // pixels of the tile alone. The side is 256 up to a reach of 85 and 512 from 86.
    const int side = kTileUnit * (1 + 3 * reach / kTileUnit);
    const int columns = (area.width + side - 1) / side;
    const int rows = (area.height + side - 1) / side;
    job.ForEachBand(columns * rows, kTileCost, [&](std::uint32_t begin, std::uint32_t end) {
        // Tiles are numbered row by row and cut off at the area's edge. In 1000 x 600 pixels with
        // a side of 256 there are 4 x 3; number 11 starts at (768, 512) and measures 232 x 88.
        for (auto i = static_cast<int>(begin); i < static_cast<int>(end); ++i)
            work(cv::Rect(i % columns * side, i / columns * side, side, side) & cv::Rect({}, area));
    });
}

FramePtr FilterTiles(const IDataVideo& source, int reach, Job& job, const std::function<void(Planes&)>& filter)
{
    // Always a new frame: other tiles still read their margins from the source.
    FramePtr result = CreateLike(source);
    const RowConverter store(WorkingFormat(), source.GetFormatDescription());
    ForEachTile(SizeOf(source), reach, job, [&](const cv::Rect& tile) {
        std::array<cv::Mat, 4> channels;
        cv::split(ReadWithMargin(source, tile, reach), channels.data());
        Planes planes;
        // Only the three colours become planes. Alpha stays in the fourth channel and is merged
        // back unchanged.
        for (std::size_t i = 0; i < planes.size(); ++i)
            channels[i].convertTo(planes[i], CV_32F, kLevel);

        filter(planes);

        // The conversion rounds and clips, so a filter may leave values outside 0 to 1. It must
        // keep the size of the planes, though.
        for (std::size_t i = 0; i < planes.size(); ++i)
            planes[i].convertTo(channels[i], CV_8U, 255);
        cv::Mat pixels;
        cv::merge(channels.data(), channels.size(), pixels);
        cv::Mat to = AsMat(*result)(tile);
        for (int y = 0; y < tile.height; ++y)
            store(pixels.ptr(reach + y, reach), to.ptr(y), tile.width);
    });
    return result;
}

FramePtr FilterLuma(const IDataVideo& source, int reach, Job& job,
                    const std::function<cv::Mat1f(const cv::Mat1f&)>& filter)
{
    return FilterTiles(source, reach, job, [&](Planes& planes) {
        const cv::Mat1f luma = LumaOf(planes);
        const cv::Mat1f change = filter(luma) - luma;
        // Adding one change to all three planes keeps the differences between them, and so the
        // tint.
        for (cv::Mat1f& plane : planes)
            plane += change;
    });
}

cv::Mat1f LumaOf(const Planes& planes)
{
    // The luma of each pure primary serves as its weight, which keeps this in step with Rgb::Luma.
    return planes[0] * Rgb(1, 0, 0).Luma() + planes[1] * Rgb(0, 1, 0).Luma() + planes[2] * Rgb(0, 0, 1).Luma();
}

cv::Mat1f BoxMean(const cv::Mat1f& plane, int radius)
{
    cv::Mat1f mean;
    cv::blur(plane, mean, {2 * radius + 1, 2 * radius + 1});
    return mean;
}

cv::Mat1f GaussianMean(const cv::Mat1f& plane, double deviation)
{
    const int size = 2 * GaussianReach(deviation) + 1;
    cv::Mat1f mean;
    cv::GaussianBlur(plane, mean, {size, size}, deviation);
    return mean;
}

cv::Mat1f SmoothKeepingEdges(const cv::Mat1f& plane, int radius, double flatVariance)
{
    const cv::Mat1f mean = BoxMean(plane, radius);
    // Rounding can make the difference negative, hence the maximum. The tiny addition prevents 0 /
    // 0 where the plane is even and `flatVariance` is 0.
    const cv::Mat1f variance = cv::max(BoxMean(plane.mul(plane), radius) - mean.mul(mean), 0) + kTiny * kTiny;
    // Near 1 at edges and near 0 in flat areas; a variance equal to `flatVariance` gives 0.5,
    // halfway between the value and the local mean.
    const cv::Mat1f kept = variance / (variance + flatVariance);
    return BoxMean(kept, radius).mul(plane) + BoxMean(mean - kept.mul(mean), radius);
}

} // namespace Dravik::Proc
