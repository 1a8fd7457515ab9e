// A mixed pixel is alpha * F + (1 - alpha) * B. F and B are extrapolated from the known pixels nearby; alpha is then
// the pixel's place on the line between them. Where the colours say little, the place in the unknown band decides.

#include "Proc/Effects/AlphaMatte.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Dravik::Proc {
namespace {

// The extrapolated colours vary slowly, so they are kept on a grid of at most this many cells.
constexpr double kMostCells = 500'000;
// The squared colour distance of F and B at which colour and place count the same.
constexpr float kColorNoise = 100;
// Estimates this close to either end are noise.
constexpr float kDeadZone = 0.05F;
// A cell of which this share is known needs no help from a coarser grid.
constexpr float kFullWeight = 0.05F;
constexpr int kEstimateCost = 8;

/// Weighted sums of colours, with the weight in the last channel.
using ColorSums = cv::Mat4f;

cv::Vec3f Mean(const cv::Vec4f& sum)
{
    return cv::Vec3f(sum.val) / sum[3];
}

/// Gives every cell a colour: those without one take it from ever coarser copies of the grid.
void Extrapolate(ColorSums& cells)
{
    ColorSums coarse;
    if (cells.total() > 1) {
        cv::pyrDown(cells, coarse);
        Extrapolate(coarse);
        cv::resize(coarse, coarse, cells.size(), 0, 0, cv::INTER_LINEAR);
    } else
        coarse = cells / cells(0, 0)[3];
    for (int y = 0; y < cells.rows; ++y)
        for (int x = 0; x < cells.cols; ++x) {
            cv::Vec4f& cell = cells(y, x);
            cell = cell[3] >= kFullWeight ? cell / cell[3]
                                          : cell / kFullWeight + coarse(y, x) * (1 - cell[3] / kFullWeight);
        }
}

/// What is known of one side, foreground or background, around each cell.
struct Side
{
    ColorSums Colors;
    cv::Mat1f Distance; // to the nearest cell that holds this side

    /// False when the trimap has no pixel of this value.
    bool Estimate(Job& job, const cv::Mat3b& picture, const cv::Mat1b& trimap, std::uint8_t value, int cellSize)
    {
        Colors = ColorSums::zeros((picture.rows + cellSize - 1) / cellSize, (picture.cols + cellSize - 1) / cellSize);
        ForEachBand(
            job, Colors,
            [&](cv::Range rows) {
                for (int y = rows.start * cellSize; y < std::min(rows.end * cellSize, picture.rows); ++y)
                    for (int x = 0; x < picture.cols; ++x)
                        if (const cv::Vec3b& color = picture(y, x); trimap(y, x) == value)
                            Colors(y / cellSize, x / cellSize) += cv::Vec4f(color[0], color[1], color[2], 1);
            },
            std::uint64_t{1} * cellSize * cellSize);
        cv::Mat1f count;
        cv::extractChannel(Colors, count, 3);
        if (cv::countNonZero(count) == 0)
            return false;
        cv::distanceTransform(count == 0, Distance, cv::DIST_L2, cv::DIST_MASK_5);
        Colors /= cellSize * cellSize;
        Extrapolate(Colors);
        return true;
    }
};

template <class T>
T Sample(const cv::Mat_<T>& grid, cv::Point2f at)
{
    const float x = std::clamp(at.x, 0.0F, static_cast<float>(grid.cols - 1));
    const float y = std::clamp(at.y, 0.0F, static_cast<float>(grid.rows - 1));
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);
    const int right = std::min(left + 1, grid.cols - 1);
    const auto across = [&](int row) { return grid(row, left) + (grid(row, right) - grid(row, left)) * (x - left); };
    const T upper = across(top);
    return upper + (across(std::min(top + 1, grid.rows - 1)) - upper) * (y - top);
}

float EstimateAlpha(const cv::Vec3f& color, const Side& foreground, const Side& background, cv::Point2f at)
{
    const float toForeground = Sample(foreground.Distance, at) + 0.5F;
    const float toBackground = Sample(background.Distance, at) + 0.5F;
    const float byPlace = toBackground / (toForeground + toBackground);

    const cv::Vec3f back = Mean(Sample(background.Colors, at));
    const cv::Vec3f line = Mean(Sample(foreground.Colors, at)) - back;
    const float alpha = ((color - back).dot(line) + kColorNoise * byPlace) / (line.dot(line) + kColorNoise);
    return (alpha - kDeadZone) / (1 - 2 * kDeadZone);
}

} // namespace

bool SolveMatte(const cv::Mat3b& picture, cv::Mat1b trimap, Job& job)
{
    const int cellSize = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(picture.total()) / kMostCells)));
    Side foreground;
    Side background;
    const bool hasForeground = foreground.Estimate(job, picture, trimap, kTrimapForeground, cellSize);
    const bool hasBackground = background.Estimate(job, picture, trimap, kTrimapBackground, cellSize);
    if (!hasForeground && !hasBackground)
        return false;
    if (!hasForeground || !hasBackground) {
        trimap = hasForeground ? kTrimapForeground : kTrimapBackground;
        return true;
    }

    ForEachBand(
        job, trimap,
        [&](cv::Range rows) {
            for (int y = rows.start; y < rows.end; ++y)
                for (int x = 0; x < trimap.cols; ++x)
                    if (std::uint8_t& value = trimap(y, x); value != kTrimapBackground && value != kTrimapForeground) {
                        const cv::Point2f centre(x + 0.5F, y + 0.5F);
                        const cv::Point2f at = centre / cellSize - cv::Point2f(0.5F, 0.5F);
                        value = cv::saturate_cast<std::uint8_t>(
                            255 * EstimateAlpha(picture(y, x), foreground, background, at));
                    }
        },
        kEstimateCost);
    return true;
}

} // namespace Dravik::Proc
