/*
 * Builds soft-edged selections from brush strokes, outlines, rectangles and wand fills. The brush
 * blends into m_mask as it paints; the outline and the rectangle only note points in Paint and are
 * drawn in Stop, while the wand paints hard and is softened in Stop. Those three put their shape
 * alone into an empty mask, let SoftShape blur a window of it, and merge the result into m_mask
 * without lowering a byte. The outcome stays in m_mask, m_changed and m_changedRect for a derived
 * painter to use.
 */
#include "Painters/LumetraPainterSelSmooth.h"

#include "CoreUtil/MaskPixels.h"
#include "CoreUtil/PolygonMask.h"
#include "Painters/MaskScan.h"

#include <Dravik/Proc/Settings/Blur.h>
#include <Lumetra/Settings/EffectPainterSettings.h>

#include <cmath>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;

constexpr int kRoundest = 100;

/// A shape blurred as far as the brush is smooth, in just the part of the picture that the blur reaches.
class SoftShape
{
public:
    /// `shape` is a mask of the picture's size that is 0 outside `bounds`.
    SoftShape(const Proc::IDataVideo& shape, const CropInfo& bounds, std::int64_t shorterSide,
              const ILumetraBrush& brush)
    {
        // The limit also bounds the cost: the window never reaches more than 3 * 1024 + 3 = 3075
        // pixels beyond the shape.
        constexpr double kLargestDeviation = 1024;
        constexpr double kSidesPerSmooth = 0.001;
        // Softness grows with the shape: a shorter side of 200 and a smoothness of 50 give a
        // deviation of 10, and so a margin of 33 pixels below.
        const double deviation = std::min(kLargestDeviation, static_cast<double>(shorterSide) *
                                                                 (brush.GetSettings().GetSmooth() * kSidesPerSmooth));
        // The blur reads up to two pixels beyond three deviations, and filling holes adds a third.
        m_window = bounds.Grown(std::llround(std::ceil(3 * deviation)) + 3, shape.GetFrameInfo());

        Proc::SettingsEffectBlur blur(Proc::SettingsEffectBlur::Algorithm::Gaussian);
        blur.SetDevX(deviation);
        blur.SetDevY(deviation);
        m_frame = Proc::RunEffect(blur, shape.View(m_window));
    }

    Proc::IDataVideo& GetFrame() const { return *m_frame; }

    /// Returns the bounds of the bytes that it has raised.
    CropInfo MergeInto(Proc::IDataVideo& mask) const
    {
        return ScanMask(
            mask, m_window,
            [box = m_window, soft = m_frame->GetPlane()](std::uint8_t& byte, std::uint32_t x, std::uint32_t y) {
                // The blurred frame starts at the window's corner, hence the shift. Raising keeps
                // the stronger value: a soft 40 over a selected 200 leaves 200.
                return Raise(byte, soft.Row(y - box.Top)[x - box.Left]);
            });
    }

private:
    // In coordinates of the whole mask, whereas m_frame counts from this rectangle's corner; the
    // two must stay a pair.
    CropInfo m_window;
    FramePtr m_frame;
};

FramePtr EmptyMaskLike(const Proc::IDataVideo& mask)
{
    return Proc::DataVideoFF::Create(PixFmt::Gray, mask.GetFrameInfo(), Proc::Color::Black());
}

std::int64_t Extent(const Outline& outline, int Point::*coordinate)
{
    // The outline must have at least one point, which callers ensure by testing IsClosed first.
    const auto [least, most] = std::ranges::minmax(outline.Points, {}, coordinate);
    // Widened before subtracting, as points far outside the picture can lie further apart than an
    // int can hold.
    return std::int64_t{most.*coordinate} - least.*coordinate;
}

/// The corners' radius is `percent` of half the shorter side.
void DrawRoundedRectangle(Proc::IDataVideo& mask, const CropInfo& rect, int percent, std::uint8_t value)
{
    mask.Fill(Proc::Color::Gray(value), rect);
    // A 40x20 rectangle at 50 percent gets a radius of 20 * 0.5 * 50 / 100 = 5.
    const auto radius =
        static_cast<std::uint32_t>(std::ceil(std::min(rect.Width(), rect.Height()) * 0.5 * percent / kRoundest));
    const CropInfo centres{rect.Left + radius, rect.Right - radius, rect.Top + radius, rect.Bottom - radius};

    const auto drawCorner = [&](std::uint32_t left, std::uint32_t top, std::int64_t centreX, std::int64_t centreY) {
        ScanMask(mask, {left, left + radius, top, top + radius},
                 [&](std::uint8_t& byte, std::uint32_t x, std::uint32_t y) {
                     // Signed, since pixels of the right and lower corners lie beyond their
                     // centre. With radius 5 and centre (5, 5), pixel (2, 1) gives 9 + 16 = 25 and
                     // is kept, while (0, 0) gives 50 and is cleared.
                     const std::int64_t dx = centreX - x;
                     const std::int64_t dy = centreY - y;
                     byte = dx * dx + dy * dy <= std::int64_t{radius} * radius ? value : 0;
                     return false;
                 });
    };
    drawCorner(rect.Left, rect.Top, centres.Left, centres.Top);
    drawCorner(centres.Right, rect.Top, centres.Right, centres.Top);
    drawCorner(rect.Left, centres.Bottom, centres.Left, centres.Bottom);
    drawCorner(centres.Right, centres.Bottom, centres.Right, centres.Bottom);
}

} // namespace

// Settings of another type make the reference cast throw std::bad_cast, so no painter comes into
// being.
LumetraPainterSelSmooth::LumetraPainterSelSmooth(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterBrush(initializer, CreateBlender(initializer), false),
      m_rule(dynamic_cast<const SettingsPainterSelSmooth&>(*initializer.PainterSettings).GetIsEraser()
                 ? WriteRule::InverseMinimum
                 : WriteRule::Maximum)
{}

void LumetraPainterSelSmooth::Stop(bool /*apply*/)
{
    if (IsMaskOnTransparentPixels(true))
        m_changed = false;
}

LumetraPainterSelSmoothLasso::LumetraPainterSelSmoothLasso(const Initializer& initializer)
    : LumetraPainterImpl(initializer), LumetraPainterBrush(initializer, CreateBlender(initializer), false)
{}

LumetraPainterSelSmoothLasso::PaintPatch LumetraPainterSelSmoothLasso::Paint(int x, int y)
{
    m_outline.Add(x, y);
    // Two points enclose no area, so the stroke counts as a change from the third one on; Stop may
    // still withdraw this.
    m_changed = m_changed || m_outline.Points.size() > 2;
    return {};
}

void LumetraPainterSelSmoothLasso::Stop(bool /*apply*/)
{
    // Here m_changed is left as Paint set it, unlike for an open outline below, which withdraws
    // the change.
    if (m_inverted || m_outline.Points.empty())
        return;
    if (!m_outline.IsClosed()) {
        m_changed = false;
        return;
    }
    ++m_paintedCount;

    const FramePtr shape = EmptyMaskLike(*m_mask);
    const CropInfo bounds = CoreUtil::CreatePolygonMask(shape, m_outline.Points, GetBrushIndex());
    if (!bounds.IsEmpty()) {
        // This has to come before the blur, so that fully transparent pixels lend no strength to
        // their neighbours.
        ClearInvisible(*shape, bounds, *m_undo->GetVideo(kNoIndex));
        // Measured on the outline itself, so parts of it outside the picture count towards the
        // softness too.
        const std::int64_t shorterSide = std::min(Extent(m_outline, &Point::X), Extent(m_outline, &Point::Y));
        m_changedRect.Align(SoftShape(*shape, bounds, shorterSide, GetBrush()).MergeInto(*m_mask));
    }
    m_paintedRect.Align(m_changedRect);
    m_changed = m_changed && !m_changedRect.IsEmpty();
}

LumetraPainterSelSmoothRectangle::LumetraPainterSelSmoothRectangle(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterBrush(initializer, CreateBlender(initializer), false),
      m_radiusPercent(
          dynamic_cast<const SettingsPainterOneInputEffectRectangle&>(*initializer.PainterSettings).GetRadius())
{}

LumetraPainterSelSmoothRectangle::PaintPatch LumetraPainterSelSmoothRectangle::Paint(int x, int y)
{
    // Each call replaces the end point, so just the last one shapes the rectangle, which is drawn
    // once, in Stop.
    m_end = Point{x, y};
    m_changed = true;
    return {};
}

void LumetraPainterSelSmoothRectangle::Stop(bool /*apply*/)
{
    if (!m_end)
        return;
    ++m_paintedCount;

    // The end pixel is included: from 10 to 14 gives the range 10 to 15, five columns. The 64-bit
    // sum keeps the addition from overflowing at the largest int.
    const auto [left, right] = std::minmax<std::int64_t>({m_start.X, std::int64_t{m_end->X} + 1});
    const auto [top, bottom] = std::minmax<std::int64_t>({m_start.Y, std::int64_t{m_end->Y} + 1});
    const CropInfo rect = CropInfo::Clipped(left, right, top, bottom, m_mask->GetFrameInfo());
    if (rect.Width() == 0 && rect.Height() == 0)
        return;

    if (!rect.IsEmpty()) {
        const FramePtr shape = EmptyMaskLike(*m_mask);
        // More than 100 percent would make the corner squares overlap and could push their centres
        // out of the rectangle, so 300 is drawn as 100.
        DrawRoundedRectangle(*shape, rect, std::clamp(m_radiusPercent, 0, kRoundest), GetBrushIndex());
        m_changedRect.Align(
            SoftShape(*shape, rect, std::min(rect.Width(), rect.Height()), GetBrush()).MergeInto(*m_mask));
    }
    m_paintedRect.Align(m_changedRect);
    if (IsMaskOnTransparentPixels(true))
        m_changed = false;
}

// The copy is taken before the first dab, while m_mask still holds the selection that the stroke
// starts from.
LumetraPainterSelSmoothWand::LumetraPainterSelSmoothWand(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterSelWand(initializer),
      m_initialMask(m_mask->Copy(Proc::CopyMode::Deep))
{}

void LumetraPainterSelSmoothWand::Stop(bool apply)
{
    if (!(m_changed || apply) || m_inverted)
        return;
    // The hard result is set aside and the initial selection becomes the mask again, otherwise the
    // hard edges would outlast the merge. Both members then share one frame, so a second Stop
    // finds no difference and returns.
    const FramePtr hard = std::exchange(m_mask, m_initialMask);
    const CropInfo bounds = CoreUtil::FindDifference(*hard, m_mask.get());
    if (bounds.IsEmpty())
        return;

    const FramePtr added = EmptyMaskLike(*m_mask);
    ScanMask(
        *added, bounds,
        [now = hard->GetPlane(), before = m_mask->GetPlane()](std::uint8_t& byte, std::uint32_t x, std::uint32_t y) {
            // Keeps what the wand has changed and drops what was selected before, so that old
            // edges are not blurred again: 0 to 255 yields 255, an unchanged 255 yields 0.
            byte = now.Row(y)[x] == before.Row(y)[x] ? 0 : now.Row(y)[x];
            return false;
        });
    const SoftShape soft(*added, bounds, std::min(bounds.Width(), bounds.Height()), GetBrush());
    // Holes are filled in the blurred frame before it is merged, so that the filled bytes reach
    // the mask as well.
    FillHoles(soft.GetFrame());
    m_changedRect.Align(soft.MergeInto(*m_mask));
    m_paintedRect.Align(m_changedRect);
}

} // namespace Dravik::Lumetra::Painters
