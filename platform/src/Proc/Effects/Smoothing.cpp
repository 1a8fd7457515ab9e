#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Picture.h"

#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Blur.h>

namespace Dravik::Proc {
namespace {

// Blurs that spare edges.

FramePtr BlurAdaptive(const FramePtr& source, const SettingsEffectBlurAdaptive& settings, Job& job)
{
    // Steps in luma between which a pixel goes from flat to an edge.
    constexpr float kFlat = 0.03F;
    constexpr float kEdge = 0.12F;
    job.ExpectPasses(4 + 3 * kBlurPasses);
    const GrayPicture luma = GrayPicture::LumaOf(*source, job).Blurred(1, job);
    const GrayPicture edges(Shade(luma.GetFrame()->Copy(CopyMode::View), job, [&](Rgb, int x, int y) {
        const float dx = luma.Clamped(x + 1, y) - luma.Clamped(x - 1, y);
        const float dy = luma.Clamped(x, y + 1) - luma.Clamped(x, y - 1);
        return SmoothStep(kFlat, kEdge, std::sqrt(dx * dx + dy * dy));
    }));
    // Spreading a thin line dims it in proportion.
    const GrayPicture nearEdges = edges.Blurred(settings.GetRadius(), job);
    const auto gain = static_cast<float>(1 + settings.GetRadius());

    const Picture blurred = Picture::Blurred(*source, settings.GetSigma(), job);
    return Shade(source, job,
                 [&](Rgb c, int x, int y) { return Mix(blurred(x, y), c, Clamp01(gain * nearEdges(x, y))); });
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
