#pragma once

// The second stage of removing a background: the marks, or a lasso, become opacities that the user touches up.

#include "Painters/LumetraPainterSelBrush.h"
#include "Painters/LumetraPainterSelSmooth.h"

namespace Dravik::Lumetra::Painters {

/// Paints or erases opacities.
class LumetraPainterSelSmoothRemoveBackground final : public LumetraPainterSelSmooth
{
public:
    explicit LumetraPainterSelSmoothRemoveBackground(const Initializer& initializer);

    void Start(int x, int y) override;
    void Stop(bool apply) override;

private:
    const Ptr<ISettingsPainter> m_settings;
};

/// Paints a band along the edge, in which the opacities are then worked out from the picture, on another thread.
class LumetraPainterSelBrushRefineRemoveBackground final : public LumetraPainterSelBrush
{
public:
    explicit LumetraPainterSelBrushRefineRemoveBackground(const Initializer& initializer);

    void Start(int x, int y) override;
    void Stop(bool apply) override;
    bool IsEffectPainter() const override { return true; }
    Proc::FramePtr GetVideo() override { return MakePatch(m_sourceFrame->GetRect()).Frame; }

private:
    Proc::FramePtr PatchGround(const Proc::CropInfo& rect) const override;

    const Ptr<Blender::IBlender> m_softBlender;
    const Ptr<Core::IProgressController> m_progressController;
    Proc::FramePtr m_softMask; ///< The opacities. `m_mask` holds only the band.
};

} // namespace Dravik::Lumetra::Painters
