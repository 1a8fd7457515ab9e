#pragma once

#include "Painters/LumetraPainterSelSmooth.h"

namespace Dravik::Lumetra::Painters {

/// Paints the colour of its blender into the picture. Its mask starts from the selection, which is coloured too.
class LumetraPainterColorBrush final : public LumetraPainterSelSmooth
{
public:
    explicit LumetraPainterColorBrush(const Initializer& initializer)
        : LumetraPainterImpl(initializer), LumetraPainterSelSmooth(initializer)
    {}

    void Stop(bool apply) override
    {
        if (ShouldCommit(apply))
            CommitPicture(BlendWithMask(m_undo->GetVideo(kNoIndex), nullptr), m_drawer.GetCurrentToolID());
    }
};

} // namespace Dravik::Lumetra::Painters
