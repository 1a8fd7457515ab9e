#pragma once

#include <Lumetra/IEffectSettings.h>

namespace Dravik::Lumetra {

/// Throws `LumetraException` with `LumetraError::InvalidInput`, naming the first null entry (counted from 0), so that
/// a list that a host has filled by hand is refused before anything is changed.
void RefuseNullEffects(const EffectList& effects);
void RefuseNullEffects(const ConstEffectList& effects);

} // namespace Dravik::Lumetra
