#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/Effects/PackageWithBrush.h>

namespace Dravik::Lumetra {

/// Work that a painter leaves with the editing object for the painters after it.
class ICacheInfo
{
public:
    virtual ~ICacheInfo() = default;

    /// The parameters that the cached data was made with.
    virtual Proc::Settings& GetSettings() = 0;
};

/// The layers of an effects package. A null frame has to be made again; the painter that holds the record guards it.
struct CacheEffectsPackageWithBrush final : ICacheInfo
{
    SettingsEffectMaskBlender& GetSettings() override { return Settings; }

    Proc::FramePtr Background;    ///< The picture after the background effects.
    Proc::FramePtr Foreground;    ///< The picture after the foreground effects.
    Proc::FramePtr Mask;          ///< What the two are blended by.
    Proc::FramePtr ConvertedMask; ///< `Mask` in the picture's pixel format.
    SettingsEffectMaskBlender Settings;
};

} // namespace Dravik::Lumetra
