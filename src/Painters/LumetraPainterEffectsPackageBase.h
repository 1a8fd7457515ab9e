#pragma once

#include "CoreUtil/EffectsPriorityList.h"
#include "Helpers/ApplyEffectHelper.h"
#include "Painters/CoalescingWorker.h"
#include "Painters/EffectRuns.h"
#include "Painters/LumetraPainterImpl.h"

#include <Lumetra/Settings/EffectPainterSettings.h>

namespace Dravik::Lumetra::Painters {

/// A named group of effects that the user tunes with a live preview, and that becomes one undo step at Stop.
///
/// The list of effects belongs to the host's thread; each preview takes a copy along. What a preview reads besides, the
/// base picture above all, may be changed only after JoinWorker. Previews call virtual functions, so every concrete
/// painter calls JoinWorker in its destructor.
class LumetraPainterEffectsPackageBase : public virtual LumetraPainterImpl
{
public:
    void Start(int x, int y) override;
    PaintPatch Paint(int, int) override { return {}; }
    /// Each effect replaces the one of its class. An empty list makes Stop take the package back, whatever follows.
    void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) override;
    /// Commits the package, whether or not the stroke changed anything.
    void Stop(bool apply) override;
    bool IsEffectPainter() const override { return true; }
    Proc::FramePtr GetVideo() override { return nullptr; }

protected:
    explicit LumetraPainterEffectsPackageBase(const Initializer& initializer);

    virtual void ApplyOnSave(const SettingsCore& step) = 0;
    /// Applies one effect to `frame`, which shows the region. On the worker, or on the host's thread while that is
    /// idle.
    virtual Proc::FramePtr ProcessEffect(Proc::FramePtr frame, const Ptr<const IEffectSettings>& effect,
                                         const Region& region) = 0;
    /// The package as a step of the history.
    virtual SettingsCore MakeSettingsCore() const;
    /// The whole base picture with the effects applied in the region. Null if they leave no picture.
    virtual Proc::FramePtr RunPackage(const ConstEffectList& effects, const Region& region);

    /// Carries on with the current step's base and effects, if this same package made it.
    void AdoptCurrentStep();
    void SetBasePicture(Proc::FramePtr picture);
    void MergeEffects(const ConstEffectList& effects, ResultCallback onResult, bool storeOnly);
    void JoinWorker() { m_worker.Wait(); }
    /// Returns when neither a preview, nor an effect that its handler has started, is running.
    void PrepareCommit();

    ConstEffectList GetEffects() const { return {m_effects.begin(), m_effects.end()}; }
    Region GetRegion() const;

    const Ptr<const SettingsPainterEffectsPackage> m_packageSettings;
    const std::string m_packageName;
    CoreUtil::EffectsPriorityList m_effects;
    std::uint32_t m_baseIndex;    ///< The step that the package is applied to.
    Proc::FramePtr m_basePicture; ///< As a rule the history's own frame of that step.
    bool m_resetRequested = false;
    bool m_effectsGiven = false; ///< By this stroke, as opposed to taken over from the step that it carries on with.

private:
    void CommitReset();

    Helpers::AlphaHelper m_alphaHelper;
    CoalescingWorker m_worker{"Effects package error"};
};

} // namespace Dravik::Lumetra::Painters
