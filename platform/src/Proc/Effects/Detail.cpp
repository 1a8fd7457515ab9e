/*
 * Strengthens, softens or traces the fine detail of a picture, mostly through its luma. The
 * sharpening effects compare the luma with a smoothed version and add a scaled difference back.
 * Those that filter planes work in tiles and must state a reach that covers all their filters, or
 * tile borders would show. DetailsEnhance and Emboss instead prepare a gray picture first, which
 * Shade then reads at each pixel.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Picture.h"

#include <Dravik/Proc/Settings/Detail.h>

#include <opencv2/imgproc.hpp>

namespace Dravik::Proc {
namespace {

FramePtr Sharpen(const FramePtr& source, const SettingsEffectSharpen& settings, Job& job)
{
    // On the luma alone, which leaves no coloured fringes.
    constexpr double kDeviation = 1.2;
    // The same as luma + level * (luma - mean), so flat areas stay as they are. At level 0.5, a
    // luma of 0.6 over a mean of 0.5 becomes 0.65.
    return FilterLuma(*source, GaussianReach(kDeviation), job, [&](const cv::Mat1f& luma) -> cv::Mat1f {
        return luma * (1 + settings.GetLevel()) - GaussianMean(luma, kDeviation) * settings.GetLevel();
    });
}

FramePtr DetailsEnhance(const FramePtr& source, const SettingsEffectDetailsEnhance& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    job.ExpectPasses(2 + kBlurPasses);
    const GrayPicture around =
        GrayPicture::LumaOf(*source, job).Blurred(std::max(ShorterSide(*source) / 60, 2.0F), job);
    const float strength = Percent(settings.GetStrength()) * (settings.GetStrength() > 0 ? 2.0F : 1.0F);
    return Shade(source, job, [&](Rgb c, int x, int y) {
        // Large differences are edges, which would get halos.
        const float luma = c.Luma();
        const float detail = luma - around(x, y);
        // The weight is 1 at middle gray and 0 at black and white, which therefore do not move.
        // The division below keeps the gain on detail under 1/6: at strength 1 and middle gray, a
        // detail of 0.1 adds 0.0625, and one of 0.5 only 0.125.
        const float midtone = 4 * luma * (1 - luma);
        return c + strength * midtone * detail / (1 + 6 * std::abs(detail));
    });
}

FramePtr DetailsEnhanceEx(const FramePtr& source, const SettingsEffectDetailsEnhanceEx& settings, Job& job)
{
    constexpr double kTextureVariance = 0.004;
    // The radius follows the picture's size within limits: a shorter side of 1080 gives 7, one of
    // 300 gives 3.
    const int radius = std::clamp(cvRound(ShorterSide(*source) / 150), 3, 40);
    // A gain of 0 changes nothing, and one of -1 leaves just the smoothed luma. Only positive
    // strengths are tripled.
    const double gain = settings.GetStrength() * (settings.GetStrength() > 0 ? 3 : 1);
    return FilterLuma(*source, 2 * radius, job, [&](const cv::Mat1f& luma) -> cv::Mat1f {
        return luma * (1 + gain) - SmoothKeepingEdges(luma, radius, kTextureVariance) * gain;
    });
}

cv::Mat1f SquaredSlope(const cv::Mat1f& plane)
{
    cv::Mat1f dx;
    cv::Mat1f dy;
    // Sobel's 3 by 3 kernel answers a ramp with 8 times its slope per pixel, which the scale of
    // 1/8 undoes.
    cv::Sobel(plane, dx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(plane, dy, CV_32F, 0, 1, 3, 1.0 / 8);
    return dx.mul(dx) + dy.mul(dy);
}

/// Keeps each value within those that are next to it in `original`.
cv::Mat1f WithoutOvershoot(const cv::Mat1f& plane, const cv::Mat1f& original)
{
    cv::Mat lowest;
    cv::Mat highest;
    // An empty kernel means 3 by 3, so the range includes the pixel itself and its diagonal
    // neighbours.
    cv::erode(original, lowest, {});
    cv::dilate(original, highest, {});
    return cv::min(cv::Mat(cv::max(cv::Mat(plane), lowest)), highest);
}

FramePtr InverseDiffusion(const FramePtr& source, const SettingsEffectInverseDiffusion& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    constexpr double kSlopeOfAnEdge = 0.05;
    constexpr double kDiffusion = 1;
    const bool shock = settings.GetAlgorithm() == SettingsEffectInverseDiffusion::Algorithm::Shock;
    // Two chains start from the first blur: one goes on through Sobel and the sigma blur, the
    // other through the diffusion blur. The reach takes the wider second blur, and 1 more for
    // Sobel's neighbours.
    const int reach = GaussianReach(settings.GetAlpha()) + GaussianReach(std::max(settings.GetSigma(), kDiffusion)) + 1;
    return FilterLuma(*source, reach, job, [&](const cv::Mat1f& luma) {
        const cv::Mat1f smooth = GaussianMean(luma, settings.GetAlpha());
        cv::Mat1f slope;
        cv::sqrt(GaussianMean(SquaredSlope(smooth), settings.GetSigma()), slope);
        // Runs from 0 on flat ground towards 1 on steep edges. With an edge setting of 1, a slope
        // of 0.05 gives about 0.5 and one of 0.15 about 0.75. kTiny prevents 0 / 0 where both
        // slope and setting are 0.
        const cv::Mat1f onEdge = slope / (slope + (settings.GetEdge() * kSlopeOfAnEdge + kTiny));

        // What diffusion would take away, making up for what the smoothing has taken already. A shock filter moves by
        // the slope instead, towards the side of the edge that a pixel is on.
        cv::Mat1f step = (smooth - GaussianMean(smooth, kDiffusion)) * (1 + settings.GetAlpha() * settings.GetAlpha());
        // The quotient is a soft sign: a step of three levels gives 0.75, while one far below a
        // level gives almost 0, so tiny differences do not flip pixels to either side.
        if (shock)
            step = slope.mul(step / (cv::abs(step) + kLevel));
        const cv::Mat1f sharp = luma + step.mul(onEdge, settings.GetAmplitude());
        // The shock step depends on the slope, not on how far the neighbours' values are, so it
        // could pass them without this limit.
        return shock ? WithoutOvershoot(sharp, luma) : sharp;
    });
}

FramePtr EdgeDetect(const FramePtr& source, const SettingsEffectEdgeDetect& settings, Job& job)
{
    constexpr double kDeviation = 1.4;
    // What Sobel's operator gives for a step from black to white that is blurred so much.
    constexpr double kFullStep = 2.0 * 255;
    // A weak edge is followed this far beyond a tile in search of a strong one.
    constexpr int kReach = 48;
    const bool wires = settings.GetMode() == SettingsEffectEdgeDetect::Mode::Wires;
    return FilterTiles(*source, kReach, job, [&](Planes& planes) {
        cv::Mat luma;
        // Canny needs 8-bit input, so the luma goes from 0..1 to 0..255, the scale that kFullStep
        // is in. A threshold setting of 0.1 thus becomes 51.
        GaussianMean(LumaOf(planes), kDeviation).convertTo(luma, CV_8U, 255);
        cv::Mat edges;
        cv::Canny(luma, edges, settings.GetLowThreshold() * kFullStep, settings.GetHighThreshold() * kFullStep, 3,
                  true);
        for (cv::Mat1f& plane : planes) {
            // Wires replace the picture with white edges on black. Otherwise the edges are drawn
            // in black and all other pixels keep their colour.
            if (wires)
                edges.convertTo(plane, CV_32F, kLevel);
            else
                plane.setTo(0, edges);
        }
    });
}

FramePtr Emboss(const FramePtr& source, const SettingsEffectEmboss& settings, Job& job)
{
    job.ExpectPasses(2);
    const GrayPicture height = GrayPicture::LumaOf(*source, job);
    return Shade(source, job,
                 [&, dx = settings.GetX(), dy = settings.GetY(), colored = settings.GetColored()](Rgb c, int x, int y) {
                     // The difference between two opposite neighbours lights the slope: 0.7 on one
                     // side and 0.4 on the other add 0.3. Flat areas add 0 and stay middle gray,
                     // or keep their own colour if colored is set. Negating both offsets swaps
                     // light and shadow.
                     return (colored ? c : Rgb(0.5F)) +
                            (height.Clamped(x + dx, y + dy) - height.Clamped(x - dx, y - dy));
                 });
}

} // namespace

void AddDetailEffects(IEffectFactory& factory)
{
    AddEffect(factory, DetailsEnhance);
    AddEffect(factory, DetailsEnhanceEx);
    AddEffect(factory, EdgeDetect);
    AddEffect(factory, Emboss);
    AddEffect(factory, InverseDiffusion);
    AddEffect(factory, Sharpen);
}

} // namespace Dravik::Proc
