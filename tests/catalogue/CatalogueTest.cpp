#include "support/Serialization.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/Effect.h>
#include <Lumetra/Effects/EffectSettings.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Reflection.h>

#include <gmock/gmock.h>

#include <map>
#include <sstream>

namespace Dravik::Lumetra {
namespace {

using namespace Dravik::Test;
using Reflection::PropertyType;

enum Trait
{
    Undescribed = 1,
    Additive = 2,
    EmptyAtDefaults = 4,
    TwoInputs = 8,
    VarInputs = 16,
    OwnStorage = 32,    ///< Writes neither implementation name nor helper settings, and clones without the latter.
    Parameterless = 64, ///< Made without parameters, so it holds no class and equals nothing, not even its clone.
};

/// What hosts and saved sessions rely on. `Keys` are those after the two that almost every effect writes, in their
/// order; a reflected property carries the letter of its type.
struct Contract
{
    std::string ClassId;
    std::string Keys;
    int Traits = 0;
};

const std::map<char, PropertyType> kTypeLetters = {
    {'b', PropertyType::Bool},  {'c', PropertyType::UChar},  {'i', PropertyType::Int},  {'u', PropertyType::UInt},
    {'l', PropertyType::Int64}, {'d', PropertyType::Double}, {'e', PropertyType::Enum}, {'s', PropertyType::String}};

const std::string kMaskKeys =
    "Background BackgroundTilt Foreground ForegroundTilt Height RotationAngle Shape Threshold ThresholdMode Width X Y";

const Contract kContracts[] = {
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

/// Gives the property a value that it does not have.
void Move(const Reflection::IMetaClass& meta, Proc::Settings& parameters, const std::string& name)
{
    if (meta.GetPropertyType(name) == PropertyType::String)
        meta.SetString(parameters, name, "C:\\mod\xE8les\\\"" + name + "\"");
    else if (meta.GetPropertyType(name) == PropertyType::Double)
        meta.SetDouble(parameters, name, meta.GetDouble(parameters, name) + 1.0 / 3);
    else if (meta.GetPropertyType(name) == PropertyType::Bool)
        meta.SetInt(parameters, name, meta.GetInt(parameters, name) ^ 1);
    else
        meta.SetInt(parameters, name, ~meta.GetInt(parameters, name));
}

class Catalogue : public testing::TestWithParam<Contract>
{
protected:
    static bool Has(Trait trait) { return (GetParam().Traits & trait) != 0; }
    static Ptr<IEffectSettings> Fresh() { return IEffectSettings::CreateEffectSettings(GetParam().ClassId); }

    const std::shared_ptr<Reflection::IMetaClass> m_meta = GetReflectionContainer()->GetMetaClass(GetParam().ClassId);
};

TEST_P(Catalogue, KeepsItsContract)
{
    const auto effect = Fresh();
    EXPECT_EQ(effect->GetClassId(), GetParam().ClassId);
    EXPECT_EQ(effect->Holds(GetParam().ClassId), !Has(Parameterless));
    EXPECT_EQ(effect->IsAdditive(), Has(Additive));
    EXPECT_EQ(effect->IsEmpty(), Has(EmptyAtDefaults));
    EXPECT_EQ(effect->GetInputType(), Has(VarInputs)   ? IEffectSettings::VarInput
                                      : Has(TwoInputs) ? IEffectSettings::TwoInput
                                                       : IEffectSettings::OneInput);
    ASSERT_EQ(m_meta == nullptr, Has(Undescribed));

    const Core::Property saved = Save(*effect);
    std::vector<std::string> keys;
    if (!Has(OwnStorage))
        keys = {"implName", "tagEffectSettingsHelper"};
    std::vector<std::string> properties;
    std::istringstream words(GetParam().Keys);
    for (std::string word; words >> word;) {
        keys.push_back(word.substr(0, word.find(':')));
        if (keys.back() != word) {
            properties.push_back(keys.back());
            EXPECT_EQ(m_meta->GetPropertyType(keys.back()), kTypeLetters.at(word.back())) << word;
        }
    }
    EXPECT_EQ(KeysOf(saved), keys);
    if (m_meta) {
        EXPECT_EQ(m_meta->GetPropertyNames(), properties);
    }
}

TEST_P(Catalogue, EveryPropertyIsClonedComparedAndStored)
{
    const auto effect = Fresh();
    effect->HelperSetting().SetMaxWidth(640);
    for (const std::string& name : m_meta ? m_meta->GetPropertyNames() : std::vector<std::string>()) {
        const auto before = effect->Clone();
        Move(*m_meta, effect->GetEffectSettingsRef(), name);
        EXPECT_FALSE(*effect == *before) << name;
        EXPECT_FALSE(*effect == *Fresh()) << name;
    }

    const auto clone = effect->Clone();
    const std::uint32_t keptWidth = Has(OwnStorage) ? Fresh()->GetHelperSettings().GetMaxWidth() : 640U;
    EXPECT_EQ(*clone == *effect, !Has(Parameterless));
    EXPECT_EQ(clone->GetHelperSettings().GetMaxWidth(), keptWidth);
    const auto loaded = Fresh();
    Load(Save(*clone), *loaded);
    EXPECT_EQ(*loaded == *effect, !Has(Parameterless));
    EXPECT_EQ(Save(*loaded), Save(*effect));
    EXPECT_EQ(loaded->GetHelperSettings().GetMaxWidth(), keptWidth);

    Load(Core::Property(), *loaded);
    EXPECT_EQ(Save(*loaded), Save(*effect)) << "a missing key changed a value";
    EXPECT_EQ(*loaded == *effect, !Has(Parameterless)) << "a missing key changed a value";
}

TEST_P(Catalogue, LoadsADamagedTreeOrThrowsAClearError)
{
    ForEachDamagedTree(Save(*Fresh()), [](const Core::Property& damaged) {
        SCOPED_TRACE(Core::PropertySerializer::ToJson(damaged));
        const auto effect = Fresh();
        try {
            Load(damaged, *effect);
        } catch (const LumetraException&) {
            return;
        }
        EXPECT_NO_THROW(Save(*effect->Clone()));
    });
}

TEST_P(Catalogue, HasAnImplementationUnlessItNeedsAModelOrTheLibraryRunsIt)
{
    const std::string& id = GetParam().ClassId;
    const bool needsModel =
        id.starts_with("SettingsEffectDeep") || id == "SettingsEffectDreamscope" || id == "SettingsEffectFaceDetection";
    const bool runByLibrary = !id.starts_with("Settings") || id == "SettingsEffectFacePackage";
    const auto inputs = static_cast<Proc::EffectInputs>(Fresh()->GetInputType());
    const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
    EXPECT_EQ(factory->GetImplNames(inputs, id).empty(), needsModel || runByLibrary);
    if (needsModel) {
        try {
            factory->CreateEffect(inputs, id, Proc::ImplNames::DEFAULT);
            ADD_FAILURE() << id;
        } catch (const Proc::EffectException& error) {
            EXPECT_EQ(GetDescription(error), "Cannot find any effect implementation for" + id);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, Catalogue, testing::ValuesIn(kContracts), [](const auto& row) { return row.param.ClassId; });

TEST(EffectFactory, RejectsOtherIdsWithoutAnErrorCode)
{
    for (const std::string id : {"", "settingseffectacid", "SettingsVideoBlender", "SettingsEffectMatting"}) {
        try {
            IEffectSettings::CreateEffectSettings(id);
            ADD_FAILURE() << id;
        } catch (const LumetraException& error) {
            EXPECT_EQ(GetDescription(error), "Unknown Effect Setting type (" + id + ")!");
            EXPECT_EQ(boost::get_error_info<TagLumetraErrorCode>(error), nullptr);
        }
    }
}

} // namespace
} // namespace Dravik::Lumetra
