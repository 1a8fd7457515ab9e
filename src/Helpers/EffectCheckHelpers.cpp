/*
 * Fits four effects into the common run: one translates a failure, one checks memory beforehand,
 * and two copy what a run has found into the step. PrepareEffect acts before the run and
 * UpdateStoredSettings after it, while CheckException serves a run that failed. The helpers add no
 * state of their own; the two that store results share a lookup by class id, and a null from it
 * means that nothing is kept.
 */
#include "Helpers/EffectCheckHelpers.h"

#include <Dravik/Core/System.h>
#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/SettingsCore.h>

namespace Dravik::Lumetra::Helpers {

namespace {

constexpr std::uint64_t kWaveletBytesPerPixel = 150;

Ptr<IEffectSettings> FindStored(SettingsCore& step, const Proc::Settings& parameters)
{
    return IEffectSettings::Find(step.SettingsEffects().Effects(), parameters.GetClassId());
}

} // namespace

void BlurBokeHelper::CheckException(const Exception& error) const
{
    // Null when the exception carries no transcoding code; such an error goes on unchanged.
    const auto* code = boost::get_error_info<Proc::TagTranscodingErrorCode>(error);
    if (code && *code == Proc::TranscodingErrors::ResourceNotFound)
        DRAVIK_THROW(LumetraException(LumetraError::FrameTooSmall) << TagDescription(GetDescription(error)));
    // Rethrows the exception being handled with its original type, so this must run inside a catch
    // block; elsewhere it would terminate the program.
    throw;
}

void DenoiseOvercompleteWaveletHelper::CheckMemory(const Conf::FrameInfo& info, std::uint64_t available)
{
    // The product is taken in 64 bits: 6000x4000 pixels need 3,600,000,000 bytes. Exactly that
    // much is enough.
    if (available < info.GetPixelCount() * kWaveletBytesPerPixel) {
        DRAVIK_THROW(LumetraException(LumetraError::OutOfMemory)
                     << TagDescription("There is not enough free memory to denoise a picture of this size"));
    }
}

void DenoiseOvercompleteWaveletHelper::PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect,
                                                     SettingsCore& step)
{
    // Checked before the base class prepares anything, so a refusal leaves the request and the
    // step untouched. An empty list throws from at().
    CheckMemory(frames.at(0)->GetFrameInfo(), Core::GetAvailableMemory());
    ApplyEffectHelper::PrepareEffect(frames, effect, step);
}

void FaceDetectionHelper::UpdateStoredSettings(SettingsCore& step, const Ptr<Proc::IEffect>& effect)
{
    if (const auto stored = FindStored(step, effect->GetSettings()))
        stored->SetEffectSettings(effect->GetSettings());
}

void RemoveBackgroundHelper::UpdateStoredSettings(SettingsCore& step, const Ptr<Proc::IEffect>& effect)
{
    const auto& found = dynamic_cast<const Proc::SettingsEffectRemoveBackground&>(effect->GetSettings());
    if (const auto stored = FindStored(step, found)) {
        // Only the position is written, in place; the other stored parameters stay as they were
        // requested.
        auto& parameters = dynamic_cast<Proc::SettingsEffectRemoveBackground&>(stored->GetEffectSettingsRef());
        parameters.SetPositionX(found.GetPositionX());
        parameters.SetPositionY(found.GetPositionY());
    }
}

} // namespace Dravik::Lumetra::Helpers
