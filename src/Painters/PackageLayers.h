#pragma once

#include "CoreSettings/EffectsSettings/PackageCache.h"
#include "Painters/EffectRuns.h"

#include <memory>

namespace Dravik::Lumetra::Painters {

/// Makes the two layers of a package with a mask, and blends them. Layers stay in a cache that outlives the painter,
/// and are made again only when something that went into them has changed. For one thread at a time.
class PackageLayers
{
public:
    /// The part of the picture that is worked on, and what the user has painted there.
    struct Input
    {
        Proc::FramePtr Picture;     ///< All of it.
        std::uint64_t Revision = 0; ///< Of that picture in the history.
        Proc::CropInfo Region;
        Proc::CropInfo PaintedRect; ///< Around all painted pixels, also those outside the region. Empty without any.
        Proc::FramePtr PaintedMask; ///< The mask where that rectangle and the region overlap; null if they do not.
    };

    /// Both cover the region, and may be frames of the cache.
    struct Output
    {
        Proc::FramePtr Result;
        Proc::FramePtr LowerLayer; ///< Null when there was nothing to blend.
    };

    /// Takes over the record in `slot`, or puts a new one there.
    PackageLayers(ILumetraDrawer& drawer, std::shared_ptr<ICacheInfo>& slot);

    Output Compose(const SettingsEffectMaskBlender& package, const Input& input);

private:
    void DropStale(const SettingsEffectMaskBlender& package, const Input& input);
    Proc::FramePtr MakeLayer(const Proc::FramePtr& picture, const ConstEffectList& effects, bool reduce) const;
    Proc::FramePtr GetShapeMask(const Proc::IDataVideo& picture, const Proc::CropInfo& area);

    ILumetraDrawer& m_drawer;
    std::shared_ptr<CacheEffectsPackageWithBrush> m_cache;
};

/// Whether neither layer has an effect.
bool HasNoEffects(const SettingsEffectMaskBlender& package);

} // namespace Dravik::Lumetra::Painters
