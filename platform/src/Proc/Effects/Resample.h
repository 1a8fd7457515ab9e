#pragma once

#include "Proc/Effects/Driver.h"

#include <Dravik/Proc/Settings/Geometry.h>

namespace Dravik::Proc {

/// One pass that stretches `source` over all of `target`, which has the same format.
void Resample(const IDataVideo& source, IDataVideo& target, SettingsResizer::ResizeMethods method, Job& job);

} // namespace Dravik::Proc
