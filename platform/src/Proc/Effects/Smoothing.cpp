#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Picture.h"

#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Blur.h>

#include <opencv2/imgproc.hpp>

namespace Dravik::Proc {
namespace {

// Blurs that spare edges.

FramePtr BlurAdaptive(const FramePtr& source, const SettingsEffectBlurAdaptive& settings, Job& job)
{
    // The luma gradient above which a pixel lies on an edge.
    constexpr float kEdge = 0.075F;
    // A blur whose deviation is this much smaller than the way to the nearest edge takes next to nothing from across
    // it, and so draws no halo along it.
    constexpr float kReachInDeviations = 2.5F;
    const auto sigma = static_cast<float>(settings.GetSigma());
    if (sigma < kTiny)
        return source;
    job.ExpectPasses(5 + 3 * kBlurPasses);

    const GrayPicture luma = GrayPicture::LumaOf(*source, job).Blurred(1, job);
    const FramePtr flat = Shade(luma.GetFrame()->Copy(CopyMode::View), job, [&](Rgb, int x, int y) {
        const float dx = luma.Clamped(x + 1, y) - luma.Clamped(x - 1, y);
        const float dy = luma.Clamped(x, y + 1) - luma.Clamped(x, y - 1);
        return std::hypot(dx, dy) < kEdge ? 1.0F : 0.0F;
    });
    // In whole pixels, up to 255: farther than that counts as 255.
    const FramePtr distances = CreateLike(*flat);
    cv::distanceTransform(AsMat(*flat), AsMat(*distances), cv::DIST_L1, 3, CV_8U);
    job.CheckStop();
    const cv::Mat1b distance = AsMat(*distances);

    // A pixel is blurred as far as it may without reaching an edge, between two blurs and the sharp picture.
    const float fineSigma = sigma / 3;
    const Picture fine = Picture::Blurred(*source, fineSigma, job);
    const Picture coarse = Picture::Blurred(*source, sigma, job);
    const auto radius = static_cast<float>(settings.GetRadius());
    return Shade(source, job, [&](Rgb c, int x, int y) {
        const float reach = std::max(static_cast<float>(distance(y, x)) - radius, 0.0F) / kReachInDeviations;
        if (reach >= sigma)
            return coarse(x, y);
        if (reach >= fineSigma)
            return Mix(fine(x, y), coarse(x, y), (reach - fineSigma) / (sigma - fineSigma));
        return Mix(c, fine(x, y), reach / fineSigma);
    });
}

/// What SmartBlur adds of a detail to itself.
class DetailGain
{
public:
    DetailGain(int blur, int sharpen, int threshold)
        : m_faint(-Percent(blur)), m_strong(2 * Percent(sharpen)), m_threshold(static_cast<float>(threshold) * kLevel)
    {}

    float operator()(float size) const
    {
        return m_faint + (m_strong - m_faint) * SmoothStep(0.5F * m_threshold, 1.5F * m_threshold, size);
    }

private:
    float m_faint;
    float m_strong;
    float m_threshold;
};

FramePtr SmartBlur(const FramePtr& source, const SettingsEffectSmartBlur& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    job.ExpectPasses(3 + 2 * kBlurPasses);
    const GrayPicture luma = GrayPicture::LumaOf(*source, job).Blurred(settings.GetLumaRadius() / 2.0, job);
    const Picture colors = Picture::Blurred(*source, settings.GetChromaRadius() / 2.0, job);
    const DetailGain lumaGain(settings.GetLumaBlur(), settings.GetLumaSharpen(), settings.GetLumaThreshold());
    const DetailGain chromaGain(settings.GetChromaBlur(), settings.GetChromaSharpen(), settings.GetChromaThreshold());
    return Shade(source, job, [&](Rgb c, int x, int y) {
        const float inLuma = c.Luma() - luma(x, y);
        const Rgb inChroma = (c - colors(x, y)).Chroma();
        return c + inLuma * lumaGain(std::abs(inLuma)) + inChroma * chromaGain(inChroma.Length());
    });
}

FramePtr GuidedFilter(const FramePtr& source, const SettingsEffectGuidedFilter& settings, Job& job)
{
    return FilterTiles(*source, 2 * settings.GetRadius(), job, [&](Planes& planes) {
        for (cv::Mat1f& plane : planes)
            plane = SmoothKeepingEdges(plane, settings.GetRadius(), settings.GetEpsilon());
    });
}

/// Kuwahara's idea: of all the windows that hold a pixel, those that vary least give it their mean colour.
FramePtr OilPaint(const FramePtr& source, const SettingsEffectOilPaint& settings, Job& job)
{
    constexpr double kFlatVariance = 2e-4;
    constexpr int kSelectivity = 4;
    const int radius = (settings.GetRadius() + 1) / 2;
    return FilterTiles(*source, 2 * radius, job, [&](Planes& planes) {
        cv::Mat1f variance(planes[0].size(), kFlatVariance);
        for (cv::Mat1f& plane : planes) {
            const cv::Mat1f mean = BoxMean(plane, radius);
            variance += (BoxMean(plane.mul(plane), radius) - mean.mul(mean)) / 3;
            plane = mean;
        }
        cv::Mat1f weight;
        cv::pow(kFlatVariance / variance, kSelectivity, weight);
        // Keeps the weights within what the running sums can tell apart.
        weight += 1e-10;
        const cv::Mat1f total = BoxMean(weight, radius);
        for (cv::Mat1f& plane : planes)
            plane = BoxMean(plane.mul(weight), radius) / total;
    });
}

} // namespace

void AddSmoothingEffects(IEffectFactory& factory)
{
    AddEffect(factory, BlurAdaptive);
    AddEffect(factory, GuidedFilter);
    AddEffect(factory, OilPaint);
    AddEffect(factory, SmartBlur);
}

} // namespace Dravik::Proc
