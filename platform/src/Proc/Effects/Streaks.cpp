#include "Proc/Effects/Families.h"
#include "Proc/Effects/Picture.h"

#include <Dravik/Proc/Settings/Blur.h>

#include <opencv2/imgproc.hpp>

#include <complex>

namespace Dravik::Proc {
namespace {

/// Parallel lines of pixels that cover an area, each pixel once. They advance by one pixel along their main axis.
class Lines
{
public:
    Lines(cv::Size area, double angle)
        : m_steep(std::abs(std::sin(angle)) > std::abs(std::cos(angle))), m_breadth(m_steep ? area.width : area.height)
    {
        const double slope = m_steep ? 1 / std::tan(angle) : std::tan(angle);
        m_stepLength = std::hypot(1, slope);
        for (int i = 0; i < (m_steep ? area.height : area.width); ++i)
            m_drift.push_back(cvRound(i * std::abs(slope)));
        m_mirrored = slope < 0;
    }

    int GetCount() const { return m_breadth + m_drift.back(); }
    int GetLongest() const { return static_cast<int>(m_drift.size()); }
    double GetStepLength() const { return m_stepLength; }

    void List(int line, std::vector<cv::Point>& pixels) const
    {
        pixels.clear();
        const int start = line - m_drift.back();
        auto i = static_cast<int>(std::ranges::lower_bound(m_drift, -start) - m_drift.begin());
        for (; i < GetLongest() && start + m_drift[i] < m_breadth; ++i) {
            const int across = m_mirrored ? m_breadth - 1 - start - m_drift[i] : start + m_drift[i];
            pixels.push_back(m_steep ? cv::Point(across, i) : cv::Point(i, across));
        }
    }

private:
    bool m_steep;
    int m_breadth;
    bool m_mirrored;
    double m_stepLength;
    std::vector<int> m_drift; ///< How far a line has moved sideways after each step.
};

FramePtr WithColorsOf(const Picture& picture, const FramePtr& source, Job& job)
{
    return Shade(source, job, [&](Rgb, int x, int y) { return picture(x, y); });
}

FramePtr BlurMotion(const FramePtr& source, const SettingsEffectBlurMotion& settings, Job& job)
{
    job.ExpectPasses(3);
    Picture picture(*source, job);
    const Lines lines(picture.GetSize(), settings.GetAngle() * std::numbers::pi / 180);
    // One box is the streak. Three more are close to a Gaussian, and fade its ends.
    const int streak = cvRound(settings.GetRadius() / lines.GetStepLength());
    const int fade = cvRound(std::hypot(settings.GetSigma() / lines.GetStepLength(), 0.5) - 0.5);

    job.ForEachBand(
        lines.GetCount(), 8 * std::uint64_t(lines.GetLongest()), [&](std::uint32_t begin, std::uint32_t end) {
            std::vector<cv::Point> pixels;
            std::vector<Rgb> colors;
            for (std::uint32_t line = begin; line < end; ++line) {
                lines.List(static_cast<int>(line), pixels);
                colors.clear();
                for (const cv::Point& pixel : pixels)
                    colors.push_back(picture(pixel.x, pixel.y));
                const cv::Mat row(1, static_cast<int>(colors.size()), CV_32FC3, colors.data());
                for (const int radius : {streak, fade, fade, fade})
                    cv::blur(row, row, {2 * std::min(radius, row.cols) + 1, 1}, {-1, -1}, cv::BORDER_REFLECT);
                for (std::size_t i = 0; i < pixels.size(); ++i)
                    picture.Set(pixels[i].x, pixels[i].y, colors[i]);
            }
        });
    return WithColorsOf(picture, source, job);
}

FramePtr BlurRadial(const FramePtr& source, const SettingsEffectBlurRadial& settings, Job& job)
{
    // With points as complex numbers about the centre, zooming and turning are one product, and a streak is the points
    // p * exp(t * path) for t from -1/2 to 1/2. Each pass averages three copies of the picture, a third as far apart as
    // those of the pass before, so a few passes add up hundreds of points.
    using Complex = std::complex<double>;
    constexpr int kMostPasses = 6;
    const cv::Size2d size = SizeOf(*source);
    const Complex centre(settings.GetX() * size.width - 0.5, settings.GetY() * size.height - 0.5);
    Complex path(settings.GetStrength(), settings.GetAngle() * kDegree);
    const double farthest = std::hypot(std::max(centre.real(), size.width - centre.real()),
                                       std::max(centre.imag(), size.height - centre.imag()));
    const double longest = std::abs(path) * farthest;
    if (longest <= 1)
        return source;
    const int passes = std::min(cvCeil(std::log(longest) / std::log(3)), kMostPasses);
    job.ExpectPasses(passes + 2);

    Picture picture(*source, job);
    Picture next(picture.GetSize());
    for (int pass = 0; pass < passes; ++pass) {
        path /= 3;
        const auto sample = [&](const Complex& factor, int x, int y) {
            const double u = x - centre.real();
            const double v = y - centre.imag();
            return picture.Sample(cv::Point2d(centre.real() + u * factor.real() - v * factor.imag(),
                                              centre.imag() + u * factor.imag() + v * factor.real()));
        };
        const Complex ahead = std::exp(path);
        const Complex behind = std::exp(-path);
        ForEachTile(picture.GetSize(), 0, job, [&](const cv::Rect& tile) {
            for (int y = tile.y; y < tile.br().y; ++y) {
                for (int x = tile.x; x < tile.br().x; ++x)
                    next.Set(x, y, (sample(behind, x, y) + picture(x, y) + sample(ahead, x, y)) * (1.0F / 3));
            }
        });
        std::swap(picture, next);
    }
    return WithColorsOf(picture, source, job);
}

} // namespace

void AddStreakEffects(IEffectFactory& factory)
{
    AddEffect(factory, BlurMotion);
    AddEffect(factory, BlurRadial);
}

} // namespace Dravik::Proc
