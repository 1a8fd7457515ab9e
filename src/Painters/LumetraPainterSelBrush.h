/*
 * Brushes that add to or erase from the selection through one PaintStroke, told apart by the write
 * rule they pass to it.
 */
#pragma once

#include "Painters/LumetraPainterBrush.h"

namespace Dravik::Lumetra::Painters {

/// Base of the brushes whose mask holds palette indices.
class LumetraPainterPaletteBrush : public LumetraPainterBrush
{
protected:
    LumetraPainterPaletteBrush(const Initializer& initializer, bool emptyMask);

    // The rectangle covers just what the stroke has noted; CommitMask widens it before the history
    // gets it.
    MaskInfo DescribeStroke() const { return {m_changedRect, {m_settings, {}}}; }

    const Ptr<ISettingsPainter> m_settings;
};

/// Adds to the selection.
class LumetraPainterSelBrush : public LumetraPainterPaletteBrush
{
public:
    // By default the stroke continues the present selection; with `emptyMask` it starts from
    // nothing.
    explicit LumetraPainterSelBrush(const Initializer& initializer, bool emptyMask = false);

    PaintPatch Paint(int x, int y) override { return PaintStroke(x, y, WriteRule::Replace); }
    void Stop(bool apply) override;
};

/// Takes away from the selection.
class LumetraPainterSelEraser : public LumetraPainterPaletteBrush
{
public:
    explicit LumetraPainterSelEraser(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override { return PaintStroke(x, y, WriteRule::Erase, Stroke::Erases); }
    void Stop(bool apply) override;
};

} // namespace Dravik::Lumetra::Painters
