#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Noise.h"

#include <Dravik/Proc/Settings/Artistic.h>

namespace Dravik::Proc {
namespace {

/// Where a draughtsman would draw: along what is darker than its surroundings.
class Strokes
{
public:
    static constexpr int kPasses = 1 + 2 * kBlurPasses;

    Strokes(const IDataVideo& source, double width, double smudging, Job& job)
        : m_tone(GrayPicture::LumaOf(source, job).Blurred(smudging, job)), m_around(m_tone.Blurred(width, job))
    {}

    float Tone(int x, int y) const { return m_tone(x, y); }

    /// From 0, no line, to 1.
    float Line(int x, int y) const
    {
        const float darker = (m_around(x, y) - m_tone(x, y)) / (m_around(x, y) + 0.2F);
        return Ramp(0.006F, 0.13F, darker);
    }

private:
    GrayPicture m_tone;
    GrayPicture m_around;
};

FramePtr Charcoal(const FramePtr& source, const SettingsEffectCharcoal& settings, Job& job)
{
    job.ExpectPasses(Strokes::kPasses + 1);
    const Strokes strokes(*source, settings.GetRadius(), settings.GetSigma(), job);
    return Shade(source, job, [&, paper = Noise(0)](Rgb, int x, int y) {
        const float shadow = 0.8F * (1 - SmoothStep(0.05F, 0.8F, strokes.Tone(x, y)));
        const float clean = (1 - strokes.Line(x, y)) * (1 - shadow);
        // The tooth of the paper shows where the charcoal lies thin.
        return clean + 0.35F * clean * (1 - clean) * paper.Gaussian(x, y);
    });
}

FramePtr Sketch(const FramePtr& source, const SettingsEffectSketch& settings, Job& job)
{
    const SettingsEffectCharcoal& lines = settings.GetCharcoalSettings();
    lines.Validate();
    job.ExpectPasses(Strokes::kPasses + 3);

    // The blur evens the noise out, so the strokes are scaled back to the strength that the noise had.
    FramePtr noise = DataVideoFF::Create(PixFmt::Gray, source->GetFrameInfo(), Color::Gray(128));
    noise = job.Run(settings.GetNoiseSettings(), std::move(noise));
    const GrayPicture hatching(job.Run(settings.GetMotionSettings(), std::move(noise)));
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(AsMat(*hatching.GetFrame()), mean, deviation);
    const auto middle = static_cast<float>(mean[0]) * kLevel;
    const float gain =
        Percent(settings.GetNoiseSettings().GetStrength()) / (static_cast<float>(deviation[0] + 1) * kLevel);

    const Strokes strokes(*source, lines.GetRadius(), lines.GetSigma(), job);
    return Shade(source, job, [&, pencil = Rgb(settings.GetColor())](Rgb, int x, int y) {
        const float shadow = 0.6F * (1 - SmoothStep(0, 0.85F, strokes.Tone(x, y)));
        const float hatched = Clamp01(shadow + std::sqrt(shadow) * 0.5F * gain * (hatching(x, y) - middle));
        return Mix(pencil, 1, (1 - 0.85F * strokes.Line(x, y)) * (1 - hatched));
    });
}

FramePtr Acid(const FramePtr& source, const SettingsEffectAcid& settings, Job& job)
{
    job.ExpectPasses(3 + 2 * kBlurPasses);
    const Picture flowing = Picture::Blurred(*source, settings.GetSigma(), job);
    const GrayPicture around = GrayPicture::LumaOf(*flowing.GetFrame(), job).Blurred(settings.GetRadius(), job);
    // Each channel swings between dark and light at a pace of its own.
    const Curves waves([](float level) {
        const Rgb phase = level * Rgb(1.5F, 2, 1.25F) + Rgb(0, 0.1F, 0.35F);
        return phase.Each([](float turns) { return 0.5F - 0.5F * std::cos(2 * kPi * turns); });
    });
    return Shade(source, job, [&](Rgb, int x, int y) {
        const Rgb c = flowing(x, y);
        const float glow = Ramp(kLevel, 0.12F, std::abs(c.Luma() - around(x, y)));
        return Screen(Clamp01(Saturate(waves.PerChannel(c), 1.5F)), Rgb(0.8F, 1, 0.3F) * glow);
    });
}

/// The radius, in distances between dots, at which dots cover this share of the paper.
float DotRadius(float coverage)
{
    // Once they touch, what is left between them shrinks with the square of the way to the corners.
    constexpr float kTouching = kPi / 4;
    constexpr float kCorner = 0.75F;
    if (coverage < kTouching)
        return std::sqrt(coverage / kPi);
    return std::lerp(kCorner, 0.5F, std::pow((1 - coverage) / (1 - kTouching), 0.35F));
}

FramePtr HalfTone(const FramePtr& source, const SettingsEffectHalfTone& settings, Job& job)
{
    job.ExpectPasses(2 + kBlurPasses);
    const auto pitch = static_cast<float>(settings.GetDotSize());
    const Picture smooth = Picture::Blurred(*source, pitch / 4, job);
    const Curves radii([threshold = static_cast<float>(settings.GetThreshold())](float luma) {
        return DotRadius(1 - (Ramp(0, threshold, luma) + Ramp(threshold, 1, luma)) / 2);
    });
    const float angle = static_cast<float>(settings.GetAngle()) * kDegree;
    const cv::Point2d along = cv::Point2d(std::cos(angle), std::sin(angle)) / pitch;
    const auto core = static_cast<float>(settings.GetColourSize());

    return Shade(source, job,
                 [&, paper = Rgb(settings.GetBackGroundColor()), ink = Rgb(settings.GetDotColor())](Rgb, int x, int y) {
                     const auto fromDot = [](double place) { return static_cast<float>(place - cvRound(place)); };
                     const float u = fromDot(along.dot(cv::Point2d(x, y)));
                     const float v = fromDot(along.cross(cv::Point2d(x, y)));
                     const auto covered = [pitch, distance = std::sqrt(u * u + v * v)](float radius) {
                         return Clamp01((radius - distance) * pitch + 0.5F) * Clamp01(2 * radius * pitch);
                     };
                     const Rgb color = smooth(x, y);
                     const float radius = radii(color.Luma()).R;
                     const Rgb dot = Mix(ink, color, covered(core * radius) / (covered(radius) + kTiny));
                     return Mix(paper, dot, covered(radius));
                 });
}

} // namespace

void AddDrawingEffects(IEffectFactory& factory)
{
    AddEffect(factory, Acid);
    AddEffect(factory, Charcoal);
    AddEffect(factory, HalfTone);
    AddEffect(factory, Sketch);
}

} // namespace Dravik::Proc
