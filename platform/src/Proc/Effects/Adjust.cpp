#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"

#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Tone.h>

namespace Dravik::Proc {
namespace {

// The corrections that every photograph gets: light, contrast, white balance and saturation.

/// What an exposure parameter multiplies the levels by.
float ExposureGain(int exposure)
{
    constexpr float kUnitsPerStop = 50;
    return std::exp2(static_cast<float>(exposure) / kUnitsPerStop / kDisplayGamma);
}

/// What makes a colour grey, and keeps its luma.
Rgb NeutralizingGain(Rgb cast)
{
    const Rgb safe = cast.Each([](float level) { return std::max(level, kLevel); });
    return safe.Luma() / safe;
}

/// Raises the saturation of dull colours most.
Rgb Liven(Rgb color, float strength)
{
    const float dullness = 1 - (color.Max() - color.Min()) / (color.Max() + kLevel);
    return Saturate(color, 1 + strength * (0.25F + 0.75F * dullness));
}

/// Lifts the shadows, or darkens them for an amount below 0. Black and white stay, and so does the order of the levels.
float LiftShadows(float level, float amount)
{
    const float light = 1 - level;
    return level + (amount > 0 ? 1.6F : 1.0F) * amount * level * light * light * light;
}

/// The levels that a picture uses, and the gamma that its midtones call for once those are spread out.
class AutoLevels
{
public:
    explicit AutoLevels(const Survey& survey)
        : m_black(std::min(survey.Quantile(kClipped, &Rgb::Min), kLightestBlack)),
          m_white(std::max(survey.Quantile(1 - kClipped, &Rgb::Max), kDarkestWhite))
    {
        // Only half way, for a night scene is meant to be dark.
        const float median = std::clamp(Stretch(survey.Quantile(0.5F)).R, 0.2F, 0.7F);
        m_gamma = std::sqrt(std::log(median) / std::log(kMiddleGray));
    }

    Rgb Stretch(Rgb color) const { return Clamp01((color - m_black) / (m_white - m_black)); }
    Rgb Balance(Rgb color) const { return ApplyGamma(Stretch(color), m_gamma); }

private:
    static constexpr float kClipped = 0.004F;
    // These keep a picture of fog or snow from being torn apart.
    static constexpr float kLightestBlack = 0.3F;
    static constexpr float kDarkestWhite = 0.55F;
    static constexpr float kMiddleGray = 0.46F;

    float m_black;
    float m_white;
    float m_gamma;
};

/// The colour of the light, judged by what is bright and nearly grey, so that a meadow is not taken for a green cast.
Rgb FindCast(const Survey& survey)
{
    const auto evidence = [](Rgb color) {
        const float saturation = (color.Max() - color.Min()) / (color.Max() + kLevel);
        const bool clipped = color.Max() > 1 - kLevel;
        return clipped ? 0 : color.Luma() * color.Luma() * Falloff(2 * saturation * saturation);
    };
    return survey.Mean(evidence, 1);
}

FramePtr AutoEnhance(const FramePtr& source, const SettingsEffectAutoEnhance& settings, Job& job)
{
    constexpr float kVibrance = 0.3F;
    constexpr float kContrast = 0.2F;
    const AutoLevels levels{Survey(*source)};
    const Curves curves([&](float level) {
        const float balanced = levels.Balance(level).R;
        return Mix(balanced, SmoothStep(0, 1, balanced), kContrast);
    });
    const auto intensity = static_cast<float>(settings.GetIntensity());
    return Shade(source, job, [&](Rgb c) { return Mix(c, Liven(curves.PerChannel(c), kVibrance), intensity); });
}

FramePtr BalanceLuma(const FramePtr& source, const SettingsEffectBalanceLuma& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    const AutoLevels levels{Survey(*source)};
    const auto expose = [&](float level) {
        return Clamp01((settings.GetAutoContrast() ? levels.Stretch(level) : level) *
                       ExposureGain(settings.GetExposure()));
    };
    if (settings.GetShadows() == 0 && settings.GetHighlights() == 0)
        return ApplyCurve(source, job, expose);

    // One gain for all three channels, as more or less light would have. A curve for each would wash the colours out.
    const Curves exposed(expose);
    const Curves gain([&](float level) {
        const float lifted = LiftShadows(level, Percent(settings.GetShadows()));
        return (1 - LiftShadows(1 - lifted, -Percent(settings.GetHighlights())) + kTiny) / (level + kTiny);
    });
    return Shade(source, job, [&](Rgb color) {
        const Rgb c = exposed.PerChannel(color);
        return c * gain((c.Luma() + c.Max()) / 2).R;
    });
}

FramePtr ColorBalanceAuto(const FramePtr& source, const SettingsEffectColorBalanceAuto& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    const Survey survey(*source);
    const AutoLevels levels(survey);
    const Rgb gain = settings.GetWhiteBalance() ? NeutralizingGain(FindCast(survey)) : 1;
    return ApplyCurve(source, job, [&](float level) {
        const Rgb neutral = gain * level;
        return (settings.GetLightBalance() ? levels.Balance(neutral) : neutral) * ExposureGain(settings.GetExposure());
    });
}

FramePtr ColorBalance(const FramePtr& source, const SettingsEffectColorBalance& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    const auto factor = [](int amount) { return std::pow(3.0F, Percent(amount)); };
    const Rgb gamma =
        factor(settings.GetGamma()) *
        Rgb(factor(settings.GetGammaRed()), factor(settings.GetGammaGreen()), factor(settings.GetGammaBlue()));
    const auto curve = [&](float level) {
        level = (level - 0.5F) * factor(settings.GetContrast()) + 0.5F + Percent(settings.GetBrightness()) / 2;
        return Mix(Clamp01(level), ApplyGamma(level, gamma), Percent(settings.GetGammaWeight()));
    };
    if (settings.GetSaturation() == 0 && settings.GetHue() == 0)
        return ApplyCurve(source, job, curve);

    // Hues turn about the grey axis.
    const float angle = static_cast<float>(settings.GetHue()) * kDegree;
    const float saturation = 1 + Percent(settings.GetSaturation());
    const float along = saturation * std::cos(angle);
    const float across = saturation * std::sin(angle) * std::numbers::inv_sqrt3_v<float>;
    const Curves curves(curve);
    return Shade(source, job, [&](Rgb color) {
        const Rgb c = curves.PerChannel(color);
        return c.Luma() + (c * along + Rgb(c.B - c.G, c.R - c.B, c.G - c.R) * across).Chroma();
    });
}

FramePtr TintTemperature(const FramePtr& source, const SettingsEffectTintTemperature& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    const Rgb shift =
        Rgb(0.25F, 0, -0.35F) * Percent(settings.GetTemperature()) + Rgb(0, -0.25F, 0) * Percent(settings.GetTint());
    const Rgb gain = 1 + shift.Chroma();
    return ApplyCurve(source, job, [&](float level) { return gain * level; });
}

FramePtr WhiteBalance(const FramePtr& source, const SettingsEffectWhiteBalance& settings, Job& job)
{
    const Rgb gain = NeutralizingGain(Rgb(settings.GetColor()));
    return ApplyCurve(source, job, [&](float level) { return gain * level; });
}

FramePtr Vibrance(const FramePtr& source, const SettingsEffectVibrance& settings, Job& job)
{
    if (settings.IsEmpty())
        return source;
    return Shade(source, job, [strength = Percent(settings.GetStrength())](Rgb c) { return Liven(c, strength); });
}

} // namespace

void AddAdjustEffects(IEffectFactory& factory)
{
    AddEffect(factory, AutoEnhance);
    AddEffect(factory, BalanceLuma);
    AddEffect(factory, ColorBalance);
    AddEffect(factory, ColorBalanceAuto);
    AddEffect(factory, TintTemperature);
    AddEffect(factory, Vibrance);
    AddEffect(factory, WhiteBalance);
}

} // namespace Dravik::Proc
