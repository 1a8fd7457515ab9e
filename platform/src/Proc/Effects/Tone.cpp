#include "Proc/Effects/Families.h"
#include "Proc/Effects/Pixels.h"

#include <Dravik/Proc/Settings/Tone.h>

#include <algorithm>

namespace Dravik::Proc {
namespace {

FramePtr Negate(const FramePtr& source, const SettingsEffectNegateVideo& settings, Job& job)
{
    if (settings.GetMode() == SettingsEffectNegateVideo::Mode::Channels)
        return MapColors(source, job, [](Color c) { return Color::FromRGBA(c.rgba() ^ 0x00FFFFFF); });

    // Moving all channels alike, until the lightest and the darkest have changed places, keeps hue and chroma.
    return MapColors(source, job, [](Color c) {
        const int shift = 255 - std::max({c.Red, c.Green, c.Blue}) - std::min({c.Red, c.Green, c.Blue});
        return Color(c.Red + shift, c.Green + shift, c.Blue + shift, c.Alpha);
    });
}

} // namespace

void AddToneEffects(IEffectFactory& factory)
{
    AddEffect(factory, Negate);
}

} // namespace Dravik::Proc
