#pragma once

// The first stage of removing a background: the user marks the object and its ground, and segmentation finds the rest.

#include "Painters/LumetraPainterSelBrush.h"

namespace Dravik::Lumetra::Painters {

/// Records the marks of a stroke, either as they are or through a segmentation that records them with its result.
template <class Painter>
class LumetraPainterCommonRemoveBackground : public Painter
{
public:
    bool IsEffectPainter() const override { return true; }

protected:
    explicit LumetraPainterCommonRemoveBackground(const ILumetraPainter::Initializer& initializer)
        : LumetraPainterImpl(initializer), Painter(initializer)
    {}

    /// Unless forced, it segments only when the stroke could change the result.
    void Commit(bool force);
};

/// Paints the mark that is the index of the brush.
class LumetraPainterSelBrushRemoveBackground final : public LumetraPainterCommonRemoveBackground<LumetraPainterSelBrush>
{
public:
    explicit LumetraPainterSelBrushRemoveBackground(const Initializer& initializer);

    void Stop(bool apply) override;
};

/// Erases the marks above the index of the brush.
class LumetraPainterSelEraserRemoveBackground final
    : public LumetraPainterCommonRemoveBackground<LumetraPainterSelEraser>
{
public:
    explicit LumetraPainterSelEraserRemoveBackground(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override { return PaintStroke(x, y, WriteRule::EraseAbove, Stroke::Erases); }
    void Stop(bool apply) override;
};

} // namespace Dravik::Lumetra::Painters
