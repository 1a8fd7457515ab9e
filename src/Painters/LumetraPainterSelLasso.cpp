/*
 * Gathers an outline point by point and does the real work in Stop, which fills the polygon into a
 * copy of the selection and commits it if any byte was raised.
 */
#include "Painters/LumetraPainterSelLasso.h"

#include "CoreUtil/PolygonMask.h"
#include "Painters/LumetraPainterBrush.h"

#include <Dravik/Proc/Effect.h>
#include <Dravik/Proc/Settings/Frame.h>

namespace Dravik::Lumetra::Painters {

void Outline::Add(int x, int y)
{
    // The limit is applied before the addition, so that INT32_MAX stays as it is instead of
    // overflowing; 0 becomes 1.
    Points.push_back({std::min(x, INT32_MAX - 1) + 1, std::min(y, INT32_MAX - 1) + 1});
}

bool Outline::IsClosed() const
{
    // Three corners and the repeated first one: A, B, C, A is closed, while A, B, A encloses
    // nothing.
    constexpr std::size_t kTriangle = 4;
    return Points.size() >= kTriangle && Points.front() == Points.back();
}

LumetraPainterSelLasso::LumetraPainterSelLasso(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      m_settings(initializer.PainterSettings),
      m_brush(&RequireBrush(initializer.Brush))
{}

LumetraPainterSelLasso::PaintPatch LumetraPainterSelLasso::Paint(int x, int y)
{
    m_outline.Add(x, y);
    return {};
}

void LumetraPainterSelLasso::Stop(bool /*apply*/)
{
    if (!m_outline.IsClosed())
        return;
    ++m_paintedCount;

    const Proc::FramePtr mask = GetMask(false);
    const Proc::FramePtr alpha = Proc::RunEffect(Proc::SettingsEffectAlphaExtractor(), m_undo->GetVideo(kNoIndex));
    const auto index = static_cast<std::uint8_t>(m_brush->GetIndex());
    const Proc::CropInfo raised = CoreUtil::CreatePolygonMask(mask, m_outline.Points, index, alpha);
    if (!raised.IsEmpty())
        CommitMask(mask, {raised, {m_settings, {}}});
}

} // namespace Dravik::Lumetra::Painters
