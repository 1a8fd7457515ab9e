#include "Core/LumetraImpl.h"

#include "CoreUtil/PolygonMask.h"
#include "Helpers/ApplyEffectHelper.h"

#include <Lumetra/PaintContours.h>

#include <Dravik/Core/Parallel.h>
#include <Dravik/Proc/Settings/Selection.h>

#include <algorithm>
#include <array>

namespace Dravik::Lumetra {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;

/// What the masks of rectangles and polygons hold inside.
constexpr std::uint8_t kRegionValue = 128;

/// For each value of a mask byte, 255 if it is meant and 0 if not.
using ValueTable = std::array<std::uint8_t, 256>;

/// An empty list means every value but 0.
ValueTable TableOf(const std::vector<std::uint8_t>& values)
{
    ValueTable table{};
    if (values.empty())
        std::fill(table.begin() + 1, table.end(), 255);
    for (const std::uint8_t value : values)
        table[value] = 255;
    return table;
}

/// Whether a pixel that is not transparent has a meant mask value. Without a mask, every pixel is meant.
bool AnyVisible(const Proc::IDataVideo& picture, const Proc::IDataVideo* mask, const ValueTable& meant)
{
    const PixFmtDescription& format = picture.GetFormatDescription();
    const CropInfo rect = mask ? picture.GetRect().Intersected(mask->GetRect()) : picture.GetRect();
    for (std::uint32_t y = 0; y < rect.Bottom; ++y) {
        const std::uint8_t* pixel = picture.GetPlane().Row(y);
        const std::uint8_t* values = mask ? mask->GetPlane().Row(y) : nullptr;
        for (std::uint32_t x = 0; x < rect.Right; ++x, pixel += format.BytesPerPixel) {
            if ((!values || meant[values[x]] != 0) && (!format.HasAlpha() || pixel[format.Alpha] != 0))
                return true;
        }
    }
    return false;
}

/// Whether every byte of `rect` in a mask is set.
bool IsFull(const Proc::ConstPlane& mask, const CropInfo& rect)
{
    for (std::uint32_t y = rect.Top; y < rect.Bottom; ++y) {
        const std::uint8_t* row = mask.Row(y);
        if (!std::all_of(row + rect.Left, row + rect.Right, [](std::uint8_t value) { return value == 255; }))
            return false;
    }
    return true;
}

/// The meant pixels of a picture, in their bounding box and transparent between; null when there are none. An opaque
/// picture of which the whole box is meant keeps its format and gains no alpha, unless `needsAlpha`.
FramePtr CutOut(const FramePtr& picture, const Proc::IDataVideo& mask, const ValueTable& meant, bool needsAlpha)
{
    const FramePtr keep = Proc::DataVideoFF::Create(PixFmt::Gray, mask.GetFrameInfo());
    const Proc::ConstPlane values = mask.GetPlane();
    const Proc::Plane kept = keep->GetWritablePlane();
    Core::ForEachBand(values.Height, values.Width, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y)
            std::transform(values.Row(y), values.Row(y) + values.Width, kept.Row(y), [&](auto v) { return meant[v]; });
    });
    const CropInfo box = Proc::FindNonZeroRect(*keep);
    if (box.IsEmpty())
        return nullptr;
    if (!needsAlpha && !picture->HasAlpha() && IsFull(keep->GetPlane(), box))
        return picture->View(box);

    FramePtr result = Proc::RunEffect(Proc::SettingsColorspaceConverter(PixFmt::Bgra, true), picture->View(box));
    if (!result->IsExclusive())
        result = result->Copy(Proc::CopyMode::Deep);
    const Proc::Plane pixels = result->GetWritablePlane();
    const PixFmtDescription& format = result->GetFormatDescription();
    Core::ForEachBand(box.Height(), box.Width(), [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y) {
            const std::uint8_t* row = kept.GetOffsetPtr(box.Left, box.Top + y);
            std::uint8_t* alpha = pixels.GetOffsetPtr(format.Alpha, y);
            for (std::size_t x = 0; x < box.Width(); ++x)
                alpha[x * format.BytesPerPixel] &= row[x];
        }
    });
    return result;
}

/// Gives an extent of no pixels one.
void Thicken(std::uint32_t& begin, std::uint32_t& end)
{
    if (begin == end)
        begin > 0 ? --begin : ++end;
}

std::int64_t Extent(const IMaskContours::Contour& polygon, int Proc::Geometry::Point<int>::*coordinate)
{
    const auto [least, most] = std::ranges::minmax(polygon, {}, coordinate);
    return std::int64_t{most.*coordinate} - least.*coordinate;
}

} // namespace

FramePtr LumetraImpl::CreateEmptyMask() const
{
    return Proc::DataVideoFF::Create(PixFmt::Gray, GetVideoInfo(kNoIndex), Proc::Color::Black());
}

void LumetraImpl::AddMask(const FramePtr& mask, const MaskInfo& info)
{
    const Lock lock = BeginChange();
    m_undo->AddMask(mask, info);
}

void LumetraImpl::ResetMask(std::uint32_t maskIndex)
{
    const Lock lock = BeginChange();
    m_undo->ResetMask(maskIndex);
}

void LumetraImpl::ResizePaintedArea(int delta)
{
    using Morphology = Proc::SettingsEffectMorphology;
    try {
        WaitForApply();
        const FramePtr mask = GetMaskVideo(kNoIndex);
        if (!mask)
            DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("Nothing is selected"));
        const Morphology morphology(delta > 0 ? Morphology::Operation::Dilate : Morphology::Operation::Erode,
                                    Core::SaturateCast<int>(std::abs(std::int64_t{delta})));
        m_undo->AddMaskVideo(Proc::RunEffect(morphology, mask->Copy(Proc::CopyMode::Deep)));
    } catch (...) {
        ReportError("RESIZE_MASK");
    }
}

bool LumetraImpl::HasMaskPixels(const std::vector<std::uint8_t>& values) const
{
    return m_undo->GetMaskPixelCount(values) != 0;
}

bool LumetraImpl::HasSelection(const std::vector<std::uint8_t>& values) const
{
    const Lock lock = LockHistory();
    if (m_fatal)
        return false;
    const FramePtr picture = m_undo->GetVideo(kNoIndex);
    if (!picture->HasAlpha())
        return m_undo->GetMaskPixelCount(values) < picture->GetFrameInfo().GetPixelCount();
    return AnyVisible(*picture, GetMaskVideo(kNoIndex).get(),
                      TableOf(values.empty() ? std::vector<std::uint8_t>{0} : values));
}

bool LumetraImpl::PaintLassoShapes(bool visibleOnly) const
{
    const std::vector<ShapeInfo> lassos = GetVisibleShapes(ShapeType::Lasso);
    if (lassos.empty())
        return false;
    FramePtr mask = CreateEmptyMask();
    CropInfo spanned;
    CoreUtil::PaintLasso(lassos.front(), mask, spanned, false);
    return visibleOnly ? AnyVisible(*m_undo->GetVideo(kNoIndex), mask.get(), TableOf({}))
                       : !Proc::FindNonZeroRect(*mask).IsEmpty();
}

Ptr<IMaskContours> LumetraImpl::GetMaskContours(const std::vector<std::uint8_t>& values)
{
    return m_contours.GetMaskContours(GetMaskVideo(kNoIndex), values);
}

Ptr<IMaskContours> LumetraImpl::GetRectangleContours(const CropInfo& rect)
{
    if (rect.Left == rect.Right && rect.Top == rect.Bottom)
        return nullptr;
    CropInfo region = rect;
    Thicken(region.Left, region.Right);
    Thicken(region.Top, region.Bottom);
    region = region.Intersected(CropInfo::Whole(GetVideoInfo(kNoIndex)));
    if (region.IsEmpty())
        return nullptr;

    const FramePtr mask = CreateEmptyMask();
    mask->Fill(Proc::Color::Gray(kRegionValue), region);
    Ptr<IMaskContours> contours = CoreUtil::MaskContours::CreateEmpty(*this);
    contours->SetMask(mask, region);
    return contours;
}

Ptr<IMaskContours> LumetraImpl::GetPolygonContours(const IMaskContours::Contour& polygon)
{
    using Point = Proc::Geometry::Point<int>;
    if (polygon.empty())
        return nullptr;
    const std::int64_t width = Extent(polygon, &Point::X);
    const std::int64_t height = Extent(polygon, &Point::Y);
    if (std::min(width, height) < 1 || std::max(width, height) < 2)
        return nullptr;

    IMaskContours::Contour fromOne;
    for (const Point& point : polygon)
        fromOne.push_back({std::min(point.X, INT32_MAX - 1) + 1, std::min(point.Y, INT32_MAX - 1) + 1});
    const FramePtr mask = CreateEmptyMask();
    const CropInfo region = CoreUtil::CreatePolygonMask(mask, fromOne, kRegionValue);
    if (region.IsEmpty())
        return nullptr;

    Ptr<IMaskContours> contours = CoreUtil::MaskContours::Create(*this, mask, {kRegionValue});
    contours->SetMask(mask, region);
    return contours;
}

FramePtr LumetraImpl::GetVideoCompose(const ComposeRequest& request)
{
    return Compose(request, false);
}

FramePtr LumetraImpl::Compose(const ComposeRequest& request, bool needsAlpha)
{
    Lock lock = LockHistory();
    const CropInfo whole = CropInfo::Whole(GetVideoInfo(kNoIndex));
    CropInfo rect = (request.Rect == CropInfo() ? GetMaskInfo(kNoIndex).Rect : request.Rect).Intersected(whole);
    FramePtr mask = request.Mask ? request.Mask : GetMaskVideo(kNoIndex);
    lock.unlock();

    if (!mask || mask->GetPixelFormat() != PixFmt::Gray)
        return nullptr;
    if (request.Mask && mask->GetRect() == whole)
        rect = whole;
    if (rect.IsEmpty() && !(request.Frame && request.Mask))
        return nullptr;
    if (!request.Mask)
        mask = mask->View(rect);

    const CropInfo margins{rect.Left, whole.Right - rect.Right, rect.Top, whole.Bottom - rect.Bottom};
    FramePtr picture = request.Frame ? request.Frame : GetVideoFullTry(margins);
    if (!picture)
        return nullptr;
    if (picture->GetRect() == whole && mask->GetRect() != whole && !rect.IsEmpty())
        picture = picture->View(rect);
    if (picture->GetRect() != mask->GetRect())
        return nullptr;
    return m_converter.Convert(CutOut(picture, *mask, TableOf(request.MaskValues), needsAlpha));
}

FramePtr LumetraImpl::ComposeRegion(const FramePtr& mask, const CropInfo& rect)
{
    // A cut-out is transparent around the region, whatever its shape.
    return Compose({.Mask = mask, .Rect = rect}, true);
}

} // namespace Dravik::Lumetra
