/*
 * Traces a mask into contours, moves and smooths them, and answers questions about the pixels the
 * mask selects. Contours come from construction, a mask from SetMask alone, so an object fresh
 * from Create still throws in GetMaskedFrame and Cut. Smoothed contours and the visibility answer
 * are worked out on request and kept until Shift, SetMask or different arguments make them
 * obsolete. MaskContoursCache hands one such object to all who ask with the same mask and values,
 * and knows a mask by the address of its pixels.
 */
#include "CoreUtil/MaskContours.h"

#include "CoreUtil/MaskPixels.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/PaintContours.h>

#include <algorithm>

namespace Dravik::Lumetra::CoreUtil {

namespace {

using Point = Proc::Geometry::Point<int>;

/// An alpha up to this counts as transparent.
constexpr std::uint8_t kFaintAlpha = 5;
// One or two points enclose no area, so Trace drops such contours.
constexpr std::size_t kMinContourPoints = 3;

Proc::Contours Trace(Proc::FramePtr mask, const std::vector<std::uint8_t>& values)
{
    using Proc::SettingsEffectFindContours;
    const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
    const auto finder = factory->CreateOneInputEffect(SettingsEffectFindContours::CLASS_ID);
    finder->SetSettings(SettingsEffectFindContours(values, SettingsEffectFindContours::Approx::Corners));
    finder->Process(mask);

    // The effect leaves its result in its own settings, so the contours are read back from there
    // and not from the frame.
    Proc::Contours contours = dynamic_cast<const SettingsEffectFindContours&>(finder->GetSettings()).GetContours();
    std::erase_if(contours, [](const Proc::Contour& contour) { return contour.size() < kMinContourPoints; });
    return contours;
}

/// Nothing for a point outside the mask.
std::optional<std::uint8_t> ValueAt(const Proc::ConstPlane& mask, const Point& point)
{
    // A negative coordinate wraps to a huge unsigned number, -1 to 4294967295, so the test against
    // the size rejects it as well.
    const auto x = static_cast<std::uint32_t>(point.X);
    const auto y = static_cast<std::uint32_t>(point.Y);
    if (x >= mask.Width || y >= mask.Height)
        return std::nullopt;
    return mask.Row(y)[x];
}

Proc::CropInfo Shifted(const Proc::CropInfo& rect, std::int64_t dx, std::int64_t dy, const Conf::FrameInfo& frame)
{
    // The 64-bit offsets widen the unsigned edges, so a move past the left or top gives negative
    // numbers to clip and does not wrap.
    return Proc::CropInfo::Clipped(rect.Left + dx, rect.Right + dx, rect.Top + dy, rect.Bottom + dy, frame);
}

int ClampOffset(std::int64_t offset, std::int64_t begin, std::int64_t end, std::int64_t size)
{
    // A span from 10 to 30 in a size of 100 may move by -10 to 70. The lower bound is applied last
    // and wins when the span ends beyond the size: 0 to 120 in 100 gives 0, not -20.
    return Core::SaturateCast<int>(std::max(-begin, std::min(offset, size - end)));
}

/// The frames are of one size, and the picture has alpha.
bool HasVisiblePixelUnder(const Proc::IDataVideo& mask, const Proc::IDataVideo& picture)
{
    const PixFmtDescription& format = picture.GetFormatDescription();
    const Proc::ConstPlane selected = mask.GetPlane();
    const Proc::ConstPlane pixels = picture.GetPlane();
    for (std::uint32_t y = 0; y < selected.Height; ++y) {
        const std::uint8_t* alpha = pixels.Row(y) + format.Alpha;
        for (std::uint32_t x = 0; x < selected.Width; ++x, alpha += format.BytesPerPixel) {
            if (selected.Row(y)[x] != 0 && *alpha > kFaintAlpha)
                return true;
        }
    }
    return false;
}

// Identifies a frame by address, without comparing contents. Two absent frames count as the same.
const std::uint8_t* PixelsOf(const Proc::FramePtr& frame)
{
    return frame ? frame->GetPlane().Data : nullptr;
}

} // namespace

Ptr<IMaskContours> MaskContours::CreateEmpty(IContourSource& source)
{
    return MakeRef<MaskContours>(source, Contours());
}

Ptr<IMaskContours> MaskContours::Create(IContourSource& source, const Proc::FramePtr& mask,
                                        const std::vector<std::uint8_t>& values)
{
    return MakeRef<MaskContours>(source, mask ? Trace(mask, values) : Contours());
}

void MaskContours::SetMask(const Proc::FramePtr& mask, const Proc::CropInfo& rect)
{
    m_mask = mask;
    // Kept inside the mask because GetMaskedFrame and Shift cut views by it. Without a mask, only
    // ClampShift reads it.
    m_rect = mask ? rect.Intersected(mask->GetRect()) : rect;
    // An empty rectangle is replaced by the default one, so that no leftover edges reach
    // ClampShift.
    if (m_rect.IsEmpty())
        m_rect = {};
    m_visible.reset();
}

// Contour points may leave the frame and come back, but mask pixels pushed over the edge are lost
// for good.
void MaskContours::Shift(const Point& offset)
{
    const std::int64_t dx = offset.X;
    const std::int64_t dy = offset.Y;
    for (Contour& contour : m_contours) {
        for (Point& point : contour)
            point = {Core::SaturateCast<int>(point.X + dx), Core::SaturateCast<int>(point.Y + dy)};
    }
    // The key of a smoothing does not cover the contours themselves, so it has to be reset here.
    // Its level 0 matches no later request, as those levels return early in GetContours.
    m_smoothed.clear();
    m_smoothing = {};
    m_marks = nullptr;
    if (!m_mask)
        return;

    const Conf::FrameInfo info = m_mask->GetFrameInfo();
    const Proc::FramePtr moved = Proc::DataVideoFF::Create(PixFmt::Gray, info, Proc::Color::Black());
    // The clipped target is shifted back to find its source. With columns 10 to 30 moved by 80 in
    // a width of 100, the target is 90 to 100 and the source 10 to 20, so both have one size.
    const Proc::CropInfo target = Shifted(m_rect, dx, dy, info);
    if (!target.IsEmpty())
        Proc::CopyDataVideo(*m_mask->View(Shifted(target, -dx, -dy, info)), *moved, target.Left, target.Top);
    SetMask(moved, target);
}

// The reference is to a member: a later call with other arguments, or a Shift, changes what it
// shows.
const IMaskContours::Contours& MaskContours::GetContours(int level, std::uint8_t insideValue, std::uint8_t outsideValue)
{
    if (level <= 0)
        return m_contours;

    // With equal values the marks play no part, so the key leaves the values out and all such
    // requests of one level share a smoothing.
    Smoothing asked{level};
    Proc::FramePtr marks;
    if (insideValue != outsideValue) {
        marks = m_source.GetMaskVideo(kNoIndex);
        asked = {level, insideValue, outsideValue, PixelsOf(marks)};
    }
    if (asked == m_smoothing)
        return m_smoothed;

    const Conf::FrameInfo picture = m_source.GetVideoInfo(kNoIndex);
    Contours smoothed;
    for (const Contour& contour : m_contours)
        smoothed.push_back(Proc::SmoothContour(contour, picture, static_cast<std::uint32_t>(level), /*closed=*/true));
    m_smoothed = std::move(smoothed);
    // Cleared before KeepToMarks, so that if it throws, no later request takes the uncorrected
    // contours for a finished result.
    m_smoothing = {};
    if (marks)
        KeepToMarks(marks, insideValue, outsideValue);
    m_smoothing = asked;
    m_marks = marks;
    return m_smoothed;
}

// Paints the smoothed contours as a region, forces the marked pixels to their side and traces the
// region anew. The new contours are not smoothed again.
void MaskContours::KeepToMarks(const Proc::FramePtr& mask, std::uint8_t insideValue, std::uint8_t outsideValue)
{
    const Proc::ConstPlane marks = mask->GetPlane();
    const auto isOnMark = [&](const Point& point) {
        const std::optional<std::uint8_t> value = ValueAt(marks, point);
        return value == insideValue || value == outsideValue;
    };
    // Tests the contour points only, not the lines between them. When none is on a mark, the
    // smoothing stays as it is.
    if (std::ranges::none_of(m_smoothed,
                             [&](const Contour& contour) { return std::ranges::any_of(contour, isOnMark); }))
        return;

    Proc::FramePtr region = Proc::DataVideoFF::Create(PixFmt::Gray, mask->GetFrameInfo(), Proc::Color::Black());
    // Hard edges matter, since the trace below looks for 255 alone and would pass over the shades
    // of an antialiased border.
    PaintContours(m_smoothed, region, /*smooth=*/false);
    const auto correct = [=](std::uint8_t mark, std::uint8_t painted) -> std::uint8_t {
        if (mark == outsideValue)
            return 0;
        return mark == insideValue ? kFullySelected : painted;
    };
    const Proc::Plane plane = region->GetWritablePlane();
    for (std::uint32_t y = 0; y < marks.Height; ++y)
        std::transform(marks.Row(y), marks.Row(y) + marks.Width, plane.Row(y), plane.Row(y), correct);
    m_smoothed = Trace(region, {kFullySelected});
}

Proc::FramePtr MaskContours::GetMaskedFrame()
{
    RequireMask();
    // An empty selection gives null, whereas a missing mask has thrown above.
    return m_rect.IsEmpty() ? nullptr : m_source.ComposeRegion(m_mask->View(m_rect), m_rect);
}

bool MaskContours::HasVisiblePixels()
{
    // Stays unset when there was no picture to look at: the answer is then false, and the next
    // call looks again.
    if (m_mask && !m_visible)
        m_visible = FindVisiblePixels();
    return m_visible.value_or(false);
}

std::optional<bool> MaskContours::FindVisiblePixels() const
{
    // The picture may have been cropped since the mask was made.
    const Conf::FrameInfo info = m_source.GetVideoInfo(kNoIndex);
    const Proc::CropInfo rect = m_rect.Intersected(Proc::CropInfo::Whole(info));
    if (rect.IsEmpty())
        return false;

    // The source takes margins, not edges: columns 10 to 30 of a width of 100 become margins 10
    // and 70.
    Proc::FramePtr picture =
        m_source.GetVideoFull({rect.Left, info.Width - rect.Right, rect.Top, info.Height - rect.Bottom});
    if (!picture)
        return std::nullopt;
    if (!picture->HasAlpha())
        return true;

    // The source may answer with the whole picture, which must be cut to the rectangle to line up
    // with the mask's view.
    if (picture->GetFrameInfo().HasSizeOf(info))
        picture = picture->View(rect);
    const Proc::FramePtr mask = m_mask->View(rect);
    const Proc::CropInfo common = mask->GetRect().Intersected(picture->GetRect());
    return HasVisiblePixelUnder(*mask->View(common), *picture->View(common));
}

bool MaskContours::Contains(const Point& point) const
{
    return m_mask && ValueAt(m_mask->GetPlane(), point).value_or(0) != 0;
}

Point MaskContours::ClampShift(const Point& offset) const
{
    const Conf::FrameInfo info = m_source.GetVideoInfo(kNoIndex);
    return {ClampOffset(offset.X, m_rect.Left, m_rect.Right, info.Width),
            ClampOffset(offset.Y, m_rect.Top, m_rect.Bottom, info.Height)};
}

Proc::FramePtr MaskContours::Cut(const Proc::FramePtr& frame) const
{
    RequireMask();
    if (!frame || !frame->GetFrameInfo().HasSizeOf(m_mask->GetFrameInfo())) {
        DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch)
                     << TagDescription("The picture is not of the selection's size"));
    }

    // Works on a copy or a converted frame, so the caller's picture is unchanged and the result
    // has an alpha byte to clear.
    Proc::FramePtr result = frame->HasAlpha()
                                ? frame->Copy(Proc::CopyMode::Deep)
                                : Proc::RunEffect(Proc::SettingsColorspaceConverter(PixFmt::Bgra, true), frame);
    const PixFmtDescription& format = result->GetFormatDescription();
    const Proc::ConstPlane selected = m_mask->GetPlane();
    const Proc::Plane pixels = result->GetWritablePlane();
    for (std::uint32_t y = 0; y < selected.Height; ++y) {
        std::uint8_t* alpha = pixels.Row(y) + format.Alpha;
        for (std::uint32_t x = 0; x < selected.Width; ++x, alpha += format.BytesPerPixel) {
            // Any non-zero mask value clears the pixel fully, 1 as well as 255; the colour bytes
            // stay.
            if (selected.Row(y)[x] != 0)
                *alpha = 0;
        }
    }
    return result;
}

void MaskContours::RequireMask() const
{
    if (!m_mask)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("The contours have no mask"));
}

Ptr<IMaskContours> MaskContoursCache::GetMaskContours(const Proc::FramePtr& mask,
                                                      const std::vector<std::uint8_t>& values)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_contours || PixelsOf(mask) != PixelsOf(m_mask) || values != m_values) {
        // Creation comes first: if tracing throws, the old contours, mask and values still belong
        // together.
        m_contours = MaskContours::Create(m_source, mask, values);
        m_mask = mask;
        m_values = values;
    }
    return m_contours;
}

void MaskContoursCache::HandleFrame(const DrawerEventFrame&)
{
    const std::scoped_lock lock(m_mutex);
    // Enough to force a new trace, so the values may stay. Callers that hold the old object keep
    // it alive.
    m_contours = nullptr;
    m_mask = nullptr;
}

} // namespace Dravik::Lumetra::CoreUtil
