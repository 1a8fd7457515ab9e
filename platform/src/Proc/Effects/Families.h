#pragma once

#include <Dravik/Proc/Effect.h>

namespace Dravik::Proc {

/// A factory that has every built-in effect.
Ptr<IEffectFactory> CreateEffectFactory();

// Each file of effects adds its own.
void AddBlendEffects(IEffectFactory& factory);
void AddContourEffects(IEffectFactory& factory);
void AddConversionEffects(IEffectFactory& factory);
void AddCutoutEffects(IEffectFactory& factory);
void AddEvenBlurEffect(IEffectFactory& factory);
void AddFloodFillEffect(IEffectFactory& factory);
void AddGeometryEffects(IEffectFactory& factory);
void AddMorphologyEffect(IEffectFactory& factory);
void AddResizeEffects(IEffectFactory& factory);
void AddRetouchEffects(IEffectFactory& factory);
void AddSegmentationEffect(IEffectFactory& factory);
void AddShapeMaskEffect(IEffectFactory& factory);
void AddEncodingEffects(IEffectFactory& factory);
void AddToneEffects(IEffectFactory& factory);

} // namespace Dravik::Proc
