#pragma once

#include <Dravik/Proc/Geometry.h>
#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

// These effects need a trained model. The library only carries their parameters: a host registers the implementation.

class DRAVIK_API BaseSettingsEffectDeepNeural : public Settings
{
    DRAVIK_PROPERTIES(BaseSettingsEffectDeepNeural,
        (std::string, ModelPath, std::string(), kAnyValue, "The file of the model"))
};

/// For models that work on a picture piece by piece. Their model's path is the host's affair, not a declared parameter.
class DRAVIK_API BaseSettingsEffectDeepNeuralProcessor : public BaseSettingsEffectDeepNeural
{
    using Inherited = Settings;

    DRAVIK_PROPERTIES(BaseSettingsEffectDeepNeuralProcessor,
        (int, OverlapX, 16, Between(0, 4096), "Pixels that pieces side by side share"),
        (int, OverlapY, 16, Between(0, 4096), "Pixels that pieces above each other share"))
    DRAVIK_FIELD(CropInfo, CropInfo)
};

/// Straightens a picture.
class DRAVIK_API SettingsEffectDeepAligner final
    : public SettingsOf<SettingsEffectDeepAligner, BaseSettingsEffectDeepNeural>
{
    DRAVIK_SETTINGS(SettingsEffectDeepAligner)
};

/// Colours a black-and-white picture.
class DRAVIK_API SettingsEffectDeepColorizer final
    : public SettingsOf<SettingsEffectDeepColorizer, BaseSettingsEffectDeepNeural>
{
    DRAVIK_SETTINGS(SettingsEffectDeepColorizer)
};

/// Repairs an old photograph, within `CropInfo` or, when that is empty, all over.
class DRAVIK_API SettingsEffectDeepRestorer final
    : public SettingsOf<SettingsEffectDeepRestorer, BaseSettingsEffectDeepNeuralProcessor>
{
    DRAVIK_SETTINGS(SettingsEffectDeepRestorer)
};

/// Repaints a picture in the style that a model has learnt.
class DRAVIK_API SettingsEffectDreamscope final : public SettingsOf<SettingsEffectDreamscope>
{
    DRAVIK_SETTINGS(SettingsEffectDreamscope,
        (std::string, ModelName, std::string(), kAnyValue, "The style"),
        (int, WorkingSize, 1024, Between(1, 65536), "Longer side of the picture that the model sees, in pixels"),
        (bool, Model64Bit, false, kAnyValue, "Uses the 64-bit form of the model"),
        (int, DenoiseChroma, 0, Between(0, 100), "Removal of colour noise afterwards, in percent"),
        (double, DenoiseBlurRadius, 0.0, Between(0, 1000), "Radius of the blur that does it, in pixels"),
        (int, DenoiseBlurSigma, 0, Between(0, 1000), "Deviation of that blur in pixels"))
};

} // namespace Dravik::Proc
