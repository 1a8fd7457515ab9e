/*
 * Gives frames a fixed colour look, described by a row of numbers instead of code of its own. Both
 * effects use their setting as an index into a table and hand the row to ApplyGrade. Steps that
 * mix channels run on each pixel's colour first; those that need one channel's level alone are
 * folded into curves, built once per call.
 */
#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"

#include <Dravik/Proc/Settings/Color.h>

namespace Dravik::Proc {
namespace {

/// A look made of the controls of a colourist, applied in this order.
struct Grade
{
    // The defaults leave the picture as it is, so a table row names only what its look changes.
    float Saturation = 1;
    float BlueToGreen = 0; ///< At 1 green and blue are one colour, as on film with two layers.
    float Contrast = 0;    ///< Share of an S-curve.
    Rgb Gamma = 1;
    // The levels that black and white end up at. They may lie outside 0 to 1, as in the teal and
    // orange row.
    Rgb Black = 0;
    Rgb White = 1;
};

// In the order of their enumerations.
constexpr Grade kFilters[] = {
    {.Saturation = 1.05F, .Gamma = {1.15F, 1.02F, 0.88F}, .White = {1, 0.98F, 0.9F}},              // warm
    {.Saturation = 0.95F, .Gamma = {0.88F, 1, 1.18F}, .White = {0.92F, 0.98F, 1}},                 // cool
    {.Saturation = 1.35F, .Contrast = 0.35F},                                                      // vivid
    {.Saturation = 0.8F, .Contrast = 0.2F, .Black = {0.15F, 0.14F, 0.16F}, .White = 0.93F},        // matte
    {.Contrast = 0.7F, .Gamma = {1, 1.15F, 1}, .Black = {0, 0.02F, 0.22F}, .White = {1, 1, 0.7F}}, // cross process
    {.Saturation = 0.4F, .Contrast = 0.85F, .Gamma = {1, 1.02F, 1.04F}},                           // bleach bypass
    {.Saturation = 0.9F,
     .BlueToGreen = 0.5F,
     .Contrast = 0.4F,
     .Black = {-0.06F, 0.07F, 0.13F},
     .White = {1.08F, 0.96F, 0.84F}},                 // teal and orange
    {.Saturation = 0, .Contrast = 1, .Gamma = 0.85F}, // noir
};

// With a Saturation of 0 all channels enter the curves equal, so the tint comes from Gamma, Black
// and White alone. In the cyanotype row, black becomes (0.02, 0.1, 0.27), a dark blue.
constexpr Grade kRetroColors[] = {
    {.Saturation = 0.6F,
     .Contrast = 0.3F,
     .Gamma = {1.12F, 1, 0.95F},
     .Black = {0.16F, 0.09F, 0.1F},
     .White = {0.98F, 0.92F, 0.78F}}, // faded print
    {.Saturation = 0.75F,
     .Contrast = 0.4F,
     .Gamma = {1.08F, 1.1F, 1.05F},
     .Black = {0.06F, 0.14F, 0.18F},
     .White = {1, 0.95F, 0.86F}}, // instant film
    {.Saturation = 1.1F,
     .Contrast = 0.6F,
     .Gamma = {1, 0.92F, 0.85F},
     .Black = {0.02F, 0.02F, 0.06F},
     .White = {1, 0.97F, 0.88F}},                                                                      // slide
    {.BlueToGreen = 1, .Contrast = 0.25F, .Gamma = {1.05F, 1.05F, 0.95F}, .White = {1, 0.98F, 0.92F}}, // two-strip film
    {.Saturation = 0,
     .Contrast = 0.3F,
     .Gamma = {0.7F, 1, 1.2F},
     .Black = {0.02F, 0.1F, 0.27F},
     .White = {0.94F, 0.97F, 0.97F}}, // cyanotype
    {.Saturation = 0,
     .Contrast = 0.7F,
     .Gamma = 0.85F,
     .Black = {0.07F, 0.07F, 0.06F},
     .White = {0.85F, 0.82F, 0.7F}}, // tintype
};

FramePtr ApplyGrade(const FramePtr& source, const Grade& grade, Job& job)
{
    const Curves curves([&](float level) {
        // The S-curve holds 0, 0.5 and 1 in place and pushes other levels away from the middle: at
        // a Contrast of 0.4, 0.25 drops to about 0.21.
        const Rgb toned = ApplyGamma(Mix(level, SmoothStep(0, 1, level), grade.Contrast), grade.Gamma);
        return grade.Black + toned * (grade.White - grade.Black);
    });
    return Shade(source, job, [&](Rgb color) {
        const Rgb c = Saturate(color, grade.Saturation);
        // The weights add up to 1, so greys stay grey. Green 0.8 and blue 0.2 give 0.59, which
        // both channels take on at a BlueToGreen of 1.
        const float cyan = 0.65F * c.G + 0.35F * c.B;
        return curves.PerChannel(Mix(c, {c.R, cyan, cyan}, grade.BlueToGreen));
    });
}

FramePtr ColorFilter(const FramePtr& source, const SettingsEffectColorFilter& settings, Job& job)
{
    // The preset is the row number as it stands, so a new one needs its row at the same position.
    return ApplyGrade(source, kFilters[static_cast<std::size_t>(settings.GetPreset())], job);
}

FramePtr RetroColors(const FramePtr& source, const SettingsEffectRetroColors& settings, Job& job)
{
    return ApplyGrade(source, kRetroColors[static_cast<std::size_t>(settings.GetType())], job);
}

} // namespace

void AddGradeEffects(IEffectFactory& factory)
{
    AddEffect(factory, ColorFilter);
    AddEffect(factory, RetroColors);
}

} // namespace Dravik::Proc
