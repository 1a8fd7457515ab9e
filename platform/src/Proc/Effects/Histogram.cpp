/*
 * Draws a chart of how often each level occurs in a frame, above a strip that shows the levels
 * themselves from dark to light. CountLevels tallies the pixels, GraphHeights turns the counts
 * into one height per graph and output column, and Histogram paints them into a new frame. The
 * matrices passed along keep one graph per row.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Picture.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Proc/Settings/Tone.h>

#include <opencv2/imgproc.hpp>

#include <mutex>

namespace Dravik::Proc {
namespace {

using Chart = SettingsEffectHistogram;

// Red, green, blue and luma, in that order. The flag bits, the colours and the rows filled by
// CountLevels must all agree on it.
constexpr int kGraphs = 4;
/// In the order of the flags' bits. Where graphs overlap, their light adds up.
constexpr Rgb kGraphColors[kGraphs] = {{0.85F, 0.1F, 0.1F}, {0.1F, 0.75F, 0.1F}, {0.1F, 0.2F, 0.9F}, 0.6F};
constexpr Rgb kGround = 0.1F;

/// A row of 256 counts for each graph.
cv::Mat1f CountLevels(const IDataVideo& source, Job& job)
{
    const RowConverter load(source.GetFormatDescription(), *PixFmtDescription::Find(PixFmt::Rgba));
    cv::Mat1i total = cv::Mat1i::zeros(kGraphs, 256);
    std::mutex totalMutex;
    job.ForEachBand(source, [&](std::uint32_t begin, std::uint32_t end) {
        // Each band counts into a matrix of its own and takes the lock once at its end, so threads
        // do not wait for each other at every pixel.
        cv::Mat1i counts = cv::Mat1i::zeros(total.size());
        std::vector<Color> row(source.GetWidth());
        for (std::uint32_t y = begin; y < end; ++y) {
            load(source.GetPlane().Row(y), reinterpret_cast<std::uint8_t*>(row.data()), row.size());
            for (const Color color : row) {
                ++counts(0, color.Red);
                ++counts(1, color.Green);
                ++counts(2, color.Blue);
                ++counts(3, color.Luma());
            }
        }
        const std::lock_guard lock(totalMutex);
        total += counts;
    });
    return total;
}

/// The height in pixels of each graph in each column; 0 for those that are not drawn.
cv::Mat1f GraphHeights(const cv::Mat1f& counts, const Chart& settings)
{
    constexpr double kWidestSmoothing = 8;
    cv::Mat1f smooth(counts.size(), 0);
    for (int graph = 0; graph < kGraphs; ++graph) {
        // Smoothing comes before the resize, so its width is measured in levels and does not
        // depend on the chart's size. It narrows as Sharpen grows.
        if ((settings.GetFlags() >> graph & 1) != 0)
            GaussianMean(counts.row(graph).clone(), kWidestSmoothing * (1 - Percent(settings.GetSharpen())))
                .copyTo(smooth.row(graph));
    }
    cv::Mat1f heights;
    cv::resize(smooth, heights, {static_cast<int>(settings.GetWidth()), kGraphs}, 0, 0, cv::INTER_AREA);
    // One factor for all graphs keeps them comparable: with a HeightLevel of 200 and a highest
    // peak of 5000, a count of 2500 is 100 pixels tall. kTiny avoids dividing by zero when no
    // graph is drawn.
    return heights * (settings.GetHeightLevel() / (cv::norm(heights, cv::NORM_INF) + kTiny));
}

FramePtr Histogram(const FramePtr& source, const Chart& settings, Job& job)
{
    const auto wanted = static_cast<PixFmt>(settings.GetPixelFormat());
    const PixFmt format = wanted == PixFmt::None ? source->GetPixelFormat() : wanted;
    if (!PixFmtDescription::Find(format))
        ThrowEffectError(settings.GetClassId() + ": PixelFormat cannot be " +
                         std::to_string(settings.GetPixelFormat()));

    const cv::Mat1f heights = GraphHeights(CountLevels(*source, job), settings);
    const Conf::FrameInfo size{settings.GetWidth(), settings.GetHeightLevel() + settings.GetHeightScale()};
    return Shade(DataVideoFF::Create(format, size, Color::Black()), job, [&](Rgb, int x, int y) {
        // Counts upwards from the base line; negative values belong to the strip below it.
        const int above = static_cast<int>(settings.GetHeightLevel()) - 1 - y;
        if (above < 0)
            return Rgb(Ramp(0, static_cast<float>(size.Width - 1), static_cast<float>(x)));
        Rgb color = kGround;
        // The share of this pixel that the graph covers. A height of 10.4 fills the pixels 0 to 9,
        // gives pixel 10 a share of 0.4 and leaves the rest bare, which smooths the outline.
        for (int graph = 0; graph < kGraphs; ++graph)
            color = Screen(color, kGraphColors[graph] * Clamp01(heights(graph, x) - static_cast<float>(above)));
        return color;
    });
}

} // namespace

void AddHistogramEffects(IEffectFactory& factory)
{
    AddEffect(factory, Histogram);
}

} // namespace Dravik::Proc
