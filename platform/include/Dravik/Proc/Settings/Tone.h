#pragma once

#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

/// Makes a negative of a picture, or inverts a mask. Alpha is kept.
class DRAVIK_API SettingsEffectNegateVideo final : public SettingsOf<SettingsEffectNegateVideo>
{
public:
    enum class Mode : std::int32_t
    {
        Channels = 0,
        Luma = 1,
    };

    DRAVIK_SETTINGS(SettingsEffectNegateVideo,
        (Mode, Mode, Mode::Channels, Between(0, 1), "0 inverts every channel, 1 inverts brightness and keeps hues"))
};

} // namespace Dravik::Proc
