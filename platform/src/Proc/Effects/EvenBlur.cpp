#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"

#include <Dravik/Proc/Settings/Blur.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace Dravik::Proc {
namespace {

/// Shorter kernels that cut the bell off are applied as they are. Longer ones would be slow, and become the whole bell
/// that blurs as much.
constexpr int kLongestExactKernel = 37;

double CutOffDeviation(double deviation, int radius)
{
    if (radius >= GaussianReach(deviation))
        return deviation;
    double total = 1;
    double moment = 0;
    for (int i = 1; i <= radius; ++i) {
        const double weight = 2 * std::exp(-0.5 * std::pow(i / deviation, 2));
        total += weight;
        moment += weight * i * i;
    }
    return std::sqrt(moment / total);
}

void BlurAllChannels(const cv::Mat& source, const cv::Mat& target, const SettingsEffectBlur& settings, Job& job)
{
    const double devX = settings.GetDevX();
    const double devY = settings.GetDevY();
    const int length = settings.GetKernelLength();
    const int repeats = settings.GetIterations();

    if (settings.GetAlgorithm() == SettingsEffectBlur::Algorithm::Box) {
        const auto box = [&](double dev) {
            return length > 0 && dev > 0 ? std::sqrt((length * length - 1) / 12.0) : dev;
        };
        BoxBlur(source, target, box(devX), box(devY), repeats, job);
    } else if (length > 0 && length <= kLongestExactKernel) {
        const cv::Size kernel(devX > 0 ? length | 1 : 1, devY > 0 ? length | 1 : 1);
        job.ExpectPasses(repeats);
        for (int i = 0; i < repeats; ++i, job.EndPass())
            cv::GaussianBlur(i == 0 ? source : target, target, kernel, devX, devY, cv::BORDER_REFLECT);
    } else {
        // Repeating a Gaussian gives a Gaussian: the variances add up.
        const auto total = [&](double dev) {
            return std::sqrt(repeats) * (length > 0 ? CutOffDeviation(dev, length / 2) : dev);
        };
        GaussianBlur(source, target, total(devX), total(devY), job);
    }
}

/// The offsets within a pixel of the channels that the mask leaves out.
std::vector<int> SparedBytes(const PixFmtDescription& format, int planesMask)
{
    const int offsets[] = {format.Red, format.Green, format.Blue, format.Alpha};
    const int channels = format.HasAlpha() ? 4 : std::min(format.BytesPerPixel, 3);
    std::vector<int> spared;
    for (int channel = 0; channel < channels; ++channel)
        if ((planesMask >> channel & 1) == 0)
            spared.push_back(offsets[channel]);
    return spared;
}

FramePtr Blur(const FramePtr& source, const SettingsEffectBlur& settings, Job& job)
{
    if (settings.GetIterations() == 0 || (settings.GetDevX() == 0 && settings.GetDevY() == 0))
        return source;

    job.ExpectPasses(kBlurPasses);
    FramePtr result = CreateLike(*source);
    const cv::Mat from = AsMat(*source);
    const cv::Mat to = AsMat(*result);
    BlurAllChannels(from, to, settings, job);
    for (const int offset : SparedBytes(source->GetFormatDescription(), settings.GetPlanesMask()))
        ForEachBand(job, to, [&](cv::Range rows) {
            cv::mixChannels(from.rowRange(rows), to.rowRange(rows), std::vector{offset, offset});
        });
    return result;
}

} // namespace

void AddEvenBlurEffect(IEffectFactory& factory)
{
    AddEffect(factory, Blur);
}

} // namespace Dravik::Proc
