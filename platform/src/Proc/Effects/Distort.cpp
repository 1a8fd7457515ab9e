#include "Proc/Effects/Families.h"
#include "Proc/Effects/Picture.h"
#include "Proc/Effects/Resample.h"

#include <Dravik/Proc/Settings/Distort.h>
#include <Dravik/Proc/Settings/Face.h>

#include <cfloat>

namespace Dravik::Proc {
namespace {

// A warp says for each pixel of the result where its colour comes from.

cv::Point2f CentreOf(const IDataVideo& frame)
{
    return cv::Point2f(cv::Point(SizeOf(frame)) - cv::Point(1, 1)) / 2;
}

/// A magnifying glass over an oval, which blends into its surroundings. A power below 0 shrinks.
struct Bulge
{
    cv::Point2f Centre;
    cv::Size2f Radii;
    float Power = 0;

    cv::Point2f operator()(cv::Point2f pixel) const
    {
        const cv::Point2f offset = pixel - Centre;
        const cv::Point2f relative(offset.x / Radii.width, offset.y / Radii.height);
        return pixel - offset * (Power * Falloff(relative.dot(relative)));
    }
};

/// Draws an oval in towards its centre: what lies at a distance r from it, counted in radii, comes from
/// r / sin(pi sqrt(r) / 2) ^ Power. The rim stays put, and below a power of 2 nothing folds over; the nearer to 2, the
/// more a ring around the centre is stretched outwards.
struct Pinch
{
    cv::Point2f Centre;
    cv::Size2f Radii;
    float Power = 0;

    cv::Point2f operator()(cv::Point2f pixel) const
    {
        const cv::Point2f offset = pixel - Centre;
        const cv::Point2f relative(offset.x / Radii.width, offset.y / Radii.height);
        const float distance = std::sqrt(relative.dot(relative));
        if (distance >= 1 || distance < kTiny)
            return pixel;
        return Centre + offset * std::pow(std::sin(kPi / 2 * std::sqrt(distance)), -Power);
    }
};

FramePtr Implode(const FramePtr& source, const SettingsEffectImplode& settings, Job& job)
{
    // As far as each way can go before the picture smears along its radii.
    constexpr double kMostInwards = 1.5;
    constexpr double kMostOutwards = 0.85;
    const cv::Point2f centre = CentreOf(*source);
    const cv::Size2f radii = cv::Size2f(SizeOf(*source)) / 2.0F;
    const double strength = settings.GetStrength();
    if (settings.GetMode() == SettingsEffectImplode::Mode::Implode)
        return Warp(source, job, Pinch{centre, radii, static_cast<float>(kMostInwards * strength)});
    return Warp(source, job, Bulge{centre, radii, static_cast<float>(kMostOutwards * strength)});
}

FramePtr FishEye(const FramePtr& source, const SettingsEffectFishEye& settings, Job& job)
{
    constexpr float kWidestAngle = 75 * kDegree;
    const float angle = static_cast<float>(std::abs(settings.GetDeviation())) * kWidestAngle;
    if (angle < kTiny)
        return source;
    const bool bulges = settings.GetDeviation() > 0;
    const auto stretch = [bulges, angle, tangent = std::tan(angle)](float radius) {
        return (bulges ? std::tan(radius * angle) : std::atan(radius * tangent)) / radius;
    };
    // The corners stay put, or else the middles of the longer sides: either way nothing comes from outside the picture.
    const float corner =
        std::hypot(static_cast<float>(source->GetWidth()), static_cast<float>(source->GetHeight())) / 2;
    const float fixed = stretch(bulges ? 1 : ShorterSide(*source) / 2 / corner);
    return Warp(source, job, [&, centre = CentreOf(*source)](cv::Point2f pixel) {
        const cv::Point2f offset = pixel - centre;
        return centre + offset * (stretch(std::sqrt(offset.dot(offset)) / corner + kTiny) / fixed);
    });
}

FramePtr Push(const FramePtr& source, const SettingsEffectDirectionalAreaDeformation& settings, Job& job)
{
    constexpr float kMostSteps = 32;
    const cv::Point2f from = cv::Point(settings.GetFromX(), settings.GetFromY());
    const cv::Point2f way =
        (cv::Point2f(cv::Point(settings.GetToX(), settings.GetToY())) - from) * settings.GetStrength();
    const float radius = static_cast<float>(settings.GetSize()) / 2;
    const auto length = static_cast<float>(cv::norm(way));
    if (radius == 0 || length == 0)
        return source;

    // In one step, a long push would fold the picture over.
    const auto steps = static_cast<int>(std::min(std::ceil(4 * length / radius), kMostSteps));
    const cv::Point2f step = way / steps;
    const cv::Point2f margin(radius, radius);
    const cv::Rect2f path(from, from + way);
    const cv::Rect2f touched(path.tl() - margin, path.br() + margin);
    return Warp(source, job, [&](cv::Point2f pixel) {
        if (!touched.contains(pixel))
            return pixel;
        for (int i = steps; i > 0; --i) {
            const cv::Point2f offset = (pixel - from - step * i) / radius;
            pixel -= step * Falloff(offset.dot(offset));
        }
        return pixel;
    });
}

FramePtr Pixelate(const FramePtr& source, const SettingsEffectPixelate& settings, Job& job)
{
    const double square = settings.GetStrength() / 100 * ShorterSide(*source);
    if (square <= 1)
        return source;
    job.ExpectPasses(2);
    const auto squares = [square](std::uint32_t side) {
        return static_cast<std::uint32_t>(std::lround(side / square));
    };
    const FramePtr small =
        DataVideoFF::Create(source->GetPixelFormat(), {squares(source->GetWidth()), squares(source->GetHeight())});
    Resample(*source, *small, settings.GetMethodDownscale(), job);
    FramePtr result = CreateLike(*source);
    Resample(*small, *result, settings.GetMethodUpscale(), job);
    return result;
}

/// The bounding box of a contour, which has points, along the axes `across` and, at right angles to that, down.
cv::Rect2f BoundsOf(const Face::Contour& contour, cv::Point2f across = {1, 0})
{
    cv::Point2f low(FLT_MAX, FLT_MAX);
    cv::Point2f high = -low;
    for (const Face::Point& point : contour) {
        const cv::Point2f p = cv::Point(point.X, point.Y);
        const cv::Point2f turned(across.dot(p), static_cast<float>(across.cross(p)));
        low = {std::min(low.x, turned.x), std::min(low.y, turned.y)};
        high = {std::max(high.x, turned.x), std::max(high.y, turned.y)};
    }
    return {low, high};
}

FramePtr EyeExtending(const FramePtr& source, const SettingsEffectEyeExtending& settings, Job& job)
{
    std::vector<Bulge> lenses;
    for (const Face::Eye* eye : {&settings.GetEyes().Left, &settings.GetEyes().Right}) {
        if (eye->GetContour().empty())
            continue;
        const cv::Rect2f bounds = BoundsOf(eye->GetContour());
        const float radius = std::max({bounds.width, bounds.height, 1.0F});
        lenses.push_back(
            {(bounds.tl() + bounds.br()) / 2, {radius, radius}, static_cast<float>(settings.GetStrength() / 3)});
    }
    if (lenses.empty())
        return source;
    return Warp(source, job, [&](cv::Point2f pixel) {
        for (const Bulge& lens : lenses)
            pixel = lens(pixel);
        return pixel;
    });
}

/// The direction from ear to ear. A closed outline does not tell it, and is taken to be upright.
cv::Point2f AcrossFace(const Face::Contour& outline)
{
    const cv::Point2f ears = cv::Point2f(cv::Point(outline.back().X, outline.back().Y)) -
                             cv::Point2f(cv::Point(outline.front().X, outline.front().Y));
    const cv::Rect2f bounds = BoundsOf(outline);
    const double distance = cv::norm(ears);
    return distance > std::max(bounds.width, bounds.height) / 2 ? ears / distance : cv::Point2f(1, 0);
}

FramePtr FaceThinning(const FramePtr& source, const SettingsEffectFaceThinning& settings, Job& job)
{
    const Face::Contour& outline = settings.GetFaceContour().GetContour();
    if (outline.empty())
        return source;
    const cv::Point2f across = AcrossFace(outline);
    const cv::Rect2f bounds = BoundsOf(outline, across);
    const cv::Point2f middle = (bounds.tl() + bounds.br()) / 2;
    const cv::Size2f half(std::max(bounds.width / 2, 1.0F), std::max(bounds.height / 2, 1.0F));
    const float pull = 0.3F * static_cast<float>(settings.GetStrength()) * half.width;
    return Warp(source, job, [&](cv::Point2f pixel) {
        // The pull grows with the square of the distance from the middle, which spares nose and mouth.
        constexpr float kReachAcross = 1.7F;
        constexpr float kReachDown = 1.5F;
        const float u = (across.dot(pixel) - middle.x) / half.width;
        const float v = (static_cast<float>(across.cross(pixel)) - middle.y) / half.height;
        const cv::Point2f relative(u / kReachAcross, v / kReachDown);
        return pixel + across * (pull * u * std::abs(u) * Falloff(relative.dot(relative)));
    });
}

} // namespace

void AddDistortEffects(IEffectFactory& factory)
{
    AddEffect(factory, EyeExtending);
    AddEffect(factory, FaceThinning);
    AddEffect(factory, FishEye);
    AddEffect(factory, Implode);
    AddEffect(factory, Pixelate);
    AddEffect(factory, Push);
}

} // namespace Dravik::Proc
