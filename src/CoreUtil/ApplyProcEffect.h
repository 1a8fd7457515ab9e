#pragma once

#include <Dravik/Proc/Effect.h>

namespace Dravik::Lumetra {

/// Runs the default implementation of an effect once, and leaves its result in `frame`.
/// If it fails, `frame` still holds the picture.
inline void ApplyProcEffect(const Proc::Settings& settings, Proc::FramePtr& frame)
{
    frame = Proc::RunEffect(settings, frame);
}

inline void ApplyProcEffect(const Proc::Settings& settings, Proc::FramePtr& frame, const Proc::ConstFramePtr& second)
{
    frame = Proc::RunEffect(settings, frame, second);
}

} // namespace Dravik::Lumetra
