#pragma once

#include <Dravik/Proc/Effect.h>

namespace Dravik::Proc {

/// A factory that has every built-in effect.
Ptr<IEffectFactory> CreateEffectFactory();

// Each file of effects adds its own.
void AddEncodingEffects(IEffectFactory& factory);
void AddToneEffects(IEffectFactory& factory);

} // namespace Dravik::Proc
