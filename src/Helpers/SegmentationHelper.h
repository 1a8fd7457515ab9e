#pragma once

#include "Helpers/TwoInputHelpers.h"

#include <memory>

namespace Dravik::Lumetra::Helpers {

/// Segmentation yields a selection rather than a picture: this records it as a mask step and leaves no result.
class SegmentationHelper final : public TwoInputEffectHelper
{
public:
    class Algorithm;

    SegmentationHelper(const Ptr<ILumetraUndo>& history, HelperSettings::ApplySettings flags);
    ~SegmentationHelper() override;

    void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) override;
    void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) override;
    void FinishFrames(Proc::FramePtr& result) override;

private:
    std::unique_ptr<Algorithm> m_algorithm; ///< Chosen by PrepareEffect.
};

} // namespace Dravik::Lumetra::Helpers
