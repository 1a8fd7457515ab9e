/*
 * Fills closed outlines into a frame, one after another, through the contour drawing effect. The
 * PaintContours overloads end in the one with a list of colours, which sorts by area and tells
 * regions from holes by their direction. PaintLasso keeps the given order instead, since each
 * lasso adds to or takes from what is already there.
 */
#include <Lumetra/PaintContours.h>

#include "CoreUtil/ApplyProcEffect.h"

#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Shapes.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace Dravik::Lumetra::CoreUtil {

namespace {

void Fill(Proc::Contour contour, Proc::FramePtr& frame, const Proc::Color& color, bool smooth)
{
    using LineType = Proc::SettingsEffectDrawContours::LineType;
    Proc::SettingsEffectDrawContours settings(std::move(contour), color);
    settings.SetLineType(smooth ? LineType::Antialiased : LineType::Hard);
    ApplyProcEffect(settings, frame);
}

/// Twice the enclosed area; negative for a contour that runs clockwise on screen.
double OrientationSum(const Proc::Contour& contour)
{
    double sum = 0;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const auto& from = contour[i];
        const auto& to = contour[(i + 1) % contour.size()];
        // The square (0,0), (2,0), (2,2), (0,2) gives -8: area 4, clockwise. Doubles keep the
        // products of large coordinates from overflowing.
        sum += (static_cast<double>(to.X) - from.X) * (static_cast<double>(to.Y) + from.Y);
    }
    return sum;
}

Proc::CropInfo BoundsInFrame(const Proc::Contour& contour, const Conf::FrameInfo& frame)
{
    using Point = Proc::Contour::value_type;
    const auto [left, right] = std::ranges::minmax(contour, {}, &Point::X);
    const auto [top, bottom] = std::ranges::minmax(contour, {}, &Point::Y);
    // The right and bottom edges are exclusive, so points from 3 to 7 give 3 to 8. The sum is
    // 64-bit because the largest int has no successor.
    return Proc::CropInfo::Clipped(left.X, std::int64_t{right.X} + 1, top.Y, std::int64_t{bottom.Y} + 1, frame);
}

} // namespace

void PaintContours(const IMaskContours::Contours& contours, Proc::FramePtr& frame,
                   const std::vector<Proc::Color>& colors, bool smooth)
{
    if (colors.empty())
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("Contours need a colour"));

    // Largest first is from the outside in, so a hole is cut from its region and an island goes on top of its hole.
    std::multimap<std::pair<double, bool>, const Proc::Contour*> ordered;
    for (const Proc::Contour& contour : contours) {
        const double sum = OrientationSum(contour);
        // The negated area puts the largest first, and at equal areas the region (false) precedes
        // its hole (true), which would otherwise be painted over.
        ordered.emplace(std::pair(-std::abs(sum), sum < 0), &contour);
    }
    for (const auto& [key, contour] : ordered) {
        const bool isHole = key.second;
        // With a single colour, holes are filled like regions.
        Fill(*contour, frame, colors[isHole && colors.size() > 1 ? 1 : 0], smooth);
    }
}

void PaintContours(const IMaskContours::Contours& contours, Proc::FramePtr& frame, const Proc::Color& color,
                   bool smooth)
{
    PaintContours(contours, frame, std::vector{color}, smooth);
}

void PaintContours(const IMaskContours::Contours& contours, Proc::FramePtr& frame, bool smooth)
{
    PaintContours(contours, frame, std::vector{Proc::Color::White(), Proc::Color::Black()}, smooth);
}

void PaintLasso(const ShapeInfo& shape, Proc::FramePtr& frame, Proc::CropInfo& rect, bool smooth)
{
    const auto& lassos = shape.GetImpl().ToLassoInfo().Rendering.LassoItems;
    // A first lasso that subtracts needs something to take from, so the whole frame starts out
    // selected.
    const bool startsSelected = !lassos.empty() && lassos.front().LassoIsMinus;
    frame->Fill(startsSelected ? Proc::Color::White() : Proc::Color::Black());
    rect = startsSelected ? frame->GetRect() : Proc::CropInfo::Empty();

    for (const LassoInfoDetails::Lasso& lasso : lassos) {
        // BoundsInFrame takes a minimum and maximum, which an empty contour does not have.
        if (lasso.Points.empty())
            continue;
        Proc::Contour contour;
        for (const LassoInfoDetails::Point& point : lasso.Points)
            contour.push_back({point.PositionX, point.PositionY});
        // Must precede the fill, which moves the contour away. Subtracting lassos extend the
        // rectangle too, so it may be larger than the selection.
        rect.Align(BoundsInFrame(contour, frame->GetFrameInfo()));
        Fill(std::move(contour), frame, lasso.LassoIsMinus ? Proc::Color::Black() : Proc::Color::White(), smooth);
    }
}

} // namespace Dravik::Lumetra::CoreUtil
