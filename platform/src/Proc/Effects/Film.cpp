#include "Proc/Effects/Families.h"
#include "Proc/Effects/Noise.h"
#include "Proc/Effects/Picture.h"

#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Noise.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <opencv2/imgproc.hpp>

namespace Dravik::Proc {
namespace {

// What a camera and its film add to a picture: dark corners, stray light, grain and wear.

FramePtr Vignette(const FramePtr& source, const SettingsEffectVignette& settings, Job& job)
{
    job.ExpectPasses(2);
    const GrayPicture clear(job.Run(settings.GetAlpha(), source));
    return Shade(source, job,
                 [&, color = Rgb(settings.GetColor()), opacity = OpacityOf(settings.GetColor())](Rgb c, int x, int y) {
                     return Mix(c, color, opacity * (1 - clear(x, y)));
                 });
}

FramePtr VignetteFilter(const FramePtr& source, const SettingsEffectVignetteFilter& settings, Job& job)
{
    using Filter = SettingsEffectVignetteFilter;
    const cv::Size2f size = SizeOf(*source);
    const cv::Size2f unit =
        settings.GetAspect() == Filter::Aspect::Picture ? size : cv::Size2f(1, 1) * ShorterSide(*source);
    const cv::Point2f centre =
        cv::Point2d(settings.GetX0Coord() * size.width - 0.5, settings.GetY0Coord() * size.height - 0.5);
    const auto inner = static_cast<float>(settings.GetRInternal());
    const auto outer = static_cast<float>(settings.GetRExternal());
    const bool round = settings.GetForm() == Filter::Form::Round;
    const Filter::Smooth smooth = settings.GetSmooth();

    return Shade(source, job, [=, color = settings.GetColor()](Rgb c, int x, int y) {
        const float u = 2 * std::abs(static_cast<float>(x) - centre.x) / unit.width;
        const float v = 2 * std::abs(static_cast<float>(y) - centre.y) / unit.height;
        const float t = Ramp(inner, outer, round ? std::sqrt(u * u + v * v) : std::max(u, v));
        const float eased = smooth == Filter::Smooth::Soft ? SmoothStep(0, 1, t) : t * t * t;
        return Mix(c, Rgb(color), OpacityOf(color) * (smooth == Filter::Smooth::Linear ? t : eased));
    });
}

/// An oval of light, in fractions of the picture.
struct Glow
{
    float X, Y, RadiusX, RadiusY;
    Rgb Light;
};

constexpr Rgb kAmber{1.3F, 0.6F, 0.1F};
constexpr Rgb kEmber{1.2F, 0.15F, 0.05F};
constexpr Rgb kFlare{1.1F, 0.95F, 0.6F};

/// In the order of SettingsEffectLightLeaks::Presets.
constexpr std::array<Glow, 3> kLeaks[] = {
    {{{0, 0.4F, 0.55F, 1.1F, kAmber}, {-0.02F, 0.3F, 0.2F, 0.8F, kFlare}, {1.05F, 0.9F, 0.3F, 0.7F, kEmber}}},
    {{{0.9F, 0, 1.1F, 1.2F, kAmber * 0.6F}, {0.9F, 0, 0.45F, 0.65F, kFlare}, {0.3F, 0.8F, 0.2F, 0.3F, kEmber * 0.25F}}},
    {{{1, 0.5F, 0.35F, 2, kEmber}, {1.02F, 0.6F, 0.12F, 1.2F, kFlare}, {0.62F, 0.2F, 0.06F, 1.2F, kEmber * 0.5F}}},
    {{{0.08F, 0.4F, 0.22F, 1.4F, kEmber * 0.8F},
      {0.22F, 0.4F, 0.18F, 1.2F, {0.4F, 0.6F, 0}},
      {0.38F, 0.4F, 0.2F, 1, {0.1F, 0.2F, 0.8F}}}},
    {{{0, 1, 0.7F, 1.1F, {0.9F, 0.15F, 0.9F}},
      {1, 0, 0.6F, 0.9F, {0.3F, 0.3F, 1.1F}},
      {0, 1, 0.25F, 0.4F, kFlare * 0.6F}}},
    {{{0, 0, 0.5F, 0.7F, kEmber + kAmber}, {1, 1, 0.55F, 0.8F, kEmber + kAmber}, {1, 1, 0.25F, 0.35F, kFlare}}},
};

FramePtr LightLeaks(const FramePtr& source, const SettingsEffectLightLeaks& settings, Job& job)
{
    const cv::Size2f size = SizeOf(*source);
    return Shade(source, job,
                 [size, glows = kLeaks[static_cast<std::size_t>(settings.GetPreset())]](Rgb c, int x, int y) {
                     Rgb light;
                     for (const Glow& glow : glows) {
                         const float u = (static_cast<float>(x) / size.width - glow.X) / glow.RadiusX;
                         const float v = (static_cast<float>(y) / size.height - glow.Y) / glow.RadiusY;
                         light = light + glow.Light * Falloff(u * u + v * v);
                     }
                     // Film saturates gradually: this is close to 1 - exp(-light).
                     return Screen(c, 1 - 1 / (1 + light + light * light / 2));
                 });
}

FramePtr AddNoise(const FramePtr& source, const SettingsEffectNoiseVideo& settings, Job& job)
{
    using Method = SettingsEffectNoiseVideo::Method;
    const Noise noise(settings.GetSeed());
    const float deviation = static_cast<float>(settings.GetStrength()) * kLevel;
    switch (settings.GetMethod()) {
    case Method::Colored:
        return Shade(source, job, [=, green = noise.Next(), blue = noise.Next().Next()](Rgb c, int x, int y) {
            return c + Rgb(noise.Gaussian(x, y), green.Gaussian(x, y), blue.Gaussian(x, y)) * deviation;
        });
    case Method::Uniform:
        return Shade(source, job, [=, range = std::sqrt(12.0F) * deviation](Rgb c, int x, int y) {
            return c + (noise.Uniform(x, y) - 0.5F) * range;
        });
    case Method::SaltAndPepper:
        return Shade(source, job, [=, share = Percent(settings.GetStrength()) / 4](Rgb c, int x, int y) {
            const float lot = noise.Uniform(x, y);
            return lot < share ? Rgb(lot < share / 2 ? 0.0F : 1.0F) : c;
        });
    default:
        return Shade(source, job, [=](Rgb c, int x, int y) { return c + noise.Gaussian(x, y) * deviation; });
    }
}

/// The marks on a strip of film: grey where there is none, lighter or darker where there is. They keep their size
/// relative to the picture, so that a preview looks like the result.
class Wear
{
public:
    explicit Wear(const IDataVideo& picture)
        : m_frame(DataVideoFF::Create(PixFmt::Gray, picture.GetFrameInfo(), Color::Gray(kUnmarked))),
          m_canvas(AsMat(*m_frame)),
          m_thickness(std::clamp(cvRound(ShorterSide(picture) / 700), 1, 100))
    {}

    void AddScratch(int index)
    {
        constexpr int kSpecks = 5;
        const auto random = [index, noise = Noise(1)](int which) { return noise.Uniform(index, which); };
        const cv::Point2f top(random(0), random(1) - 0.6F);
        cv::line(m_canvas, At(top), At(top + cv::Point2f(0.02F * (random(2) - 0.5F), 0.6F + random(3))),
                 random(4) < 0.7F ? 170 + 50 * random(5) : 70, m_thickness, cv::LINE_AA);
        for (int speck = 10; speck < 10 + 4 * kSpecks; speck += 4) {
            const cv::Point2f place(random(speck), random(speck + 1));
            const cv::Point2f length(random(speck + 2) - 0.5F, random(speck + 3) - 0.5F);
            cv::line(m_canvas, At(place), At(place + length * 0.012F), speck % 3 == 0 ? 30 : 220, m_thickness,
                     cv::LINE_AA);
        }
    }

    void AddRollerTrack(int index)
    {
        constexpr int kDashes = 36;
        const Noise noise(2);
        const float x = noise.Uniform(index);
        for (int dash = 0; dash < kDashes; ++dash) {
            const float y = static_cast<float>(dash) / kDashes;
            cv::line(m_canvas, At({x, y}), At({x, y + 0.4F / kDashes}), 145 + 45 * noise.Uniform(index, 1 + dash),
                     2 * m_thickness, cv::LINE_AA);
        }
    }

    Rgb Mark(Rgb color, int x, int y) const
    {
        const float mark = static_cast<float>(m_canvas(y, x) - kUnmarked) / kUnmarked;
        return Mix(color, mark > 0 ? 1.0F : 0.0F, std::abs(mark));
    }

private:
    static constexpr std::uint8_t kUnmarked = 128;

    cv::Point At(cv::Point2f fraction) const
    {
        return {cvFloor(fraction.x * static_cast<float>(m_canvas.cols)),
                cvFloor(fraction.y * static_cast<float>(m_canvas.rows))};
    }

    FramePtr m_frame;
    cv::Mat1b m_canvas;
    int m_thickness;
};

FramePtr AddDoubleImage(const FramePtr& source, Job& job)
{
    const Picture picture(*source, job);
    const cv::Point2f jump = cv::Point2f(0.003F, 0.01F) * ShorterSide(*source);
    return Shade(source, job, [&](Rgb c, int x, int y) {
        return Mix(c, picture.Sample(cv::Point2f(cv::Point(x, y)) + jump), 0.35F);
    });
}

FramePtr RetroArtefacts(const FramePtr& source, const SettingsEffectRetroArtefacts& settings, Job& job)
{
    job.ExpectPasses(1 + (settings.GetShake() ? 2 : 0) + (settings.GetVignetting() ? 1 : 0));
    FramePtr frame = settings.GetShake() ? AddDoubleImage(source, job) : source;
    if (settings.GetVignetting())
        frame = VignetteFilter(frame, {}, job);

    Wear wear(*source);
    for (std::uint32_t i = 0; i < settings.GetScratches(); ++i)
        wear.AddScratch(static_cast<int>(i));
    for (std::uint32_t i = 0; i < settings.GetRollerTrack(); ++i)
        wear.AddRollerTrack(static_cast<int>(i));

    const float grain = 0.15F * Percent(static_cast<int>(settings.GetGrain()));
    const int grainSize = 1 + static_cast<int>(ShorterSide(*source) / 1500);
    return Shade(frame, job, [&, noise = Noise(0)](Rgb c, int x, int y) {
        return wear.Mark(c, x, y) + grain * noise.Gaussian(x / grainSize, y / grainSize);
    });
}

} // namespace

void AddFilmEffects(IEffectFactory& factory)
{
    AddEffect(factory, AddNoise);
    AddEffect(factory, LightLeaks);
    AddEffect(factory, RetroArtefacts);
    AddEffect(factory, Vignette);
    AddEffect(factory, VignetteFilter);
}

} // namespace Dravik::Proc
