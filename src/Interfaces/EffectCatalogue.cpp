/*
 * Builds a constant table that pairs the class id of each settings class with its creator and two
 * flags, and serves it in two ways. CreateEffectSettings scans it for a row that may be created by
 * id, while EffectCatalogue hands out the whole table, from which the reflection container picks
 * the reflected rows. The two flags are independent, so a class can be listed and reflected and
 * still not be creatable by id.
 */
#include "Interfaces/EffectCatalogue.h"

#include <Lumetra/Effects.h>
#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra {
namespace {

// A class that has no kReflected member simply fails the concept, so Row gives false for it
// instead of an error. Where the member exists it must be exactly a bool, since a concept does not
// convert.
template <class X>
concept Reflected = X::kReflected;

template <class X>
constexpr CatalogueRow Row()
{
    // The id comes from the parameter class but the creator from the settings class. InFactory is
    // left at its default, true.
    return {X::Parameters::CLASS_ID, &X::CreateBase, Reflected<X>};
}

constexpr CatalogueRow NeverStored(CatalogueRow row)
{
    // The row is a copy, so only the returned one changes.
    row.InFactory = false;
    return row;
}

// EffectSettingsSimple is written out because its id is its own and not that of a nested
// Parameters class; its Reflected flag stays false.
constexpr CatalogueRow kCatalogue[] = {
    Row<AcidSettings>(),
    Row<AlphaExtractorSettings>(),
    Row<AutoEnhanceSettings>(),
    Row<AutoGlareRemoveSettings>(),
    Row<BalanceLumaSettings>(),
    Row<BiColorToningSettings>(),
    Row<BlackWhiteSettings>(),
    Row<BlurSettings>(),
    Row<BlurAdaptiveSettings>(),
    Row<BlurBokehSettings>(),
    Row<BlurMotionSettings>(),
    Row<BlurRadialSettings>(),
    Row<CharcoalSettings>(),
    Row<ColorBalanceSettings>(),
    Row<ColorBalanceAutoSettings>(),
    Row<ColorChannelMixerSettings>(),
    Row<ColorFilterSettings>(),
    Row<ColorMixBurnSettings>(),
    Row<ColorReduceSettings>(),
    Row<ColoredGlassSettings>(),
    Row<ColorspaceConverterSettings>(),
    Row<CropSettings>(),
    Row<CutSettings>(),
    Row<DeepAlignerSettings>(),
    Row<DeepColorizerSettings>(),
    Row<DeepRestorerSettings>(),
    Row<DenoiseChromaLumaSettings>(),
    Row<DenoiseDCTSettings>(),
    Row<DenoiseOvercompleteWaveletSettings>(),
    Row<DetailsEnhanceSettings>(),
    Row<DetailsEnhanceExSettings>(),
    Row<DirectionalAreaDeformationSettings>(),
    Row<DreamscopeSettings>(),
    Row<EdgeDetectSettings>(),
    Row<EffectsPackageWithBrushSettings>(),
    Row<EmbossSettings>(),
    Row<EmptySettings>(),
    Row<EyeExtendingSettings>(),
    Row<FaceDetectionSettings>(),
    Row<FacePackageSettings>(),
    Row<FaceThinningSettings>(),
    Row<FishEyeSettings>(),
    Row<FlipSettings>(),
    Row<GradientSettings>(),
    Row<GradientPosterizeSettings>(),
    Row<GrayscaleSettings>(),
    Row<GuidedFilterSettings>(),
    Row<HalfToneSettings>(),
    Row<HistogramSettings>(),
    Row<ImplodeSettings>(),
    Row<InpaintSettings>(),
    Row<InverseDiffusionSettings>(),
    Row<LightLeaksSettings>(),
    Row<NegateVideoSettings>(),
    Row<NoiseVideoSettings>(),
    Row<OilPaintSettings>(),
    Row<PixelateSettings>(),
    Row<PopArtSettings>(),
    Row<PosterizeSettings>(),
    Row<ReduceLocalLumaSettings>(),
    Row<RemoveBackgroundSettings>(),
    Row<ReplaceChromaSettings>(),
    Row<ResizeSettings>(),
    Row<RetroArtefactsSettings>(),
    Row<RetroColorsSettings>(),
    Row<RotateSettings>(),
    Row<SegmentationSettings>(),
    Row<SepiaSettings>(),
    Row<ShapeMaskSettings>(),
    Row<SharpenSettings>(),
    Row<SketchSettings>(),
    Row<SmartBlurSettings>(),
    Row<SplitToningSettings>(),
    Row<TextureSettings>(),
    Row<TileSettings>(),
    Row<TiltShiftSettings>(),
    Row<TintTemperatureSettings>(),
    Row<TransposeSettings>(),
    Row<VibranceSettings>(),
    Row<VignetteSettings>(),
    Row<VignetteFilterSettings>(),
    Row<WhiteBalanceSettings>(),
    {EffectSettingsSimple::CLASS_ID, &EffectSettingsSimple::CreateBase},
    NeverStored(Row<BlendSettings>()),
    NeverStored(Row<MattingSettings>()),
};

} // namespace

std::span<const CatalogueRow> EffectCatalogue()
{
    // The table has static storage, so the span stays valid for the whole run.
    return kCatalogue;
}

Ptr<IEffectSettings> IEffectSettings::CreateEffectSettings(const std::string& classId)
{
    // An id whose row is marked NeverStored matches but is passed over, so asking for the id of
    // BlendSettings ends in the same exception as an id that is in no row.
    for (const CatalogueRow& row : kCatalogue)
        if (row.InFactory && row.ClassId == classId)
            return row.Create();
    DRAVIK_THROW(LumetraException() << TagDescription("Unknown Effect Setting type (" + classId + ")!"));
}

} // namespace Dravik::Lumetra
