/*
 * Stretches one frame over another, either by picking single pixels or by weighted sums. For the
 * sums, the source run and weights of each target column and row are worked out once, and bands of
 * target rows then share them read-only. Each target row is made in two steps: its source rows are
 * added up into a row of floats, which is then filtered along its width and stored as bytes.
 * Enlarging uses the curve of the chosen method, while shrinking averages the covered area
 * whatever the method.
 */
#include "Proc/Effects/Resample.h"

#include "Proc/Effects/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace Dravik::Proc {
namespace {

using Method = SettingsResizer::ResizeMethods;

// Methods without a case of their own, here and in Interpolant, are linear with a radius of 1.
int RadiusOf(Method method)
{
    return method == Method::Lanczos ? 3 : method == Method::Bicubic ? 2 : 1;
}

/// The weight of a pixel at distance `d`, which is within the radius.
double Interpolant(Method method, double d)
{
    // The limit at 0 is given outright, as the formula would divide 0 by 0.
    const auto sinc = [](double x) { return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); };
    switch (method) {
    case Method::Lanczos:
        return sinc(d) * sinc(d / 3);
    case Method::Bicubic: // Catmull-Rom
        // The two pieces meet at 0 for d = 1, and the second ends at 0 for d = 2. Between those it
        // is negative, -0.0625 at 1.5, so a sum can overshoot the range of its pixels.
        return d < 1 ? (1.5 * d - 2.5) * d * d + 1 : ((-0.5 * d + 2.5) * d - 4) * d + 2;
    default:
        return 1 - d;
    }
}

/// For each target pixel along one axis, the run of source pixels that it is made of and their weights.
class Taps
{
public:
    Taps(std::uint32_t sourceSize, std::uint32_t targetSize, Method method)
    {
        const double step = static_cast<double>(sourceSize) / targetSize;
        const bool shrinks = sourceSize >= targetSize;
        // When shrinking, half a target pixel plus half a source pixel: the distance at which the
        // two stop overlapping.
        const double reach = shrinks ? (step + 1) / 2 : RadiusOf(method);
        for (std::uint32_t i = 0; i < targetSize; ++i) {
            // Aligns the centres of the pixels, not their corners. The first centre is negative
            // when enlarging.
            const double centre = (i + 0.5) * step - 0.5;
            // The run holds the pixels strictly within reach, cut off at the borders of the
            // source. Reach is at least 1, so a run is never empty.
            const auto first = static_cast<std::uint32_t>(std::max(std::floor(centre - reach) + 1, 0.0));
            const auto end = static_cast<std::uint32_t>(std::min<double>(std::ceil(centre + reach), sourceSize));
            m_runs.push_back({first, end - first, m_weights.size()});

            double total = 0;
            for (std::uint32_t at = first; at < end; ++at) {
                const double distance = std::abs(at - centre);
                // The shrinking weight is the covered part of the source pixel. From 6 pixels to
                // 4, step is 1.5 and reach 1.25; the first centre is 0.25, so pixels 0 and 1 weigh
                // 1 and 0.5, which become 2/3 and 1/3.
                m_weights.push_back(
                    static_cast<float>(shrinks ? std::min(reach - distance, 1.0) : Interpolant(method, distance)));
                total += m_weights.back();
            }
            // Runs cut off at a border, and Lanczos weights in general, do not add up to 1.
            // Without this division the brightness would shift.
            for (float& weight : std::span(m_weights).last(end - first))
                weight = static_cast<float>(weight / total);
        }
    }

    std::size_t Size() const { return m_runs.size(); }
    std::size_t First(std::size_t i) const { return m_runs[i].First; }
    std::span<const float> Weights(std::size_t i) const { return {&m_weights[m_runs[i].Offset], m_runs[i].Count}; }

private:
    struct Run
    {
        std::uint32_t First;
        std::uint32_t Count;
        // An offset and not a pointer, since m_weights may move while it grows.
        std::size_t Offset;
    };

    std::vector<Run> m_runs;
    std::vector<float> m_weights;
};

/// Adds a row of pixels to `sums`, which has a float for each of its bytes.
template <class Codec>
void AddRow(const std::uint8_t* row, std::size_t bytes, float weight, float* sums)
{
    if constexpr (Codec::kHasAlpha) {
        for (std::size_t i = 0; i < bytes; i += Codec::kBytes)
            cv::v_store(sums + i, cv::v_load(sums + i) + Codec::Load(row + i) * cv::v_setall_f32(weight));
    } else {
        // Without alpha the bytes are independent, so the channel order and the pixel size do not
        // matter here.
        for (std::size_t i = 0; i < bytes; ++i)
            sums[i] += weight * static_cast<float>(row[i]);
    }
}

template <class Codec>
void FilterRow(const float* sums, const Taps& columns, std::uint8_t* row)
{
    for (std::size_t x = 0; x < columns.Size(); ++x) {
        const float* pixel = sums + columns.First(x) * Codec::kBytes;
        Sample sum = cv::v_setzero_f32();
        for (const float weight : columns.Weights(x)) {
            // Loads a full sample even for a pixel of three bytes; the extra lane then holds a
            // part of the next pixel.
            sum += cv::v_load(pixel) * cv::v_setall_f32(weight);
            pixel += Codec::kBytes;
        }
        Codec::Store(row + x * Codec::kBytes, sum);
    }
}

void Filter(const IDataVideo& source, IDataVideo& target, Method method, Job& job)
{
    const Taps columns(source.GetWidth(), target.GetWidth(), method);
    const Taps rows(source.GetHeight(), target.GetHeight(), method);
    const ConstPlane from = source.GetPlane();
    const Plane to = target.GetWritablePlane();
    // An estimate of the work per row: the source rows that are added up, plus the filtering. It
    // reads the first row, so the target must have one.
    const std::uint64_t rowCost = rows.Weights(0).size() * source.GetWidth() + target.GetWidth();
    job.ForEachBand(to.Height, rowCost, [&](std::uint32_t begin, std::uint32_t end) {
        WithSampleCodec(source.GetFormatDescription(), [&]<class Codec>(Codec) {
            // The last pixel is read as a whole sample too.
            std::vector<float> sums(from.Width + Sample::nlanes);
            for (std::uint32_t y = begin; y < end; ++y) {
                std::fill(sums.begin(), sums.end(), 0.0F);
                std::size_t sourceY = rows.First(y);
                for (const float weight : rows.Weights(y))
                    AddRow<Codec>(from.Row(sourceY++), from.Width, weight, sums.data());
                FilterRow<Codec>(sums.data(), columns, to.Row(y));
            }
        });
    });
}

std::uint32_t NearestIndex(std::uint64_t i, std::uint64_t sourceSize, std::uint64_t targetSize)
{
    // The source pixel under the centre of target pixel i, in whole numbers: from 5 to 2, the
    // indices are 5 / 4 = 1 and 15 / 4 = 3. The result stays below sourceSize, and 64 bits keep
    // the product from overflowing.
    return static_cast<std::uint32_t>((2 * i + 1) * sourceSize / (2 * targetSize));
}

template <std::size_t Bytes>
void PickRow(const std::uint8_t* source, std::span<const std::uint32_t> columns, std::uint8_t* target)
{
    for (std::size_t x = 0; x < columns.size(); ++x)
        std::memcpy(target + x * Bytes, source + columns[x] * Bytes, Bytes);
}

void PickNearest(const IDataVideo& source, IDataVideo& target, Job& job)
{
    std::vector<std::uint32_t> columns(target.GetWidth());
    for (std::size_t x = 0; x < columns.size(); ++x)
        columns[x] = NearestIndex(x, source.GetWidth(), columns.size());
    const ConstPlane from = source.GetPlane();
    const Plane to = target.GetWritablePlane();
    job.ForEachBand(target, [&](std::uint32_t begin, std::uint32_t end) {
        // Only the pixel size of the codec is used; the bytes are copied unchanged.
        WithSampleCodec(source.GetFormatDescription(), [&]<class Codec>(Codec) {
            for (std::uint32_t y = begin; y < end; ++y)
                PickRow<Codec::kBytes>(from.Row(NearestIndex(y, from.Height, to.Height)), columns, to.Row(y));
        });
    });
}

} // namespace

void Resample(const IDataVideo& source, IDataVideo& target, Method method, Job& job)
{
    // Grey frames are never blended, whichever method is asked for.
    if (method == Method::Nearest || source.GetPixelFormat() == PixFmt::Gray)
        PickNearest(source, target, job);
    else
        Filter(source, target, method, job);
}

} // namespace Dravik::Proc
