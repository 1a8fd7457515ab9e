#pragma once

#include "Painters/LumetraPainterBrush.h"
#include "Painters/LumetraPainterEffectsPackage.h"

namespace Dravik::Lumetra::Painters {

/// Smooths wrinkles away along a stroke, which shows as a coloured mark. The blend source then brings some of the
/// untouched picture back; a stroke without a start point only tunes that.
///
/// The base picture is the painter's own copy, and the stroke draws in it. It is null when there is nothing to tune.
class LumetraPainterEdgeRemove final : public LumetraPainterEffectsPackageBlendSource, public LumetraPainterBrush
{
public:
    explicit LumetraPainterEdgeRemove(const Initializer& initializer);
    ~LumetraPainterEdgeRemove() override { JoinWorker(); }

    void Start(int x, int y) override;
    PaintPatch Paint(int x, int y) override;
    void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) override;
    void Stop(bool apply) override;
    Proc::FramePtr GetVideo() override { return LumetraPainterBrush::GetVideo(); }

private:
    void RunEdgeRemove(Point to);

    const Ptr<Proc::IVarInputEffectVideo> m_edgeEffect;
    Point m_previousPoint; ///< Where the last run of the effect ended.
    bool m_hasStartPoint = false;
    std::int32_t m_blendValue;
};

} // namespace Dravik::Lumetra::Painters
