#pragma once

#include "Painters/CoalescingWorker.h"
#include "Painters/SharedWithWorker.h"

#include <Lumetra/Settings/EffectPainterSettings.h>

namespace Dravik::Lumetra::Painters {

/// Paints an effect into the picture, or takes it out again. The base frame is the picture with the effect at full
/// strength, and the mask says how much of it shows.
///
/// A stroke records that frame as a step of its own, so the strokes that follow need not run the effect again.
class LumetraPainterEffectBlenderBase : public SharedWithWorker<LumetraPainterBrush>
{
public:
    PaintPatch Paint(int x, int y) override;
    /// Takes new effects or a new strength, and previews them if anything is painted.
    void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) override;
    void Stop(bool apply) override;
    Proc::FramePtr GetVideo() override;

protected:
    LumetraPainterEffectBlenderBase(const Initializer& initializer, WriteRule rule, Stroke stroke);

    /// For the destructor of the concrete painter: previews need the whole object.
    void JoinWorker() { m_worker.Wait(); }

private:
    /// Never changed once made, so its identity tells whether a frame was rendered from it.
    using Effects = std::shared_ptr<const EffectsSettings>;

    EffectsSettingsPackage& Package() { return m_settings->GetEffectsSettings().PackageSettings(); }
    void MakeBlender();
    void InitEffectVideo();
    /// Renders the base frame, unless it shows these effects already.
    void UpdateEffectVideo(const Effects& effects);
    Proc::FramePtr RenderPreview(const Effects& effects, const Blender::IBlender& blender);

    const WriteRule m_rule;
    const Stroke m_stroke;
    const bool m_noStartPoint; ///< Then the painter only previews and commits a mask that exists.
    const Ptr<Blender::IBlendersFactory> m_blendersFactory;
    const Ptr<SettingsPainterEffectBlenderBase> m_settings; ///< The painter's own copy.
    Effects m_effects;                                      ///< Those of the settings.
    Effects m_renderedEffects; ///< Those of the base frame. The worker's while that is busy.
    CoalescingWorker m_worker{"Thread exception"};
};

class LumetraPainterEffectBlenderWithBrush final : public LumetraPainterEffectBlenderBase
{
public:
    explicit LumetraPainterEffectBlenderWithBrush(const Initializer& initializer)
        : LumetraPainterImpl(initializer),
          LumetraPainterEffectBlenderBase(initializer, WriteRule::Maximum, Stroke::Paints)
    {}
    ~LumetraPainterEffectBlenderWithBrush() override { JoinWorker(); }
};

class LumetraPainterEffectBlenderWithErase final : public LumetraPainterEffectBlenderBase
{
public:
    explicit LumetraPainterEffectBlenderWithErase(const Initializer& initializer)
        : LumetraPainterImpl(initializer),
          LumetraPainterEffectBlenderBase(initializer, WriteRule::InverseMinimum, Stroke::Erases)
    {}
    ~LumetraPainterEffectBlenderWithErase() override { JoinWorker(); }
};

} // namespace Dravik::Lumetra::Painters
