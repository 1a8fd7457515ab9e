#pragma once

#include "Painters/LumetraPainterImpl.h"

#include <vector>

namespace Dravik::Lumetra::Painters {

/// The points of a lasso or a polygon, counted from 1 as CoreUtil::CreatePolygonMask wants them.
struct Outline
{
    void Add(int x, int y);
    /// It is for the host to close an outline, by repeating the first point.
    bool IsClosed() const;

    std::vector<Proc::Geometry::Point<int>> Points;
};

/// Adds the inside of an outline to the selection. The host draws the outline itself, so there are no patches.
class LumetraPainterSelLasso final : public virtual LumetraPainterImpl
{
public:
    explicit LumetraPainterSelLasso(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override;
    void Stop(bool apply) override;
    Proc::FramePtr GetVideo() override { return nullptr; }

private:
    const Ptr<ISettingsPainter> m_settings;
    const Ptr<ILumetraBrush> m_brush;
    Outline m_outline;
};

} // namespace Dravik::Lumetra::Painters
