/*
 * Chooses an implementation for an effect and runs it over a list of frames, leaving the result in
 * entry 0. ApplyEffect goes straight to ApplyEffectByName if the settings name an implementation,
 * and otherwise tries the factory's names until one attempt returns without throwing. The effect's
 * input type decides both which implementations are looked up and which interface Process casts
 * to. The helper, if there is one, sees the frames before the run and the instance after it.
 */
#include "CoreUtil/EffectApplier.h"

#include <Dravik/Core/CoreManager.h>

#include <glog/logging.h>

namespace Dravik::Lumetra::CoreUtil {

namespace {

using Proc::EffectInputs;

EffectInputs InputsOf(const IEffectSettings& effect)
{
    // The cast below is right only while both enums use the same numbers, so a change to either
    // one stops the build here.
    static_assert(IEffectSettings::OneInput == Core::ToUnderlying(EffectInputs::One) &&
                  IEffectSettings::TwoInput == Core::ToUnderlying(EffectInputs::Two) &&
                  IEffectSettings::VarInput == Core::ToUnderlying(EffectInputs::Variable));
    return static_cast<EffectInputs>(effect.GetInputType());
}

void Process(Proc::IEffect& effect, EffectInputs inputs, Helpers::Frames& frames)
{
    // A reference into the list, so what the effect puts here is what the caller finds in entry 0.
    // An empty list throws std::out_of_range.
    Proc::FramePtr& picture = frames.at(0);
    switch (inputs) {
    case EffectInputs::One:
        // A cast to a reference throws std::bad_cast when the instance lacks the interface.
        // ApplyEffect treats that like any other failure and tries the next name.
        dynamic_cast<Proc::IOneInputEffectVideo&>(effect).Process(picture);
        break;
    case EffectInputs::Two:
        // A second input that was not supplied is passed as null.
        dynamic_cast<Proc::ITwoInputEffectVideo&>(effect).Process(picture, frames.size() > 1 ? frames[1] : nullptr);
        break;
    case EffectInputs::Variable:
        // This interface returns its result instead of replacing a frame that it was given, so the
        // result is stored in entry 0 here.
        picture = dynamic_cast<Proc::IVarInputEffectVideo&>(effect).Process(frames);
        break;
    }
}

// what() of our own exceptions is only the first line of their description.
void LogFailure(const std::exception& error)
{
    const std::string description = GetDescription(error);
    LOG(WARNING) << (description.empty() ? error.what() : description);
}

} // namespace

void ApplyEffect(Helpers::Frames& frames, const Ptr<const IEffectSettings>& effect, SettingsCore& step,
                 const Ptr<Helpers::IApplyEffectHelper>& helper, const Ptr<Core::IProgressController>& progress,
                 const Ptr<Proc::IOneInputEffectVideo>& postEffect)
{
    if (effect->GetImplName() != Proc::ImplNames::DEFAULT) {
        ApplyEffectByName(frames, effect, step, effect->GetImplName(), helper, progress, postEffect);
        return;
    }

    const std::string& classId = effect->GetEffectSettings().GetClassId();
    const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
    std::exception_ptr firstFailure;
    for (const std::string& implName : factory->GetImplNames(InputsOf(*effect), classId)) {
        try {
            ApplyEffectByName(frames, effect, step, implName, helper, progress, postEffect);
            // The first success ends the search, and the failures before it remain only in the
            // log.
            return;
        } catch (const std::exception& error) {
            LogFailure(error);
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    // No recorded failure at this point means that the factory had no names to offer, which gets
    // an error of its own.
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    Proc::ThrowNoImplementation(classId);
}

void ApplyEffectByName(Helpers::Frames& frames, const Ptr<const IEffectSettings>& effect, SettingsCore& step,
                       const std::string& implName, const Ptr<Helpers::IApplyEffectHelper>& helper,
                       const Ptr<Core::IProgressController>& progress,
                       const Ptr<Proc::IOneInputEffectVideo>& postEffect)
{
    const Proc::Settings& parameters = effect->GetEffectSettings();
    const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
    const Ptr<Proc::IEffect> instance = factory->CreateEffect(InputsOf(*effect), parameters.GetClassId(), implName);
    instance->SetSettings(parameters);
    instance->SetProgressController(progress);

    // In a search this runs again for each attempt that gets this far, on the list as the attempt
    // before left it.
    if (helper)
        helper->PrepareFrames(frames, effect, step);
    Process(*instance, InputsOf(*effect), frames);
    // An effect may leave no picture, and then there is nothing for the post effect to work on.
    if (postEffect && frames[0])
        postEffect->Process(frames[0]);
    // Reached only when everything above succeeded, so a failed attempt never updates the stored
    // settings.
    if (helper)
        helper->UpdateStoredSettings(step, instance);
}

} // namespace Dravik::Lumetra::CoreUtil
