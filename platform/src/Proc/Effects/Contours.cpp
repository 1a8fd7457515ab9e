#include "Proc/Effects/Families.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Mat.h"

#include <Dravik/Proc/Settings/Selection.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace Dravik::Proc {
namespace {

using Outline = std::vector<cv::Point>;

/// Rasterising walks every row of a polygon, inside the frame or not.
constexpr int kFarthestPoint = DataVideoFF::kMaxSide;

FramePtr SelectValues(const IDataVideo& mask, const std::vector<std::uint8_t>& values, Job& job)
{
    cv::Mat1b table(1, 256, std::uint8_t{0});
    for (const std::uint8_t value : values)
        table(value) = 255;
    FramePtr selected = CreateLike(mask);
    const cv::Mat from = AsMat(mask);
    const cv::Mat to = AsMat(*selected);
    ForEachBand(job, to, [&](cv::Range rows) { cv::LUT(from.rowRange(rows), table, to.rowRange(rows)); });
    return selected;
}

/// Turns the rim of region pixels around a hole into the outline of the hole itself, which can be filled without
/// eating into the region.
std::vector<Outline> InsideOfRim(const Outline& rim)
{
    const cv::Rect box = cv::boundingRect(rim);
    cv::Mat1b hole = cv::Mat1b::zeros(box.size());
    const std::vector<Outline> rims{rim};
    cv::drawContours(hole, rims, 0, 255, cv::FILLED, cv::LINE_8, {}, 0, -box.tl());
    cv::drawContours(hole, rims, 0, 0, 1, cv::LINE_8, {}, 0, -box.tl());
    std::vector<Outline> outlines;
    cv::findContours(hole, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, box.tl());
    for (Outline& outline : outlines)
        std::ranges::reverse(outline);
    return outlines;
}

Contours Trace(const IDataVideo& mask, Job& job)
{
    const CropInfo box = FindNonZeroRect(mask);
    if (box.IsEmpty())
        return {};
    std::vector<Outline> borders;
    cv::findContours(AsMat(*mask.View(box)), borders, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, AsRect(box).tl());

    Contours contours;
    const auto add = [&](const Outline& outline) {
        Contour& contour = contours.emplace_back();
        for (const cv::Point point : outline)
            contour.push_back({point.x, point.y});
    };
    // OpenCV lists the borders from the bottom up. Reversed, each comes before those that it surrounds.
    std::ranges::reverse(borders);
    for (const Outline& border : borders) {
        job.CheckStop();
        if (cv::contourArea(border, true) > 0)
            std::ranges::for_each(InsideOfRim(border), add);
        else
            add(border);
    }
    return contours;
}

FramePtr FindContours(const FramePtr& mask, SettingsEffectFindContours& settings, Job& job)
{
    RequireMask(mask.get());
    settings.SetContours(
        Trace(settings.GetValues().empty() ? *mask : *SelectValues(*mask, settings.GetValues(), job), job));
    return mask;
}

FramePtr DrawContours(const FramePtr& frame, const SettingsEffectDrawContours& settings, Job&)
{
    if (settings.GetContour().empty())
        return frame;
    Outline outline;
    for (const auto& point : settings.GetContour())
        outline.emplace_back(std::clamp(point.X, -kFarthestPoint, kFarthestPoint),
                             std::clamp(point.Y, -kFarthestPoint, kFarthestPoint));

    const cv::Scalar color = AsScalar(settings.GetColor(), frame->GetPixelFormat());
    const bool hard = settings.GetLineType() == SettingsEffectDrawContours::LineType::Hard;
    cv::fillPoly(AsMat(*frame), std::vector<Outline>{outline}, color, hard ? cv::LINE_8 : cv::LINE_AA);
    return frame;
}

} // namespace

void AddContourEffects(IEffectFactory& factory)
{
    AddEffect(factory, FindContours);
    AddEffect(factory, DrawContours);
}

} // namespace Dravik::Proc
