/*
 * Holds pictures as windows onto shared pixel memory. A view copies the window and shares the
 * pixels, so cropping moves only the window, while writing through one view shows in the others. A
 * deep copy gets pixels of its own, and side masks go along with both kinds. Filling, pasting and
 * searching go through planes row by row, so that they work alike on whole frames and on views.
 * Before changing pixels that others may hold, a caller needs IsExclusive or a deep copy.
 */
#include <Dravik/Proc/DataVideo.h>

#include "Proc/Effects/Pixels.h"

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Parallel.h>
#include <Dravik/Core/System.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>

namespace Dravik::Proc {
namespace {

[[noreturn]] void Refuse(std::string description)
{
    DRAVIK_THROW(Exception() << TagDescription(std::move(description)));
}

// The window lies inside the allocation: Crop can shrink it but not grow it, and the stride stays
// that of the first frame. When a 100-pixel RGB frame is cropped to 40 pixels, its rows are 120
// bytes wide and still 300 apart.
class Frame final : public IDataVideo, public RefCountImpl
{
public:
    // The members are initialized in the order of their declaration, and this relies on it:
    // RowBytes() reads the format and the size, and the allocation needs the stride.
    Frame(const PixFmtDescription& format, const Conf::FrameInfo& info)
        : m_format(&format),
          m_info(info),
          m_stride(RowBytes()),
          m_pixels(Core::AllocatePixels(m_stride * info.Height)),
          m_origin(m_pixels.get())
    {}

    const PixFmtDescription& GetFormatDescription() const override { return *m_format; }
    const Conf::FrameInfo& GetFrameInfo() const override { return m_info; }

    void SetAspect(std::uint32_t x, std::uint32_t y) override
    {
        m_info.AspectX = x;
        m_info.AspectY = y;
    }

    ConstPlane GetPlane() const override { return {m_origin, m_stride, RowBytes(), m_info.Height}; }
    Plane GetWritablePlane() override { return {m_origin, m_stride, RowBytes(), m_info.Height}; }

    FramePtr GetExtraPlane(std::size_t index) const override
    {
        const ConstFramePtr& mask = m_extraPlanes.at(index);
        return mask ? mask->Copy(CopyMode::View) : nullptr;
    }

    void SetExtraPlane(std::size_t index, const ConstFramePtr& mask) override
    {
        if (mask && (mask->GetPixelFormat() != PixFmt::Gray || !mask->GetFrameInfo().HasSizeOf(m_info)))
            Refuse("A side mask must be a grey frame of the picture's size");
        m_extraPlanes.at(index) = mask ? mask->Copy(CopyMode::View) : nullptr;
    }

    std::int64_t GetTimestamp() const override { return m_timestamp; }
    void SetTimestamp(std::int64_t timestamp) override { m_timestamp = timestamp; }
    std::int64_t GetDuration() const override { return m_duration; }
    void SetDuration(std::int64_t duration) override { m_duration = duration; }

    // A view comes from the copy constructor and so takes over all fields. A deep copy starts from
    // a new frame of the window's size, so masks and times have to be carried over one by one, as
    // would any field added later.
    FramePtr Copy(CopyMode mode) const override
    {
        if (mode != CopyMode::Deep)
            return MakeRef<Frame>(*this);

        auto copy = MakeRef<Frame>(*m_format, m_info);
        CopyDataVideo(*this, *copy, 0, 0);
        for (std::size_t i = 0; i < kExtraPlaneCount; ++i)
            copy->m_extraPlanes[i] = m_extraPlanes[i] ? m_extraPlanes[i]->Copy(mode) : nullptr;
        copy->m_timestamp = m_timestamp;
        copy->m_duration = m_duration;
        return copy;
    }

    // The rectangle counts from the current window, not from the first frame. The checks come
    // before any change, so a refused rectangle leaves the frame as it was.
    void Crop(const CropInfo& rect) override
    {
        if (rect.IsEmpty() || rect.Right > m_info.Width || rect.Bottom > m_info.Height)
            Refuse("The crop rectangle is empty or outside the frame");
        // Masks are replaced by cropped views, not cropped in place, because copies of this frame
        // share them.
        for (ConstFramePtr& mask : m_extraPlanes)
            mask = mask ? mask->View(rect) : nullptr;
        // With a stride of 300 and 3 bytes a pixel, Top 5 and Left 10 move the origin by 1530
        // bytes.
        m_origin += rect.Top * m_stride + std::size_t{rect.Left} * m_format->BytesPerPixel;
        m_info.Width = rect.Width();
        m_info.Height = rect.Height();
    }

    // The 2 counts m_pixels and the temporary made from it here.
    bool IsExclusive() const override
    {
        // Taking a reference orders what follows after the reads of a view that another thread has just released,
        // which the relaxed use_count() alone would not.
        return GetRefCount() == 1 && std::shared_ptr(m_pixels).use_count() == 2;
    }

private:
    std::uint32_t RowBytes() const { return m_info.Width * m_format->BytesPerPixel; }

    const PixFmtDescription* m_format;
    Conf::FrameInfo m_info;
    std::size_t m_stride;
    std::shared_ptr<std::uint8_t> m_pixels; ///< Shared by all views.
    std::uint8_t* m_origin;                 ///< This view's first pixel.
    /// Views that nobody else can reach and that are never changed, so copies of this frame share them.
    std::array<ConstFramePtr, kExtraPlaneCount> m_extraPlanes;
    std::int64_t m_timestamp = 0;
    std::int64_t m_duration = 0;
};

// With the first byte zero, comparing the block with itself moved by one byte shows that each byte
// equals the next, hence that all are zero.
bool IsZero(const std::uint8_t* bytes, std::size_t count)
{
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

} // namespace

std::uint64_t IDataVideo::GetDataSize() const
{
    return GetFrameInfo().GetPixelCount() * GetFormatDescription().BytesPerPixel;
}

void IDataVideo::Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    // A sum that wraps gives an empty rectangle, which is refused.
    Crop({x, x + width, y, y + height});
}

FramePtr IDataVideo::View(const CropInfo& rect) const
{
    FramePtr view = Copy(CopyMode::View);
    view->Crop(rect);
    return view;
}

void IDataVideo::Fill(const Color& color)
{
    const Plane plane = GetWritablePlane();
    WithLayout(GetPixelFormat(), [&]<class Layout>(Layout) {
        const Color value = color;
        for (std::size_t x = 0; x < plane.Width; x += Layout::kBytes)
            Layout::Store(plane.Data + x, value);
    });
    // Row 0 is the pattern and is only read here. Height - 1 needs at least one row, which
    // creation and cropping ensure: 4 rows give y from 0 to 2, which fill rows 1 to 3.
    Core::ForEachBand(plane.Height - 1, plane.Width / 4, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y)
            std::memcpy(plane.Row(y + 1), plane.Data, plane.Width);
    });
}

// Clips first, so a rectangle partly or wholly outside the frame is no error here, as it is in
// Crop.
void IDataVideo::Fill(const Color& color, const CropInfo& rect)
{
    if (const CropInfo inside = rect.Intersected(GetRect()); !inside.IsEmpty())
        View(inside)->Fill(color);
}

void IDataVideo::FillMargins(std::uint32_t top, std::uint32_t bottom, std::uint32_t left, std::uint32_t right,
                             const Color& color)
{
    const std::uint32_t width = GetWidth();
    const std::uint32_t height = GetHeight();
    Fill(color, {0, width, 0, top});
    // The limit keeps the subtraction from wrapping: a margin of 150 on a height of 100 starts at
    // 0 and covers the frame.
    Fill(color, {0, width, height - std::min(bottom, height), height});
    Fill(color, {0, left, 0, height});
    Fill(color, {width - std::min(right, width), width, 0, height});
}

Color IDataVideo::GetPixel(std::uint32_t x, std::uint32_t y) const
{
    if (x >= GetWidth() || y >= GetHeight())
        Refuse("The pixel is outside the frame");
    return WithLayout(GetPixelFormat(), [&]<class Layout>(Layout) {
        return Layout::Load(GetPlane().GetOffsetPtr(x * Layout::kBytes, y));
    });
}

bool DataVideoFF::IsValidSize(const Conf::FrameInfo& info)
{
    return info.GetPixelCount() > 0 && info.GetPixelCount() <= kMaxPixels &&
           std::max(info.Width, info.Height) <= kMaxSide;
}

FramePtr DataVideoFF::Create(PixFmt format, const Conf::FrameInfo& info)
{
    const PixFmtDescription* description = PixFmtDescription::Find(format);
    if (!description)
        Refuse("Unknown pixel format " + std::to_string(static_cast<int>(format)));
    if (!IsValidSize(info))
        Refuse("A frame cannot be " + std::to_string(info.Width) + "x" + std::to_string(info.Height));
    return MakeRef<Frame>(*description, info);
}

FramePtr DataVideoFF::Create(PixFmt format, const Conf::FrameInfo& info, const Color& fill)
{
    FramePtr frame = Create(format, info);
    frame->Fill(fill);
    return frame;
}

void CopyDataVideo(const IDataVideo& source, IDataVideo& target, std::uint32_t x, std::uint32_t y)
{
    if (source.GetPixelFormat() != target.GetPixelFormat())
        Refuse("Cannot paste between pixel formats");
    // In 32 bits, x = 4294967295 plus a width of 2 would wrap to 1 and pass.
    if (std::uint64_t{x} + source.GetWidth() > target.GetWidth() ||
        std::uint64_t{y} + source.GetHeight() > target.GetHeight())
        Refuse("The pasted frame does not fit");

    const ConstPlane from = source.GetPlane();
    const Plane to = target.GetWritablePlane();
    const std::size_t offset = std::size_t{x} * target.GetFormatDescription().BytesPerPixel;
    Core::ForEachBand(from.Height, from.Width / 4, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t row = begin; row < end; ++row)
            std::memcpy(to.GetOffsetPtr(offset, y + row), from.Row(row), from.Width);
    });
}

CropInfo FindNonZeroRect(const IDataVideo& mask)
{
    if (mask.GetPixelFormat() != PixFmt::Gray)
        Refuse("A mask must be a grey frame");

    const ConstPlane plane = mask.GetPlane();
    CropInfo rect = CropInfo::Empty();
    for (std::uint32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        if (IsZero(row, plane.Width))
            continue;
        // Only a row that reaches beyond the rectangle so far is searched byte by byte.
        std::uint32_t left = std::min(rect.Left, plane.Width);
        // With a rectangle from 10 to 20 so far, a row set at 5 and 15 moves left to 5 and keeps
        // right at 20. The scans need no bound, since the check before each has found a byte to
        // stop at.
        if (!IsZero(row, left))
            for (left = 0; row[left] == 0;)
                ++left;
        std::uint32_t right = rect.Right;
        if (!IsZero(row + right, plane.Width - right))
            for (right = plane.Width; row[right - 1] == 0;)
                --right;
        rect.Align({left, right, y, y + 1});
    }
    return rect;
}

std::ostream& operator<<(std::ostream& stream, const CropInfo& rect)
{
    return stream << '{' << rect.Left << ", " << rect.Right << ", " << rect.Top << ", " << rect.Bottom << '}';
}

} // namespace Dravik::Proc
