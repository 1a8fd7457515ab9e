#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Masks.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Face.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <opencv2/imgproc.hpp>

namespace Dravik::Proc {
namespace {

/// `area` is a mask of the picture's size: 255 where the shine is to go, else 0.
FramePtr ReduceShine(const FramePtr& source, const FramePtr& area, float strength, Job& job)
{
    const CropInfo bounds = FindNonZeroRect(*area);
    if (bounds.IsEmpty())
        return source;
    job.ExpectPasses(1 + kBlurPasses);

    // The usual colour is that of the middle tones, between the shadows and the shine.
    const Survey survey(*source->View(bounds), area->View(bounds).get());
    if (survey.GetColors().empty())
        return source;
    const int low = ToByte(survey.Quantile(0.3F));
    const int high = ToByte(survey.Quantile(0.7F));
    const Rgb usual =
        survey.Mean([&](Rgb c) { return ToByte(c.Luma()) >= low && ToByte(c.Luma()) <= high ? 1.0F : 0.0F; }, 0);

    const GrayPicture inside(area);
    const GrayPicture feathered = inside.Blurred(std::min(bounds.Width(), bounds.Height()) / 40.0, job);
    return Shade(source, job, [&](Rgb c, int x, int y) {
        // Some of the difference stays, or the skin would lose its shape.
        constexpr float kRemoved = 0.7F;
        constexpr float kHalfShine = 0.05F;
        const float excess = Clamp01(c.Luma() - usual.Luma());
        const float shine = excess / (excess + kHalfShine);
        return Mix(c, usual, kRemoved * strength * shine * inside(x, y) * Ramp(0.5F, 1, feathered(x, y)));
    });
}

FramePtr EmptyMaskFor(const IDataVideo& picture)
{
    return DataVideoFF::Create(PixFmt::Gray, picture.GetFrameInfo(), Color::Black());
}

FramePtr ReduceLocalLuma(const FramePtr& source, const ConstFramePtr& mask,
                         const SettingsEffectReduceLocalLuma& settings, Job& job)
{
    RequireMask(mask.get());
    RequireSameSize(*source, *mask);
    const auto end = [](std::int64_t start, int length) { return length == 0 ? INT64_MAX : start + length; };
    const CropInfo rect = CropInfo::Clipped(settings.GetX(), end(settings.GetX(), settings.GetWidth()), settings.GetY(),
                                            end(settings.GetY(), settings.GetHeight()), source->GetFrameInfo());
    if (rect.IsEmpty())
        return source;
    const FramePtr area = EmptyMaskFor(*source);
    cv::threshold(AsMat(*mask)(AsRect(rect)), AsMat(*area)(AsRect(rect)), 0, 255, cv::THRESH_BINARY);
    return ReduceShine(source, area, static_cast<float>(settings.GetStrength()), job);
}

/// Fills the convex hull of the points. Those far outside the mask are drawn in, for filling walks every row.
void FillHull(const cv::Mat& mask, const Face::Contour& contour, std::uint8_t value)
{
    std::vector<cv::Point> points;
    for (const Face::Point& point : contour)
        points.emplace_back(std::clamp(point.X, -mask.cols, 2 * mask.cols),
                            std::clamp(point.Y, -mask.rows, 2 * mask.rows));
    if (points.empty())
        return;
    std::vector<cv::Point> hull;
    cv::convexHull(points, hull);
    cv::fillConvexPoly(mask, hull, value);
}

/// The outline, which often ends at the ears, and the upper half of the oval in the frame. Without one, all that oval.
Face::Contour SkinOf(const Face& face)
{
    constexpr int kOvalPoints = 32;
    const auto& [topLeft, bottomRight] = face.GetFullFramePoints();
    const cv::Point2d centre = (cv::Point2d(topLeft.X, topLeft.Y) + cv::Point2d(bottomRight.X, bottomRight.Y)) / 2;
    const cv::Point2d radii = centre - cv::Point2d(topLeft.X, topLeft.Y);
    Face::Contour skin = face.GetOutline().GetContour();
    if (radii.x <= 0 || radii.y <= 0)
        return skin;
    const int points = skin.empty() ? kOvalPoints : kOvalPoints / 2;
    for (int i = 0; i <= points; ++i) {
        const double angle = 2 * std::numbers::pi * i / kOvalPoints;
        skin.push_back({Core::SaturateRound<int>(centre.x + radii.x * std::cos(angle)),
                        Core::SaturateRound<int>(centre.y - radii.y * std::sin(angle))});
    }
    return skin;
}

FramePtr AutoGlareRemove(const FramePtr& source, const SettingsEffectAutoGlareRemove& settings, Job& job)
{
    const Face& face = settings.GetFace();
    const FramePtr area = EmptyMaskFor(*source);
    FillHull(AsMat(*area), SkinOf(face), 255);
    FillHull(AsMat(*area), face.GetEyes().Left.GetContour(), 0);
    FillHull(AsMat(*area), face.GetEyes().Right.GetContour(), 0);
    FillHull(AsMat(*area), face.GetMouth().Outer.GetContour(), 0);

    // The face painter restores a face by its frame, so nothing outside that may change.
    const auto& [topLeft, bottomRight] = face.GetFullFramePoints();
    if (topLeft.X < bottomRight.X && topLeft.Y < bottomRight.Y) {
        const CropInfo frame =
            CropInfo::Clipped(topLeft.X, bottomRight.X, topLeft.Y, bottomRight.Y, area->GetFrameInfo());
        area->FillMargins(frame.Top, area->GetHeight() - frame.Bottom, frame.Left, area->GetWidth() - frame.Right,
                          Color::Black());
    }
    return ReduceShine(source, area, 1, job);
}

} // namespace

void AddShineEffects(IEffectFactory& factory)
{
    AddEffect(factory, AutoGlareRemove);
    AddEffect(factory, ReduceLocalLuma);
}

} // namespace Dravik::Proc
