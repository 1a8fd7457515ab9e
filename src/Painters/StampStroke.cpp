#include "Painters/StampStroke.h"

#include "CoreUtil/MaskPixels.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// A step does not press the whole stamp at every pixel of its way. It puts the rear half of the stamp at its start and
// the front half at its end, and between them drags only the line of the stamp that lies across the motion.

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::ConstPlane;
using Proc::CropInfo;
using Vector = Proc::Geometry::Point<std::int64_t>;

/// A byte of the stamp, and where it lies from the stamp's centre.
struct Bristle
{
    std::int64_t Y;
    std::int64_t X;
    std::uint8_t Value;

    bool operator==(const Bristle&) const = default;
    bool operator<(const Bristle& other) const { return std::pair(Y, X) < std::pair(other.Y, other.X); }
};

Bristle BristleAt(const ConstPlane& stamp, std::int64_t column, std::int64_t row)
{
    return {row - stamp.Height / 2, column - stamp.Width / 2, stamp.Row(row)[column]};
}

/// The line through the stamp's centre at right angles to `motion`, thick enough to leave no gaps when dragged.
std::vector<Bristle> CrossSection(const ConstPlane& stamp, const Vector& motion)
{
    constexpr double kSampleStep = 0.42;
    const bool steep = std::abs(motion.Y) > std::abs(motion.X);
    const double length = steep ? stamp.Width : stamp.Height;
    const double breadth = steep ? stamp.Height : stamp.Width;
    const auto rise = static_cast<double>(steep ? motion.X : -motion.Y);
    const auto run = static_cast<double>(steep ? -motion.Y : motion.X);

    std::vector<Bristle> section;
    double along = 0;
    for (int sample = 1; along < length; ++sample) {
        for (const double aside : {-0.5, 0.0, 0.5}) {
            const double across = aside + rise * (along - length * 0.5) / run + breadth * 0.5;
            if (across >= 0 && across < breadth)
                section.push_back(BristleAt(stamp, static_cast<std::int64_t>(steep ? along : across),
                                            static_cast<std::int64_t>(steep ? across : along)));
        }
        along = steep ? sample * kSampleStep : along + kSampleStep;
    }
    std::sort(section.begin(), section.end());
    section.erase(std::unique(section.begin(), section.end()), section.end());
    return section;
}

/// The centres from one point to another, one for each unit of their city-block distance.
struct Path
{
    Vector From;
    Vector Motion;
    std::int64_t Steps = std::abs(Motion.X) + std::abs(Motion.Y);

    Vector At(std::int64_t step) const { return From + Vector{Share(Motion.X, step), Share(Motion.Y, step)}; }

    /// distance * step / Steps. The product can take 65 bits, so it is formed from half the step.
    std::int64_t Share(std::int64_t distance, std::int64_t step) const
    {
        const std::uint64_t size = std::abs(distance);
        const std::uint64_t half = size * (step / 2);
        const auto share = static_cast<std::int64_t>(half / Steps * 2 + (half % Steps * 2 + size * (step % 2)) / Steps);
        return distance < 0 ? -share : share;
    }
};

/// The centres from which a stamp can touch a rectangle.
struct Reach
{
    Vector Least;
    Vector Most;

    bool Contains(const Vector& at) const
    {
        return at.X >= Least.X && at.X <= Most.X && at.Y >= Least.Y && at.Y <= Most.Y;
    }

    /// The first step at which the path is short of it on neither axis. A path that enters it does so there.
    std::int64_t FindEntry(const Path& path) const
    {
        std::int64_t first = 0;
        for (std::int64_t last = path.Steps; first < last;) {
            const std::int64_t middle = (first + last) / 2;
            const Vector at = path.At(middle);
            if ((path.Motion.X < 0 ? at.X > Most.X : at.X < Least.X) ||
                (path.Motion.Y < 0 ? at.Y > Most.Y : at.Y < Least.Y))
                first = middle + 1;
            else
                last = middle;
        }
        return first;
    }
};

/// `rule(mask byte, stamp byte)` gives the new mask byte.
template <class Rule>
CropInfo Drag(const Proc::Plane& mask, const CropInfo& area, const ConstPlane& stamp, const Path& path, Rule rule)
{
    CropInfo written = CropInfo::Empty();
    const auto press = [&](const Vector& centre, const Bristle& bristle) {
        const std::int64_t x = centre.X + bristle.X;
        const std::int64_t y = centre.Y + bristle.Y;
        if (bristle.Value == 0 || x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom)
            return;
        std::uint8_t& byte = mask.Row(y)[x];
        if (const auto value = static_cast<std::uint8_t>(rule(byte, bristle.Value)); value != byte) {
            byte = value;
            written.Apart(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        }
    };

    for (std::uint32_t row = 0; row < stamp.Height; ++row) {
        for (std::uint32_t column = 0; column < stamp.Width; ++column) {
            const Bristle bristle = BristleAt(stamp, column, row);
            const bool isRear = path.Motion.X * bristle.X + path.Motion.Y * bristle.Y < 0;
            press(isRear ? path.From : path.From + path.Motion, bristle);
        }
    }
    if (path.Steps == 0)
        return written;

    const std::vector<Bristle> section = CrossSection(stamp, path.Motion);
    const Vector size{stamp.Width, stamp.Height};
    const Reach reach{Vector{area.Left, area.Top} - size, Vector{area.Right, area.Bottom} + size};
    for (std::int64_t step = reach.FindEntry(path); step <= path.Steps; ++step) {
        const Vector centre = path.At(step);
        if (!reach.Contains(centre))
            break;
        if (step == 0 || centre != path.At(step - 1))
            for (const Bristle& bristle : section)
                press(centre, bristle);
    }
    return written;
}

} // namespace

CropInfo StampStroke(Proc::IDataVideo& mask, const CropInfo& area, const Proc::IDataVideo& stamp, Point from, Point to,
                     WriteRule rule)
{
    const Vector start{from.X, from.Y};
    const Path path{start, Vector{to.X, to.Y} - start};
    const auto drag = [&](auto write) {
        return Drag(mask.GetWritablePlane(), area.Intersected(mask.GetRect()), stamp.GetPlane(), path, write);
    };
    switch (rule) {
    case WriteRule::Replace:
        return drag([](int, int value) { return value; });
    case WriteRule::Maximum:
        return drag([](int byte, int value) { return std::max(byte, value); });
    case WriteRule::InverseMinimum:
        return drag([](int byte, int value) { return std::min(byte, CoreUtil::kFullySelected - value); });
    case WriteRule::Erase:
        return drag([](int, int) { return 0; });
    case WriteRule::EraseAbove:
        return drag([](int byte, int value) { return byte > value ? 0 : byte; });
    }
    return CropInfo::Empty();
}

} // namespace Dravik::Lumetra::Painters
