#include "CoreUtil/PolygonMask.h"

#include "CoreUtil/ApplyProcEffect.h"

#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Exceptions.h>

#include <algorithm>
#include <cmath>

namespace Dravik::Lumetra::CoreUtil {

namespace {

using Point = Proc::Geometry::Point<std::int64_t>;

constexpr std::uint8_t kOutside = 0;
constexpr std::uint8_t kOutline = 128;
constexpr std::uint8_t kUndecided = 255;

/// Edges are walked pixel by pixel, so vertices further out than any frame reaches are drawn in to here.
constexpr std::int64_t kMaxCoordinate = Proc::DataVideoFF::kMaxSide;

/// Calls `visit` for a chain of pixels, each touching the last, that runs around the polygon.
template <class Visit>
void WalkOutline(const std::vector<Point>& polygon, Visit visit)
{
    Point from = polygon.back();
    for (const Point& to : polygon) {
        const Point delta = to - from;
        const auto steps = static_cast<std::int64_t>(std::sqrt(delta.X * delta.X + delta.Y * delta.Y));
        visit(from);
        for (std::int64_t i = 1; i < steps; ++i)
            visit(from + Point{delta.X * i / steps, delta.Y * i / steps});
        from = to;
    }
}

/// A grey frame that is non-zero inside and on the polygon, and where its first pixel lies in the mask.
struct Stencil
{
    Proc::FramePtr Frame;
    Point Origin;
};

/// Covers only the polygon's bounding box. The frame is null when that box misses the mask. An outline that runs
/// wholly outside the mask may still enclose it.
Stencil CutStencil(const std::vector<Point>& polygon, const Conf::FrameInfo& mask)
{
    // The outline is pressed onto a ring of pixels just outside the mask wherever it leaves it.
    const auto confine = [&mask](const Point& point) {
        return Point{std::clamp<std::int64_t>(point.X, -1, mask.Width),
                     std::clamp<std::int64_t>(point.Y, -1, mask.Height)};
    };
    const auto [left, right] = std::ranges::minmax(polygon, {}, &Point::X);
    const auto [top, bottom] = std::ranges::minmax(polygon, {}, &Point::Y);
    if (right.X < 0 || left.X >= mask.Width || bottom.Y < 0 || top.Y >= mask.Height)
        return {};

    // A free pixel on every side connects all that is outside, so that one fill from the corner reaches it.
    const Point origin = confine({left.X, top.Y}) - Point{1, 1};
    const Point size = confine({right.X, bottom.Y}) + Point{2, 2} - origin;
    Proc::FramePtr frame = Proc::DataVideoFF::Create(
        PixFmt::Gray, {static_cast<std::uint32_t>(size.X), static_cast<std::uint32_t>(size.Y)},
        Proc::Color::Gray(kUndecided));

    const Proc::Plane plane = frame->GetWritablePlane();
    WalkOutline(polygon, [&](const Point& point) {
        const Point at = confine(point) - origin;
        plane.Row(static_cast<std::size_t>(at.Y))[at.X] = kOutline;
    });

    Proc::SettingsEffectFloodFill fill;
    fill.SetColor(Proc::Color::Gray(kOutside));
    ApplyProcEffect(fill, frame);
    return {frame, origin};
}

} // namespace

Proc::CropInfo CreatePolygonMask(const Proc::FramePtr& mask, const std::vector<Proc::Geometry::Point<int>>& polygon,
                                 std::uint8_t value, const Proc::ConstFramePtr& limit)
{
    const Conf::FrameInfo& info = mask->GetFrameInfo();
    if (limit && !limit->GetFrameInfo().HasSizeOf(info)) {
        DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch)
                     << TagDescription("The limit of a polygon is not of the mask's size"));
    }

    const auto toPixel = [](std::int64_t coordinate) {
        return std::clamp(coordinate - 1, -kMaxCoordinate, kMaxCoordinate);
    };
    std::vector<Point> vertices;
    vertices.reserve(polygon.size());
    for (const auto& point : polygon)
        vertices.push_back({toPixel(point.X), toPixel(point.Y)});

    Proc::CropInfo changed = Proc::CropInfo::Empty();
    const Stencil stencil = vertices.empty() ? Stencil{} : CutStencil(vertices, info);
    if (!stencil.Frame)
        return changed;

    const Proc::ConstPlane shape = stencil.Frame->GetPlane();
    const Proc::ConstPlane allowed = limit ? limit->GetPlane() : Proc::ConstPlane{};
    const Proc::Plane target = mask->GetWritablePlane();
    const Point& origin = stencil.Origin;
    const auto box = Proc::CropInfo::Clipped(origin.X, origin.X + shape.Width, origin.Y, origin.Y + shape.Height, info);
    for (std::uint32_t y = box.Top; y < box.Bottom; ++y) {
        const std::uint8_t* inside = shape.Row(static_cast<std::size_t>(y - origin.Y));
        std::uint8_t* row = target.Row(y);
        Proc::CropInfo run{box.Right, 0, y, y + 1};
        for (std::uint32_t x = box.Left; x < box.Right; ++x) {
            if (inside[x - origin.X] != kOutside && row[x] < value && (!limit || allowed.Row(y)[x] != 0)) {
                row[x] = value;
                run.Left = std::min(run.Left, x);
                run.Right = x + 1;
            }
        }
        changed.Align(run);
    }
    return changed;
}

} // namespace Dravik::Lumetra::CoreUtil
