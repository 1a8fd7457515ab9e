#pragma once

#include <Dravik/Proc/Effect.h>

namespace Dravik::Proc {

/// A factory that has every built-in effect.
Ptr<IEffectFactory> CreateEffectFactory();

// Each file of effects adds its own.
void AddAdjustEffects(IEffectFactory& factory);
void AddBlendEffects(IEffectFactory& factory);
void AddColorEffects(IEffectFactory& factory);
void AddContourEffects(IEffectFactory& factory);
void AddConversionEffects(IEffectFactory& factory);
void AddCutoutEffects(IEffectFactory& factory);
void AddDenoiseEffects(IEffectFactory& factory);
void AddDetailEffects(IEffectFactory& factory);
void AddDistortEffects(IEffectFactory& factory);
void AddDrawingEffects(IEffectFactory& factory);
void AddEncodingEffects(IEffectFactory& factory);
void AddEvenBlurEffect(IEffectFactory& factory);
void AddFilmEffects(IEffectFactory& factory);
void AddFloodFillEffect(IEffectFactory& factory);
void AddGeometryEffects(IEffectFactory& factory);
void AddGradeEffects(IEffectFactory& factory);
void AddHistogramEffects(IEffectFactory& factory);
void AddLensBlurEffects(IEffectFactory& factory);
void AddMorphologyEffect(IEffectFactory& factory);
void AddPosterizeEffects(IEffectFactory& factory);
void AddResizeEffects(IEffectFactory& factory);
void AddRetouchEffects(IEffectFactory& factory);
void AddSegmentationEffect(IEffectFactory& factory);
void AddShapeMaskEffect(IEffectFactory& factory);
void AddShineEffects(IEffectFactory& factory);
void AddSmoothingEffects(IEffectFactory& factory);
void AddStreakEffects(IEffectFactory& factory);
void AddTextureEffects(IEffectFactory& factory);
void AddToneEffects(IEffectFactory& factory);

} // namespace Dravik::Proc
