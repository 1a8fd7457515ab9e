/*
 * Keeps a grey mask of the picture's size, stamps brush strokes into it and blends it with the
 * picture for display. The constructor settles the starting mask, PaintStroke alters it and passes
 * the written rectangle to MakePatch, and GetVideo blends the whole. Two rectangles steer the
 * work: the painted one limits the full blend, and the changed one gathers what was touched and
 * limits the check for transparent pixels.
 */
#include "Painters/LumetraPainterBrush.h"

#include "CoreUtil/MaskPixels.h"
#include "Painters/MaskScan.h"

#include <Dravik/Core/PerformanceTimer.h>
#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra::Painters {

using Proc::CropInfo;
using Proc::FramePtr;

ILumetraBrush& RequireBrush(const Ptr<ILumetraBrush>& brush)
{
    if (!brush)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("The tool needs a brush"));
    return *brush;
}

LumetraPainterBrush::LumetraPainterBrush(const Initializer& initializer, Ptr<Blender::IBlender> blender, bool emptyMask)
    : LumetraPainterImpl(initializer),
      m_paintArea(m_sourceFrame->GetRect()),
      m_blender(std::move(blender)),
      m_brush(initializer.Brush)
{
    if (const FramePtr& prepared = initializer.PreparedMask) {
        if (prepared->GetPixelFormat() != PixFmt::Gray || prepared->GetRect() != m_paintArea)
            DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch)
                         << TagDescription("A prepared mask must be a grey frame of the picture's size"));
        m_mask = prepared->Copy(Proc::CopyMode::Deep);
        // The copied mask is not scanned, so the whole picture counts as painted. The rectangle
        // need only enclose the painted bytes.
        m_paintedRect = m_paintArea;
        return;
    }
    // Held until the constructor ends, so that the mask and its rectangle come from the same state
    // of the history.
    const std::scoped_lock lock(m_undo->GetMutex());
    m_mask = GetMask(emptyMask);
    if (!emptyMask && m_undo->HasMask(kNoIndex))
        m_paintedRect = m_undo->GetMaskInfo(kNoIndex).Rect.Intersected(m_paintArea);
}

ILumetraBrush& LumetraPainterBrush::GetBrush() const
{
    // The member refers to the caller's pointer rather than holding a brush, so a brush exchanged
    // there is used from the next call on. That pointer has to outlive the painter.
    return RequireBrush(m_brush);
}

FramePtr LumetraPainterBrush::GetStamp() const
{
    const FramePtr& stamp = GetBrush().GetStamp();
    if (stamp && stamp->GetPixelFormat() != PixFmt::Gray)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("A stamp must be a grey frame"));
    return stamp;
}

std::uint8_t LumetraPainterBrush::GetBrushIndex() const
{
    return static_cast<std::uint8_t>(GetBrush().GetIndex());
}

LumetraPainterBrush::PaintPatch LumetraPainterBrush::PaintStroke(int x, int y, WriteRule rule, Stroke stroke)
{
    const FramePtr stamp = GetStamp();
    // MAX_POS means that there is no earlier point, so the first dab starts where it ends. Strokes
    // to (40, 30) and then (50, 30) stamp from (40, 30) to itself, and then from (40, 30) to (50,
    // 30).
    const Point from{m_lastPoint.X == ILumetraDrawerPainter::MAX_POS ? x : m_lastPoint.X,
                     m_lastPoint.Y == ILumetraDrawerPainter::MAX_POS ? y : m_lastPoint.Y};
    m_lastPoint = {x, y};
    ++m_totalCount;
    ++m_paintedCount;

    const Core::PerformanceTimer timer;
    const CropInfo written = stamp ? StampStroke(*m_mask, m_paintArea, *stamp, from, m_lastPoint, rule) : CropInfo();
    m_paintingTime += timer.GetElapsed();
    // Without a stamp, or when no byte was written, the caller gets a patch without a frame and
    // m_changed stays as it was.
    if (written.IsEmpty())
        return {};

    m_changed = true;
    // An eraser grows this rectangle too, but not the painted one, which still encloses whatever
    // is left.
    m_changedRect.Align(written);
    if (stroke == Stroke::Paints)
        m_paintedRect.Align(written);
    return MakePatch(written);
}

LumetraPainterBrush::PaintPatch LumetraPainterBrush::MakePatch(const CropInfo& rect)
{
    // Widened to 64 bits, so that negating the offset below cannot overflow.
    const std::int64_t baseX = m_baseOffset.X;
    const std::int64_t baseY = m_baseOffset.Y;
    CropInfo area = rect.Intersected(m_sourceFrame->GetRect());
    // Only the part that the shifted base covers can be shown. With an offset of (30, 0), an area
    // of columns 20 to 50 shrinks to 30 to 50, and the view below reads columns 0 to 20 of the
    // base.
    if (m_baseFrame)
        area = area.Intersected(Moved(m_baseFrame->GetRect(), baseX, baseY, m_mask->GetFrameInfo()));
    if (area.IsEmpty())
        return {};
    ++m_totalCount;
    ++m_patchedCount;

    const Core::PerformanceTimer timer;
    const FramePtr base =
        m_baseFrame ? m_baseFrame->View(Moved(area, -baseX, -baseY, m_baseFrame->GetFrameInfo())) : nullptr;
    const FramePtr mask = m_mask->View(area);
    // Ground, mask and base are all cut to the area already, hence the mask's own rectangle and no
    // offset.
    FramePtr frame = m_blender->Blend(PatchGround(area), mask, mask->GetRect(), base, 0, 0);
    m_patchingTime += timer.GetElapsed();
    return {std::move(frame), area};
}

FramePtr LumetraPainterBrush::BlendWithMask(const FramePtr& source, const FramePtr& base) const
{
    if (m_paintedRect.IsEmpty())
        return source;
    // Whole frames go in here, unlike in MakePatch, so the blender has to be told the offset of
    // the base.
    return m_blender->Blend(source, m_mask, m_paintedRect, base, m_baseOffset.X, m_baseOffset.Y);
}

FramePtr LumetraPainterBrush::GetVideo()
{
    return BlendWithMask(m_sourceFrame, m_baseFrame);
}

void LumetraPainterBrush::ClearMask()
{
    m_changedRect = std::exchange(m_paintedRect, CropInfo::Empty());
    // Looks at the whole mask, as the painted rectangle may be wider than the bytes that are set.
    // If none are set, m_changed keeps its value.
    const CropInfo selected = Proc::FindNonZeroRect(*m_mask);
    m_mask->Fill(Proc::Color::Black(), selected);
    m_changed = m_changed || !selected.IsEmpty();
}

void LumetraPainterBrush::InvertMask()
{
    LumetraPainterImpl::InvertMask();

    // Inverting about the greatest value keeps a selection of palette indices in its own index.
    std::uint8_t full = m_paintedRect.IsEmpty() ? CoreUtil::kFullySelected : 0;
    // Only reads: returning false reports each byte as unchanged. A mask of 0 and 3 gives 3, so
    // the inversion turns 3 into 0 and 0 into 3.
    ScanMask(*m_mask, m_paintedRect, [&full](std::uint8_t byte, std::uint32_t, std::uint32_t) {
        full = std::max(full, byte);
        return false;
    });

    const auto invert = [full, isVisible = Visibility(*m_sourceFrame)](std::uint8_t& byte, std::uint32_t x,
                                                                       std::uint32_t y) {
        if (!isVisible(x, y))
            return false;
        byte = static_cast<std::uint8_t>(full - byte);
        return true;
    };
    m_changedRect.Align(ScanMask(*m_mask, m_sourceFrame->GetRect(), invert));
    // The inverted selection can lie outside the old rectangle, so its bounds are searched afresh.
    m_paintedRect = Proc::FindNonZeroRect(*m_mask);
    m_changed = !m_changedRect.IsEmpty();
}

bool LumetraPainterBrush::HasPaintedPixels() const
{
    return HasPixelsIn(*m_mask, m_paintedRect);
}

bool LumetraPainterBrush::IsMaskOnTransparentPixels(bool requirePixels)
{
    if (!m_sourceFrame->HasAlpha())
        return false;
    // With no stroke recorded, as when the mask came from the selection, everything set in the
    // mask is examined.
    if (m_changedRect.IsEmpty())
        m_changedRect = Proc::FindNonZeroRect(*m_mask);
    const bool cleared = ClearInvisible(*m_mask, m_changedRect, *m_sourceFrame);
    // For an empty mask nothing is cleared, so the answer is false with `requirePixels`, and
    // ShouldCommit still lets a request to apply through.
    return (cleared || !requirePixels) && !HasPixelsIn(*m_mask, m_changedRect);
}

LumetraPainterSelStub::LumetraPainterSelStub(const Initializer& initializer)
    : LumetraPainterImpl(initializer), LumetraPainterBrush(initializer, CreateBlender(initializer), false)
{}

} // namespace Dravik::Lumetra::Painters
