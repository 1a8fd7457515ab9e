#pragma once

#include "Painters/LumetraPainterSelBrush.h"

#include <Dravik/Proc/Effect.h>
#include <Lumetra/Settings/EffectPainterSettings.h>

namespace Dravik::Lumetra::Painters {

/// Applies effects again and again during a stroke, each time to the last result and with the painted mark as their
/// second input: to the whole picture, or to the square under the brush. All of it runs on the host's thread.
class LumetraPainterEffectBrush final : public LumetraPainterSelBrush
{
public:
    explicit LumetraPainterEffectBrush(const Initializer& initializer);

    /// Calls back before it returns. A failure leaves the painter as it was.
    void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) override;
    /// Commits the result, if there is one, whether asked to apply or not. The mark is dropped.
    void Stop(bool apply) override;

private:
    SettingsCore MakeStep(const EffectsSettings& effects) const;
    Proc::FramePtr Apply(SettingsCore& step, Proc::FramePtr frame, const Proc::FramePtr& mark);
    void ApplyUnderBrush(SettingsCore& step);
    const Proc::FramePtr& GetPicture() const { return m_effectFrame ? m_effectFrame : m_sourceFrame; }

    const Ptr<const SettingsPainterEffectBrush> m_brushSettings;
    Ptr<Proc::IOneInputEffectVideo> m_effect; ///< In single-effect mode; kept for as long as its class is asked for.
    Proc::FramePtr m_effectFrame;             ///< Null until something has been applied.
    SettingsCore m_stepSettings;              ///< Of the last application.
};

} // namespace Dravik::Lumetra::Painters
