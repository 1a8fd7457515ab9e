#include "Proc/Effects/Families.h"
#include "Proc/Effects/Picture.h"

#include <Dravik/Proc/Settings/Noise.h>

#include <opencv2/imgproc.hpp>

namespace Dravik::Proc {
namespace {

/// Takes a plane, whether it is the luma, and the deviation of its noise.
using PlaneDenoiser = std::function<cv::Mat1f(const cv::Mat1f& plane, bool isLuma, float noise)>;

Planes Transform(const Planes& planes, const cv::Matx33f& matrix)
{
    Planes result;
    for (int i = 0; i < 3; ++i)
        result[i] = planes[0] * matrix(i, 0) + planes[1] * matrix(i, 1) + planes[2] * matrix(i, 2);
    return result;
}

/// Denoises brightness and two axes of colour apart. The axes are orthonormal, so noise keeps its deviation on them.
FramePtr Denoise(const FramePtr& source, double lumaLevels, double chromaLevels, int reach, Job& job,
                 const PlaneDenoiser& denoise)
{
    const float a = 1 / std::sqrt(3.0F);
    const float b = 1 / std::sqrt(2.0F);
    const cv::Matx33f axes(a, a, a, b, 0, -b, a * b, -2 * a * b, a * b);
    return FilterTiles(*source, reach, job, [&](Planes& planes) {
        planes = Transform(planes, axes);
        for (int i = 0; i < 3; ++i) {
            if (const double levels = i == 0 ? lumaLevels : chromaLevels; levels > 0)
                planes[i] = denoise(planes[i], i == 0, static_cast<float>(levels) * kLevel);
        }
        planes = Transform(planes, axes.t());
    });
}

FramePtr DenoiseChromaLuma(const FramePtr& source, const SettingsEffectDenoiseChromaLuma& settings, Job& job)
{
    // The eye misses fine detail in brightness, but hardly in colour.
    constexpr int kLumaRadius = 2;
    constexpr int kChromaRadius = 5;
    return Denoise(source, settings.GetLumaStrength(), settings.GetChromaStrength(), 2 * kChromaRadius, job,
                   [](const cv::Mat1f& plane, bool isLuma, float noise) {
                       return SmoothKeepingEdges(plane, isLuma ? kLumaRadius : kChromaRadius, 4 * noise * noise);
                   });
}

/// Multiplies each group of rows, as many as the matrix has, by the matrix, and transposes the result. Done twice, that
/// transforms every block of the plane in both directions, with loops that run along whole rows.
cv::Mat1f TransformAndTurn(const cv::Mat1f& plane, const cv::Mat1f& matrix)
{
    const int size = matrix.rows;
    const int width = plane.cols;
    cv::Mat1f result(plane.size(), 0);
    for (int y = 0; y < plane.rows; ++y) {
        float* out = result[y];
        const float* weights = matrix[y % size];
        for (int i = 0; i < size; i += 4) {
            const int top = y - y % size + i;
            const float* in[] = {plane[top], plane[top + 1], plane[top + 2], plane[top + 3]};
            const float w[] = {weights[i], weights[i + 1], weights[i + 2], weights[i + 3]};
            for (int x = 0; x < width; ++x)
                out[x] += w[0] * in[0][x] + w[1] * in[1][x] + w[2] * in[2][x] + w[3] * in[3][x];
        }
    }
    return result.t();
}

/// Drops the frequencies below `limit` from every block of a plane whose sides are multiples of the blocks'.
cv::Mat1f DropWeakFrequencies(const cv::Mat1f& plane, const cv::Mat1f& inverse, float limit)
{
    const cv::Mat1f forward = inverse.t();
    cv::Mat1f spectrum = TransformAndTurn(TransformAndTurn(plane, forward), forward);
    const cv::Mat1f whole = spectrum.clone();
    for (float& value : std::span(spectrum[0], spectrum.total()))
        value = std::abs(value) < limit ? 0 : value;
    // A block's mean is no noise, however small.
    for (int y = 0; y < plane.rows; y += inverse.rows) {
        for (int x = 0; x < plane.cols; x += inverse.rows)
            spectrum(y, x) = whole(y, x);
    }
    return TransformAndTurn(TransformAndTurn(spectrum, inverse), inverse);
}

FramePtr DenoiseDct(const FramePtr& source, const SettingsEffectDenoiseDCT& settings, Job& job)
{
    const int size = 1 << settings.GetBlockSizeBits();
    if (settings.GetOverlapSize() >= size)
        ThrowEffectError(settings.GetClassId() + ": OverlapSize cannot be " +
                         std::to_string(settings.GetOverlapSize()));
    const int step = settings.GetOverlapSize() < 0 ? 1 : size - settings.GetOverlapSize();
    cv::Mat1f inverse;
    cv::dct(cv::Mat1f::eye(size, size), inverse, cv::DCT_ROWS);

    // The grid of blocks moves diagonally: nearly as good as trying every place, for a fraction of the work.
    return Denoise(source, settings.GetSigma(), settings.GetSigma(), size, job,
                   [&](const cv::Mat1f& plane, bool, float noise) {
                       cv::Mat1f sum(plane.size(), 0);
                       int grids = 0;
                       for (int shift = 0; shift < size; shift += step, ++grids) {
                           const cv::Rect blocks(shift, shift, (plane.cols - shift) / size * size,
                                                 (plane.rows - shift) / size * size);
                           sum(blocks) += DropWeakFrequencies(plane(blocks), inverse, 3 * noise);
                       }
                       return cv::Mat1f(sum / grids);
                   });
}

/// Smooths with the taps 1/4, 1/2, 1/4, which are `gap` apart. Closer to the edge than that, the plane stays as it is.
cv::Mat1f SmoothWithGaps(const cv::Mat1f& plane, int gap)
{
    cv::Mat1f result = plane.clone();
    const cv::Rect inner(gap, gap, plane.cols - 2 * gap, plane.rows - 2 * gap);
    const auto smooth = [](const cv::Mat1f& from, const cv::Rect& rect, cv::Point step) -> cv::Mat1f {
        return cv::Mat1f(from(rect - step) + from(rect + step)) / 4 + from(rect) / 2;
    };
    const cv::Mat1f across = smooth(plane, {gap, 0, inner.width, plane.rows}, {gap, 0});
    smooth(across, {0, gap, inner.width, inner.height}, {0, gap}).copyTo(result(inner));
    return result;
}

FramePtr DenoiseWavelet(const FramePtr& source, const SettingsEffectDenoiseOvercompleteWavelet& settings, Job& job)
{
    if (source->GetPixelFormat() == PixFmt::Gray)
        return source;
    // What there is of white noise at each scale.
    static constexpr float kNoiseAtScale[] = {0.8F, 0.27F, 0.12F, 0.058F, 0.029F, 0.015F};
    const int depth = settings.GetDepth();
    return Denoise(source, settings.GetLumaStrength(), settings.GetChromaStrength(), 1 << depth, job,
                   [depth](const cv::Mat1f& plane, bool, float noise) {
                       cv::Mat1f result = plane.clone();
                       cv::Mat1f fine = plane;
                       for (int scale = 0; scale < depth; ++scale) {
                           // The garrote takes out weak detail altogether, and the less of it the stronger it is.
                           const cv::Mat1f coarse = SmoothWithGaps(fine, 1 << scale);
                           const float limit = 2 * noise * kNoiseAtScale[scale];
                           for (std::size_t i = 0; i < result.total(); ++i) {
                               const float detail = fine[0][i] - coarse[0][i];
                               result[0][i] -= detail * Clamp01(limit * limit / (detail * detail + kTiny * kTiny));
                           }
                           fine = coarse;
                       }
                       return result;
                   });
}

} // namespace

void AddDenoiseEffects(IEffectFactory& factory)
{
    AddEffect(factory, DenoiseChromaLuma);
    AddEffect(factory, DenoiseDct);
    AddEffect(factory, DenoiseWavelet);
}

} // namespace Dravik::Proc
