#pragma once

#include "Painters/LumetraPainterEffectsPackageBase.h"
#include "Painters/LumetraPainterSelSmooth.h"
#include "Painters/PackageLayers.h"
#include "Painters/SharedWithWorker.h"

namespace Dravik::Lumetra::Painters {

/// A package of one effect, the mask blender, joined with the selection painter `Sel` that paints the mask for it.
template <class Sel>
class LumetraPainterEffectsPackageWithBrush final : public SharedWithWorker<Sel>,
                                                    public LumetraPainterEffectsPackageBase
{
public:
    explicit LumetraPainterEffectsPackageWithBrush(const Initializer& initializer);
    ~LumetraPainterEffectsPackageWithBrush() override { JoinWorker(); }

    void Start(int x, int y) override;
    PaintPatch Paint(int x, int y) override;
    void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) override;
    void Stop(bool apply) override;
    Proc::FramePtr GetVideo() override { return SharedWithWorker<Sel>::GetVideo(); }

private:
    Proc::FramePtr ProcessEffect(Proc::FramePtr frame, const Ptr<const IEffectSettings>& effect,
                                 const Region& region) override;
    SettingsCore MakeSettingsCore() const override;
    void ApplyOnSave(const SettingsCore& step) override;
    MaskInfo DescribeMask() const;

    PackageLayers m_layers;           ///< The worker's while that is busy.
    std::uint64_t m_baseRevision = 0; ///< Of the base picture in the history.
};

} // namespace Dravik::Lumetra::Painters
