#pragma once

#include "Painters/LumetraPainterBrush.h"

namespace Dravik::Lumetra::Painters {

/// The clone stamp: paints the picture over itself, shifted by a fixed offset.
class LumetraPainterClone final : public LumetraPainterBrush
{
public:
    explicit LumetraPainterClone(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override { return PaintStroke(x, y, WriteRule::Maximum); }
    void Stop(bool apply) override;
};

} // namespace Dravik::Lumetra::Painters
