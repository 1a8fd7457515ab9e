#pragma once

#include "Helpers/ApplyEffectHelper.h"

namespace Dravik::Lumetra::Helpers {

/// Gives the effect the current selection when the caller has no second input for it.
class TwoInputEffectHelper : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) override;
};

/// Refuses a selection that leaves too little to fill it from, and gives every failure an error code.
class InpaintHelper final : public TwoInputEffectHelper
{
public:
    using TwoInputEffectHelper::TwoInputEffectHelper;

    void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) override;
    void CheckException(const std::exception& error) const override;
    void CheckException(const Exception& error) const override;
};

/// Brings the layer to the pixel format of the picture under it.
class BlendHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    /// Replaces `layer` by a frame that a blend shows only through `mask`. That frame keeps the mask alive itself.
    static void PrepareBlendInputs(Proc::FramePtr& layer, const Proc::FramePtr& mask);

    void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) override;
};

} // namespace Dravik::Lumetra::Helpers
