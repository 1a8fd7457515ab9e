#pragma once

// Painters of soft selections, whose masks hold opacities. They record nothing: Stop only completes the mask, for the
// painter that is built on them.

#include "Painters/LumetraPainterSelLasso.h"
#include "Painters/LumetraPainterSelWand.h"

#include <optional>

namespace Dravik::Lumetra::Painters {

/// Paints or erases, as its settings say.
class LumetraPainterSelSmooth : public LumetraPainterBrush
{
public:
    explicit LumetraPainterSelSmooth(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override { return PaintStroke(x, y, m_rule); }
    void Stop(bool apply) override;

private:
    const WriteRule m_rule;
};

/// Adds the blurred inside of a closed outline.
class LumetraPainterSelSmoothLasso : public LumetraPainterBrush
{
public:
    explicit LumetraPainterSelSmoothLasso(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override;
    void Stop(bool apply) override;

private:
    Outline m_outline;
};

/// Adds a blurred rectangle with rounded corners, from the start point to the last one.
class LumetraPainterSelSmoothRectangle : public LumetraPainterBrush
{
public:
    explicit LumetraPainterSelSmoothRectangle(const Initializer& initializer);

    void Start(int x, int y) override { m_start = {x, y}; }
    PaintPatch Paint(int x, int y) override;
    void Stop(bool apply) override;

private:
    const int m_radiusPercent;
    Point m_start;
    std::optional<Point> m_end;
};

/// Blurs what the wand has added.
class LumetraPainterSelSmoothWand : public LumetraPainterSelWand
{
public:
    explicit LumetraPainterSelSmoothWand(const Initializer& initializer);

    void Stop(bool apply) override;

private:
    Proc::FramePtr m_initialMask;
};

} // namespace Dravik::Lumetra::Painters
