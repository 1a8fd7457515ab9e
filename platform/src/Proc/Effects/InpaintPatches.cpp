// Coarse-to-fine patch synthesis. Every pixel near the hole has an offset to the intact patch most like its own;
// searching for better offsets (propagation and random search) alternates with repainting the hole from the patches
// found.

#include "Proc/Effects/InpaintPatches.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace Dravik::Proc {
namespace {

// The pyramid ends where the hole is at most this many patch radii deep, so that patches reach across it.
constexpr int kCoarsestDepth = 2;
// Patches nearer to the rim of the hole count more, so that structure grows inward instead of fading.
constexpr double kTrustDecay = 1;
constexpr double kDeepestTrusted = 30;
// Bounds the time of one level, in compared pixels per candidate. A level that cannot afford a round inherits its
// offsets.
constexpr double kSearchBudget = 100e6;
constexpr int kMostRounds = 12;
// The coarsest level has settled the layout; finer ones only look nearby.
constexpr int kRefiningRange = 8;
constexpr double kDiffusionRadius = 3;
constexpr int kSearchCost = 16;

using Offsets = cv::Mat_<cv::Point>;

cv::Mat1b Dilated(const cv::Mat1b& mask, int radius)
{
    cv::Mat1b result;
    cv::dilate(mask, result, cv::Mat1b::ones(2 * radius + 1, 2 * radius + 1), {-1, -1}, 1,
               cv::BORDER_CONSTANT | cv::BORDER_ISOLATED);
    return result;
}

class Level
{
public:
    Level(cv::Mat3b picture, cv::Mat1b hole, int radius)
        : m_picture(std::move(picture)),
          m_hole(std::move(hole)),
          m_nearHole(Dilated(m_hole, radius)),
          m_radius(radius),
          m_centres(radius, radius, m_picture.cols - 2 * radius, m_picture.rows - 2 * radius)
    {}

    bool HasIntactPatch() const
    {
        return !m_centres.empty() && cv::countNonZero(m_nearHole(m_centres)) < m_centres.area();
    }

    /// The same scene at half the size, unless this level is coarse enough or that one would have nothing to copy from.
    std::optional<Level> Coarser() const
    {
        const bool isShallow = cv::countNonZero(Dilated(m_hole == 0, kCoarsestDepth * m_radius) == 0) == 0;
        if (isShallow && AffordableRounds() == kMostRounds)
            return std::nullopt;
        Level coarser(Halved(m_picture), Halved(m_hole) != 0, m_radius);
        return coarser.HasIntactPatch() ? std::optional(std::move(coarser)) : std::nullopt;
    }

    void Solve(Job& job)
    {
        cv::distanceTransform(m_nearHole, m_trust, cv::DIST_L2, cv::DIST_MASK_3);
        cv::exp(cv::min(m_trust, kDeepestTrusted) * -kTrustDecay, m_trust);

        int rounds = AffordableRounds();
        int range = kRefiningRange;
        if (std::optional<Level> coarser = Coarser()) {
            coarser->Solve(job);
            InheritOffsets(job, coarser->m_offsets);
            Repaint(job, 1);
        } else {
            Diffuse();
            InheritOffsets(job, {});
            range = std::max(m_picture.cols, m_picture.rows);
            rounds = std::max(rounds, 1);
        }

        for (int round = rounds; round > 0; --round) {
            Search(job, round, range);
            // Averaging whole patches smooths the search's way; the last round keeps the texture sharp.
            Repaint(job, round == 1 ? 1 : m_radius);
        }
    }

    void Diffuse()
    {
        // On the two outermost rings of an image, OpenCV would read what the hole held before.
        constexpr int kRim = 2;
        cv::Mat3b picture;
        cv::Mat1b hole;
        cv::copyMakeBorder(m_picture, picture, kRim, kRim, kRim, kRim, cv::BORDER_REPLICATE);
        cv::copyMakeBorder(m_hole, hole, kRim, kRim, kRim, kRim, cv::BORDER_REPLICATE);
        cv::Mat3b filled;
        cv::inpaint(picture, hole, filled, kDiffusionRadius, cv::INPAINT_TELEA);
        filled(cv::Rect({kRim, kRim}, m_picture.size())).copyTo(m_picture, m_hole);
    }

private:
    static cv::Mat Halved(const cv::Mat& image)
    {
        cv::Mat half;
        cv::resize(image(cv::Rect(0, 0, image.cols & ~1, image.rows & ~1)), half, image.size() / 2, 0, 0,
                   cv::INTER_AREA);
        return half;
    }

    int AffordableRounds() const
    {
        const double cost = cv::countNonZero(m_nearHole) * std::pow(2.0 * m_radius + 1, 2);
        return static_cast<int>(std::min<double>(kMostRounds, kSearchBudget / cost));
    }

    bool IsIntact(cv::Point centre) const { return m_centres.contains(centre) && m_nearHole(centre) == 0; }

    cv::Point FirstIntactCentre() const
    {
        cv::Point centre;
        cv::minMaxLoc(m_nearHole(m_centres), nullptr, nullptr, &centre);
        return centre + m_centres.tl();
    }

    /// Doubles the coarser level's offsets. Afterwards, and from then on, every offset near the hole ends on an intact
    /// patch.
    void InheritOffsets(Job& job, const Offsets& coarse)
    {
        m_offsets = Offsets::zeros(m_picture.size());
        const cv::Point fallback = FirstIntactCentre();
        ForEachPixel(job, m_nearHole, [&](cv::Point p) {
            const cv::Point half(std::min(p.x / 2, coarse.cols - 1), std::min(p.y / 2, coarse.rows - 1));
            m_offsets(p) = !coarse.empty() && IsIntact(p + 2 * coarse(half)) ? 2 * coarse(half) : fallback - p;
        });
    }

    /// The sum of squared differences between two patches; counting stops at `limit`.
    int Distance(cv::Point p, cv::Point offset, int limit) const
    {
        const cv::Rect patch = Window(p, m_radius);
        int sum = 0;
        for (int y = patch.y; y < patch.br().y && sum < limit; ++y) {
            const std::uint8_t* a = m_picture.ptr(y, patch.x);
            const std::uint8_t* b = m_picture.ptr(y + offset.y, patch.x + offset.x);
            for (int i = 0; i < 3 * patch.width; ++i)
                sum += (a[i] - b[i]) * (a[i] - b[i]);
        }
        return sum;
    }

    cv::Rect Window(cv::Point centre, int radius) const
    {
        return cv::Rect(centre.x - radius, centre.y - radius, 2 * radius + 1, 2 * radius + 1) &
               cv::Rect({}, m_picture.size());
    }

    // Offsets spread along the scan, which turns round each time, and never across bands: threads cannot change the
    // result.
    void Search(Job& job, int round, int range)
    {
        const int step = round % 2 == 0 ? 1 : -1;
        ForEachBand(
            job, m_picture,
            [&](cv::Range rows) {
                const cv::Rect band(0, rows.start, m_picture.cols, rows.size());
                const cv::Point start = step > 0 ? band.tl() : band.br() - cv::Point(1, 1);
                cv::RNG random(rows.start * kMostRounds + round);
                for (cv::Point p = start; band.contains(p); p = {start.x, p.y + step})
                    for (; band.contains(p); p.x += step)
                        if (m_nearHole(p) != 0)
                            Improve(p, band, step, range, random);
            },
            kSearchCost);
    }

    void Improve(cv::Point p, const cv::Rect& band, int step, int range, cv::RNG& random)
    {
        cv::Point& best = m_offsets(p);
        int least = Distance(p, best, std::numeric_limits<int>::max());
        const auto consider = [&](cv::Point offset) {
            if (offset == best || !IsIntact(p + offset))
                return;
            if (const int distance = Distance(p, offset, least); distance < least) {
                least = distance;
                best = offset;
            }
        };
        for (const cv::Point neighbour : {p - cv::Point(step, 0), p - cv::Point(0, step)})
            if (band.contains(neighbour) && m_nearHole(neighbour) != 0)
                consider(m_offsets(neighbour));
        for (; range > 0; range /= 2)
            consider(best + cv::Point{random.uniform(-range, range + 1), random.uniform(-range, range + 1)});
    }

    /// Each hole pixel becomes the mean of what its neighbours' patches put there. Only intact pixels are read.
    void Repaint(Job& job, int radius)
    {
        ForEachPixel(job, m_hole, [&](cv::Point p) {
            const cv::Rect voters = Window(p, radius);
            cv::Vec3f sum;
            float total = 0;
            for (int y = voters.y; y < voters.br().y; ++y)
                for (int x = voters.x; x < voters.br().x; ++x) {
                    const float trust = m_trust(y, x);
                    sum += cv::Vec3f(m_picture(p + m_offsets(y, x))) * trust;
                    total += trust;
                }
            m_picture(p) = sum / total;
        });
    }

    template <class Visit>
    static void ForEachPixel(Job& job, const cv::Mat1b& mask, const Visit& visit)
    {
        ForEachBand(
            job, mask,
            [&](cv::Range rows) {
                for (int y = rows.start; y < rows.end; ++y)
                    for (int x = 0; x < mask.cols; ++x)
                        if (mask(y, x) != 0)
                            visit(cv::Point(x, y));
            },
            kSearchCost);
    }

    cv::Mat3b m_picture;
    cv::Mat1b m_hole;
    cv::Mat1b m_nearHole; // centres of the patches that touch the hole
    int m_radius;
    cv::Rect m_centres; // of the patches that lie inside the picture
    Offsets m_offsets;
    cv::Mat1f m_trust;
};

} // namespace

void FillFromPatches(cv::Mat3b picture, const cv::Mat1b& hole, int patchRadius, Job& job)
{
    Level level(std::move(picture), hole, patchRadius);
    if (level.HasIntactPatch())
        level.Solve(job);
    else
        level.Diffuse();
}

} // namespace Dravik::Proc
