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

/// The pixels that an outline surrounds, without those that it runs through.
cv::Mat1b Interior(const Outline& outline, const cv::Rect& box)
{
    cv::Mat1b interior = cv::Mat1b::zeros(box.size());
    const std::vector<Outline> outlines{outline};
    cv::drawContours(interior, outlines, 0, 255, cv::FILLED, cv::LINE_8, {}, 0, -box.tl());
    cv::drawContours(interior, outlines, 0, 0, 1, cv::LINE_8, {}, 0, -box.tl());
    return interior;
}

/// Adds the contours of the non-zero regions of `image`, which lies at `origin`.
void Trace(const cv::Mat& image, cv::Point origin, bool clockwise, Contours& contours, const Job& job)
{
    std::vector<Outline> outlines;
    cv::findContours(image, outlines, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, origin);
    // They are listed from the bottom up. Reversed, each comes before those that it surrounds.
    std::ranges::reverse(outlines);
    for (const Outline& outline : outlines) {
        job.CheckStop();
        if (cv::contourArea(outline, true) > 0) {
            // This one runs through the region's pixels around a hole. Filling it would eat into the region.
            const cv::Rect box = cv::boundingRect(outline);
            Trace(Interior(outline, box), box.tl(), !clockwise, contours, job);
            continue;
        }
        Contour& contour = contours.emplace_back();
        for (const cv::Point point : outline)
            contour.push_back({point.x, point.y});
        if (clockwise)
            std::ranges::reverse(contour);
    }
}

FramePtr FindContours(const FramePtr& mask, SettingsEffectFindContours& settings, Job& job)
{
    RequireMask(mask.get());
    const FramePtr regions = settings.GetValues().empty() ? mask : SelectValues(*mask, settings.GetValues(), job);
    Contours contours;
    if (const CropInfo box = FindNonZeroRect(*regions); !box.IsEmpty())
        Trace(AsMat(*regions->View(box)), AsRect(box).tl(), false, contours, job);
    settings.SetContours(contours);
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
