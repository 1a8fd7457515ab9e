#pragma once

#include "Helpers/ApplyEffectHelper.h"

namespace Dravik::Lumetra::Helpers {

/// Gives the library's own error code to a blur that has no aperture to work with.
class BlurBokeHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;
    using ApplyEffectHelper::CheckException;

    void CheckException(const Exception& error) const override;
};

/// Refuses to start when the machine would run out of memory.
class DenoiseOvercompleteWaveletHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    /// Throws `LumetraError::OutOfMemory` unless `available` bytes are enough for a picture of this size.
    static void CheckMemory(const Conf::FrameInfo& info, std::uint64_t available);

    void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) override;
};

/// Keeps the detected faces with the step.
class FaceDetectionHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    void UpdateStoredSettings(SettingsCore& step, const Ptr<Proc::IEffect>& effect) override;
};

/// Keeps the position of the cut-out with the step.
class RemoveBackgroundHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    void UpdateStoredSettings(SettingsCore& step, const Ptr<Proc::IEffect>& effect) override;
};

} // namespace Dravik::Lumetra::Helpers
