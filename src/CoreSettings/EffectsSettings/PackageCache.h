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

    Proc::FramePtr Background; ///< The picture after the background effects.
    Proc::FramePtr Foreground; ///< The picture after the foreground effects.
    Proc::FramePtr Mask;       ///< The alpha shape, drawn.
    SettingsEffectMaskBlender Settings;
    std::uint64_t Revision = 0; ///< Of the history's picture that the layers were made from.
    Proc::CropInfo Region;      ///< The part of that picture which they cover.
};

} // namespace Dravik::Lumetra
