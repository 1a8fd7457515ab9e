// What hosts and saved sessions rely on of each settings class: the contract table that the catalogue tests check
// every class against, and that a test with the private classes compares with the library's catalogue.
#pragma once

#include <Lumetra/Reflection.h>

#include <map>
#include <string>

namespace Dravik::Lumetra::CatalogueContracts {

using Reflection::PropertyType;

// Each trait is a bit of its own, so that a row can join several with | and a test can ask for one
// with &. Undescribed | OwnStorage is 33, and 33 & 32 is not 0, so Has(OwnStorage) holds. A
// further trait needs the next free bit, 128. The enumeration is unscoped because the joined value
// is kept as a plain int.
enum Trait
{
    // The class has no metaclass. Its keys must then stand without type letters, since the test
    // would look up a lettered key through a null pointer.
    Undescribed = 1,
    // What IsAdditive must return; a row without this bit demands false, so the trait can be
    // neither forgotten nor added needlessly.
    Additive = 2,
    // What IsEmpty must return for settings just made, before any property is changed. A row
    // without it demands that the defaults already count as an effect.
    EmptyAtDefaults = 4,
    // A row with neither this nor VarInputs demands exactly one input.
    TwoInputs = 8,
    // Not to be joined with TwoInputs: the test asks for this one first, so the other would go
    // unnoticed.
    VarInputs = 16,
    // The test then expects the row's keys alone, without the two leading ones, and the default
    // maximum width in a clone.
    OwnStorage = 32,    ///< Writes neither implementation name nor helper settings, and clones without the latter.
    // The comparisons with a clone and with a reloaded object must then come out false, yet their
    // saved trees must still match.
    Parameterless = 64, ///< Made without parameters, so it holds no class and equals nothing, not even its clone.
};

/// What hosts and saved sessions rely on. `Keys` are those after the two that almost every effect writes, in their
/// order; a reflected property carries the letter of its type.
struct Contract
{
    // Serves to create the settings, to find the metaclass and to name the test instance. It must
    // therefore be unique in the table and consist of letters, digits and underscores.
    std::string ClassId;
    // Words parted by white space, each a key or a key, a colon and one type letter. "Radius:i
    // Sigma:d" stands for four stored keys: implName, tagEffectSettingsHelper, Radius and Sigma,
    // of which the last two are reflected.
    std::string Keys;
    // Left out, it demands a described class with one input that is not additive, not empty at its
    // defaults, and stores and compares in the ordinary way.
    int Traits = 0;
};

// The tests look letters up with at(), which throws on an unknown one, so a mistyped letter fails
// the test instead of passing as some default type.
inline const std::map<char, PropertyType> kTypeLetters = {
    {'b', PropertyType::Bool},  {'c', PropertyType::UChar},  {'i', PropertyType::Int},  {'u', PropertyType::UInt},
    {'l', PropertyType::Int64}, {'d', PropertyType::Double}, {'e', PropertyType::Enum}, {'s', PropertyType::String}};

// Stands before the table because two rows are built from it while the table is initialised, and
// variables here are initialised in the order of their definition. It has no type letters since
// both rows are undescribed; SettingsEffectShapeMask has the same twelve keys but is described, so
// it spells them out with letters.
inline const std::string kMaskKeys =
    "Background BackgroundTilt Foreground ForegroundTilt Height RotationAngle Shape Threshold ThresholdMode Width X Y";

// A change to a row's keys is a change to what is stored, so saved sessions depend on it. A row
// may mix both kinds of key: SettingsEffectDeepRestorer stores LEFT to BOTTOM but reflects only
// OverlapX and OverlapY. Where a list runs over several literals, the space at the seam matters:
// without it, "Levels:i" and "Offset:d" would join into one word, read as the key Levels with type
// letter d, and Offset would be lost. The same holds for the spaces beside kMaskKeys, which comes
// first in one row and last in the other.
inline const Contract kContracts[] = {
    {"SettingsEffectAcid", "Radius:i Sigma:d"},
    {"SettingsEffectAlphaExtractor", ""},
    {"SettingsEffectAutoEnhance", "Intensity:d"},
    {"SettingsEffectAutoGlareRemove", "FACE", Undescribed},
    {"SettingsEffectBalanceLuma", "AutoContrast:b Exposure:i Highlights:i Shadows:i", EmptyAtDefaults},
    {"SettingsEffectBiColorToning", "ColorFirst:u ColorSecond:u"},
    {"SettingsEffectBlackWhite", "Black:u Threshold:d White:u"},
    {"SettingsEffectBlur", "Algorithm:e DevX:d DevY:d Iterations:i KernelLength:i PixelFormat:e PlanesMask:i"},
    {"SettingsEffectBlurAdaptive", "Radius:d Sigma:d"},
    {"SettingsEffectBlurBokeh",
     "Bokeh BokehGain:d BokehThreshold:d ImageGain:d ImageThreshold:d Size:d Strength:d Threshold:d"},
    {"SettingsEffectBlurMotion", "Angle:d Radius:i Sigma:d"},
    {"SettingsEffectBlurRadial", "Angle:d Strength:d X:d Y:d"},
    {"SettingsEffectCharcoal", "Radius:i Sigma:d"},
    {"SettingsEffectColorBalance",
     "Brightness:i Contrast:i Gamma:i GammaBlue:i GammaGreen:i GammaRed:i GammaWeight:i Hue:i Saturation:i",
     EmptyAtDefaults},
    {"SettingsEffectColorBalanceAuto", "Exposure:i LightBalance:b WhiteBalance:b", EmptyAtDefaults},
    {"SettingsEffectColorChannelMixer",
     "AA:d AB:d AG:d AR:d BA:d BB:d BG:d BR:d GA:d GB:d GG:d GR:d RA:d RB:d RG:d RR:d"},
    {"SettingsEffectColorFilter", "Preset:e"},
    {"SettingsEffectColorMixBurn", "Strength:d"},
    {"SettingsEffectColorReduce", "ReducedColor:e Threshold:d"},
    {"SettingsEffectColoredGlass", "Alpha:i Color:u"},
    {"SettingsEffectCrop", "Height:u Width:u X:u Y:u", Additive},
    {"SettingsEffectDeepAligner", "ModelPath:s"},
    {"SettingsEffectDeepColorizer", "ModelPath:s"},
    {"SettingsEffectDeepRestorer", "OverlapX:i OverlapY:i LEFT RIGHT TOP BOTTOM"},
    {"SettingsEffectDenoiseChromaLuma",
     "ChromaStrength:d ChromaStrengthTemporal:d LumaStrength:d LumaStrengthTemporal:d"},
    {"SettingsEffectDenoiseDCT", "BlockSizeBits:i OverlapSize:i Sigma:d"},
    {"SettingsEffectDenoiseOvercompleteWavelet", "ChromaStrength:d Depth:i LumaStrength:d"},
    {"SettingsEffectDetailsEnhance", "Strength:i", EmptyAtDefaults},
    {"SettingsEffectDetailsEnhanceEx", "Strength:d"},
    {"SettingsEffectDirectionalAreaDeformation", "FromX:i FromY:i Size:i Strength:d ToX:i ToY:i"},
    {"SettingsEffectDreamscope",
     "DenoiseBlurRadius:d DenoiseBlurSigma:i DenoiseChroma:i Model64Bit:b ModelName:s WorkingSize:i"},
    {"SettingsEffectEdgeDetect", "HighThreshold:d LowThreshold:d Mode:e"},
    {"SettingsEffectEmboss", "Colored:b X:i Y:i"},
    {"SettingsEffectEmpty", "", Undescribed},
    {"SettingsEffectEyeExtending", "Strength:d EYES"},
    {"SettingsEffectFaceDetection", ""},
    {"SettingsEffectFacePackage", "CURRENT_INDEX FACE_EFFECTS", Undescribed},
    {"SettingsEffectFaceThinning", "Strength:d FACE_OUTLINE"},
    {"SettingsEffectFishEye", "Deviation:d"},
    {"SettingsEffectFlip", "HorizontalFlip:b VerticalFlip:b", Additive},
    {"SettingsEffectGradient", "GRADIENTS", Undescribed},
    {"SettingsEffectGradientPosterize", "ColorCount:c"},
    {"SettingsEffectGrayscale", "Method:e"},
    {"SettingsEffectGuidedFilter", "Depth:i Epsilon:d Radius:i"},
    {"SettingsEffectHalfTone", "Angle:i BackGroundColor:u ColourSize:d DotColor:u DotSize:d Threshold:d"},
    {"SettingsEffectHistogram", "Flags:l HeightLevel:u HeightScale:u PixelFormat:i Sharpen:i Width:u"},
    {"SettingsEffectImplode", "Mode:e Strength:d"},
    {"SettingsEffectInpaint", "LookupSize:d PatchSize:i", TwoInputs},
    {"SettingsEffectInverseDiffusion", "Algorithm:e Alpha:d Amplitude:d Edge:d Sigma:d", EmptyAtDefaults},
    {"SettingsEffectLightLeaks", "Preset:e"},
    {"SettingsEffectNegateVideo", "Mode:e"},
    {"SettingsEffectNoiseVideo", "Method:e Seed:i Strength:i"},
    {"SettingsEffectOilPaint", "Radius:i"},
    {"SettingsEffectPixelate", "MethodDownscale:e MethodUpscale:e Strength:d"},
    {"SettingsEffectPopArt", "AmountHorizontal:i AmountVertical:i DisproportionPolicy:e Hue:d InvertScale:b Levels:i "
                             "Offset:d Saturation:d Scale:d"},
    {"SettingsEffectPosterize", "ColorsNumber:i IsPal:b Seed:i"},
    {"SettingsEffectReduceLocalLuma", "Height:i Strength:d Width:i X:i Y:i", TwoInputs},
    {"SettingsEffectRemoveBackground", "AdaptValue:i Morph:i PositionX:d PositionY:d ScaleX:d ScaleY:d Smooth:i",
     VarInputs},
    {"SettingsEffectReplaceChroma", "BaseColor:u BasePointX:i BasePointY:i CorrectLuma:b KeepLuma:b MaxThreshold:d "
                                    "MaxValue:c MinThreshold:d MinValue:c ReplaceColor:u Strength:c UseBaseColor:b"},
    {"SettingsEffectRetroArtefacts", "Grain:u RollerTrack:u Scratches:u Shake:b Vignetting:b"},
    {"SettingsEffectRetroColors", "Type:e"},
    {"SettingsEffectRotate", "Angle:d Bilinear:b Color:u Height:i OutputSizeMode:e Width:i"},
    {"SettingsEffectSegmentation", "Algorithm:e Alpha:i Background:i Foreground:i KeepSelection:b ModelPath:s Smooth:i",
     TwoInputs},
    {"SettingsEffectSepia", "Threshold:d"},
    {"SettingsEffectShapeMask", "Background:c BackgroundTilt:d Foreground:c ForegroundTilt:d Height:d RotationAngle:d "
                                "Shape:e Threshold:d ThresholdMode:e Width:d X:d Y:d"},
    {"SettingsEffectSharpen", "Level:d"},
    {"SettingsEffectSketch", "Color:u NOISE MOTION CHARCOAL"},
    {"SettingsEffectSmartBlur",
     "ChromaBlur:i ChromaRadius:i ChromaSharpen:i ChromaThreshold:i LumaBlur:i LumaRadius:i LumaSharpen:i "
     "LumaThreshold:i",
     EmptyAtDefaults},
    {"SettingsEffectSplitToning", "ColorFirst:u ColorSecond:u"},
    {"SettingsEffectTexture",
     "TEXTURE TEXTURE_FOLDER Alpha:d PosX:d PosY:d ResizeMode:e HorizontalFlip VerticalFlip effectTransposeAngle"},
    {"SettingsEffectTiltShift", kMaskKeys + " BLUR SHARPEN", Undescribed},
    {"SettingsEffectTintTemperature", "Temperature:i Tint:i", EmptyAtDefaults},
    {"SettingsEffectTranspose", "effectTransposeAngle", Undescribed | Additive},
    {"SettingsEffectVibrance", "Strength:i", EmptyAtDefaults},
    {"SettingsEffectVignette", "effectVignetteColor " + kMaskKeys, Undescribed},
    {"SettingsEffectVignetteFilter", "Aspect:e Color:u Form:e RExternal:d RInternal:d Smooth:e X0Coord:d Y0Coord:d"},
    {"SettingsEffectWhiteBalance", "Color:u"},
    {"SettingsColorspaceConverter", "HAS_ALPHA R G B FORMATS", Undescribed},
    {"SettingsResizer",
     "frameSize resizeMethod cropTop cropBottom cropLeft cropRight frameSizeMaxWidth frameSizeMaxHeight "
     "ODD_WIDTH_ALLOWED ODD_HEIGHT_ALLOWED resolution UOM fillColor",
     Undescribed},
    {"EffectsPackageOneInputWithBrush",
     "MASK USE_EXTERNAL_MASK OPTIMIZATION BLENDING_STRENGTH SWAP_FRAMES_IF_MASK FOREGROUND_EFFECTS BACKGROUND_EFFECTS",
     Undescribed | EmptyAtDefaults},
    {"effectSettingsCutStub", "", Undescribed},
    {"effectSettingsTileStub",
     "keyTileSettingsPre keyTileSettingsPost keyTileSettingsWidth keyTileSettingsHeight keyEffectsCollection",
     Undescribed | OwnStorage},
    {"effectSettingsSimple", "", Undescribed | Parameterless},
};

} // namespace Dravik::Lumetra::CatalogueContracts
