#include <Dravik/Proc/Settings/Selection.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace Dravik::Proc {
namespace {

using Position = std::complex<double>;
using Path = std::vector<Position>;

/// On a frame up to this long, a level is a pixel along the outline; on a longer one, more in proportion.
constexpr double kReferenceSide = 1000;
/// Averaging over more of an outline than this, to either side, would shrink it noticeably.
constexpr double kLargestShare = 1.0 / 24;
/// Three moving averages come close to a Gaussian.
constexpr int kPasses = 3;

/// The contour, pressed into the frame, with a point at every pixel.
Path Subdivided(const Contour& contour, const Conf::FrameInfo& frame, bool closed)
{
    const auto at = [&](std::size_t i) {
        const auto& point = contour[i % contour.size()];
        return Position(std::clamp<double>(point.X, 0, frame.Width - 1),
                        std::clamp<double>(point.Y, 0, frame.Height - 1));
    };
    Path path{at(0)};
    for (std::size_t i = 1; i < contour.size() + (closed ? 1 : 0); ++i) {
        const Position edge = at(i) - at(i - 1);
        const auto steps = static_cast<int>(std::max(std::abs(edge.real()), std::abs(edge.imag())));
        for (int step = 1; step <= steps; ++step)
            path.push_back(at(i - 1) + edge * static_cast<double>(step) / static_cast<double>(steps));
    }
    if (closed && path.size() > 1)
        path.pop_back();
    return path;
}

Path MovingAverage(const Path& path, std::size_t radius, bool closed)
{
    // Running sums over the path with its end put before and its start after it.
    const std::size_t count = path.size();
    Path sums{0};
    for (std::size_t i = 0; i < count + 2 * radius; ++i)
        sums.push_back(sums.back() + path[(i + count - radius) % count]);

    Path averages;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t reach = closed ? radius : std::min({radius, i, count - 1 - i});
        averages.push_back((sums[i + radius + reach + 1] - sums[i + radius - reach]) /
                           static_cast<double>(2 * reach + 1));
    }
    return averages;
}

/// A selection that reaches the edge of the picture must not come away from it.
int Settle(double original, double smoothed, std::uint32_t frameSide)
{
    return static_cast<int>(std::lround(original == 0 || original == frameSide - 1 ? original : smoothed));
}

} // namespace

Contour SmoothContour(const Contour& contour, const Conf::FrameInfo& frame, std::uint32_t level, bool closed)
{
    if (level == 0 || contour.size() < 3 || frame.GetPixelCount() == 0)
        return contour;

    const Path original = Subdivided(contour, frame, closed);
    const double wanted = level * std::max(std::max(frame.Width, frame.Height) / kReferenceSide, 1.0);
    const auto radius =
        static_cast<std::size_t>(std::min(wanted, static_cast<double>(original.size()) * kLargestShare));
    Path path = original;
    for (int pass = 0; pass < kPasses; ++pass)
        path = MovingAverage(path, radius, closed);

    Contour result;
    for (std::size_t i = 0; i < path.size(); ++i)
        result.push_back({Settle(original[i].real(), path[i].real(), frame.Width),
                          Settle(original[i].imag(), path[i].imag(), frame.Height)});
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace Dravik::Proc
