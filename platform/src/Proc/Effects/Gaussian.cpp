#include "Proc/Effects/Gaussian.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Dravik::Proc {
namespace {

// Up to here convolving is faster than the box filters, whose cost is constant.
constexpr double kLargestConvolvedDeviation = 6.0;
// A box of this deviation still sums its 16-bit samples within 31 bits.
constexpr double kLargestBoxDeviation = 9000.0;
constexpr int kBoxPasses = 3;
constexpr int kFractionBits = 8;

// Running sums are serial along a line, so 48 lines (a multiple of every channel count) advance side by side.
constexpr int kLanes = 48;
using Samples = std::array<std::uint16_t, kLanes>;

/// A box filter with a fractional tap at each end, which lets it have any variance.
class Box
{
public:
    Box(double deviation, int length)
    {
        const double variance = std::pow(std::min(deviation, kLargestBoxDeviation), 2);
        const double r = std::floor((std::sqrt(12 * variance + 1) - 1) / 2);
        m_radius = static_cast<int>(r);
        const double end = (2 * r + 1) * (variance - r * (r + 1) / 3) / (2 * ((r + 1) * (r + 1) - variance));
        m_innerWeight = static_cast<float>(1 / (2 * r + 1 + 2 * end));
        m_endWeight = static_cast<float>(end) * m_innerWeight;
        for (int i = -m_radius - 1; i <= length + m_radius; ++i) {
            const int phase = (i % (2 * length) + 2 * length) % (2 * length);
            m_mirrored.push_back(std::min(phase, 2 * length - 1 - phase));
        }
    }

    // The sums are integers: floating-point ones would drift, and a pixel's value would depend on its place.
    void Apply(const std::vector<Samples>& in, std::vector<Samples>& out) const
    {
        const int width = 2 * m_radius + 1;
        std::array<std::int32_t, kLanes> sum{};
        for (int i = 1; i <= width; ++i)
            for (int lane = 0; lane < kLanes; ++lane)
                sum[lane] += in[m_mirrored[i]][lane];

        const float innerWeight = m_innerWeight;
        const float endWeight = m_endWeight;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Samples& before = in[m_mirrored[i]];
            const Samples& first = in[m_mirrored[i + 1]];
            const Samples& after = in[m_mirrored[i + width + 1]];
            Samples result;
            for (int lane = 0; lane < kLanes; ++lane) {
                const float mean = static_cast<float>(sum[lane]) * innerWeight +
                                   static_cast<float>(before[lane] + after[lane]) * endWeight;
                // Never negative, so adding a half rounds; lround would keep the loop from being vectorised.
                // NOLINTNEXTLINE(bugprone-incorrect-roundings)
                result[lane] = static_cast<std::uint16_t>(static_cast<std::int32_t>(mean + 0.5F));
                sum[lane] += after[lane] - first[lane];
            }
            out[i] = result;
        }
    }

private:
    int m_radius;
    float m_innerWeight;
    float m_endWeight;
    std::vector<int> m_mirrored; // positions from -radius - 1 on, folded into the line
};

/// Blurs down the columns, a strip of them at a time so that all passes stay in the cache.
void BlurColumns(const Box& box, int repeats, cv::Mat columns)
{
    std::vector<Samples> line(columns.rows);
    std::vector<Samples> next(columns.rows);
    const int bytes = columns.cols * columns.channels();
    for (int left = 0; left < bytes; left += kLanes) {
        const int lanes = std::min(kLanes, bytes - left);
        for (int y = 0; y < columns.rows; ++y)
            std::transform(columns.ptr(y) + left, columns.ptr(y) + left + lanes, line[y].begin(),
                           [](std::uint8_t v) { return v << kFractionBits; });
        for (int pass = 0; pass < repeats; ++pass) {
            box.Apply(line, next);
            line.swap(next);
        }
        for (int y = 0; y < columns.rows; ++y)
            std::transform(line[y].begin(), line[y].begin() + lanes, columns.ptr(y) + left,
                           [](std::uint16_t v) { return (v + (1 << (kFractionBits - 1))) >> kFractionBits; });
    }
}

void Convolve(const cv::Mat& source, const cv::Mat& target, double devX, double devY)
{
    const cv::Size kernel(2 * GaussianReach(devX) + 1, 2 * GaussianReach(devY) + 1);
    cv::GaussianBlur(source, target, kernel, devX, devY, cv::BORDER_REFLECT | cv::BORDER_ISOLATED);
}

} // namespace

int GaussianReach(double deviation)
{
    const int reach = static_cast<int>(std::ceil(3 * std::min(deviation, kBoxPasses * kLargestBoxDeviation)));
    return deviation > kLargestConvolvedDeviation ? reach + 2 : reach;
}

void BoxBlur(const cv::Mat& source, const cv::Mat& target, double devX, double devY, int repeats, Job& job)
{
    const Box across(devX, source.cols);
    ForEachBand(job, source, [&](cv::Range rows) {
        cv::Mat turned = source.rowRange(rows).t();
        BlurColumns(across, repeats, turned);
        cv::transpose(turned, target.rowRange(rows));
    });

    const Box down(devY, source.rows);
    job.ForEachBand(source.cols, source.rows, [&](std::uint32_t begin, std::uint32_t end) {
        BlurColumns(down, repeats, target.colRange(static_cast<int>(begin), static_cast<int>(end)));
    });
}

void GaussianBlur(const cv::Mat& source, const cv::Mat& target, double devX, double devY, Job& job)
{
    const bool wideX = devX > kLargestConvolvedDeviation;
    const bool wideY = devY > kLargestConvolvedDeviation;
    if (wideX || wideY) {
        const double share = 1 / std::sqrt(kBoxPasses);
        BoxBlur(source, target, wideX ? devX * share : 0, wideY ? devY * share : 0, kBoxPasses, job);
        if (wideX != wideY)
            Convolve(target, target, wideX ? 0 : devX, wideY ? 0 : devY);
        return;
    }
    Convolve(source, target, devX, devY);
    for (int pass = 0; pass < kBlurPasses; ++pass)
        job.EndPass();
}

FramePtr GaussianBlur(const IDataVideo& source, double deviation, Job& job)
{
    FramePtr result = CreateLike(source);
    GaussianBlur(AsMat(source), AsMat(*result), deviation, deviation, job);
    return result;
}

} // namespace Dravik::Proc
