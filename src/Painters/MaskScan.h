#pragma once

#include <Dravik/Proc/DataVideo.h>

#include <cstdint>

namespace Dravik::Lumetra::Painters {

/// Tells which pixels of a picture, which must outlive it, are not fully transparent.
class Visibility
{
public:
    explicit Visibility(const Proc::IDataVideo& picture)
        : m_pixels(picture.GetPlane()), m_format(picture.GetFormatDescription())
    {}

    bool operator()(std::size_t x, std::size_t y) const
    {
        return !m_format.HasAlpha() || m_pixels.Row(y)[x * m_format.BytesPerPixel + m_format.Alpha] != 0;
    }

private:
    Proc::ConstPlane m_pixels;
    PixFmtDescription m_format;
};

/// Calls `visit(byte, x, y)` for the part `rect` of a mask, row by row, and returns the bounds of the bytes for which
/// it answers true. `visit` may change the byte.
template <class Visit>
Proc::CropInfo ScanMask(Proc::IDataVideo& mask, Proc::CropInfo rect, Visit visit)
{
    rect = rect.Intersected(mask.GetRect());
    const Proc::Plane plane = mask.GetWritablePlane();
    Proc::CropInfo bounds = Proc::CropInfo::Empty();
    for (std::uint32_t y = rect.Top; y < rect.Bottom; ++y) {
        std::uint8_t* row = plane.Row(y);
        std::uint32_t left = rect.Right;
        std::uint32_t right = 0;
        for (std::uint32_t x = rect.Left; x < rect.Right; ++x) {
            if (visit(row[x], x, y)) {
                left = std::min(left, x);
                right = x + 1;
            }
        }
        bounds.Align({left, right, y, y + 1});
    }
    return bounds;
}

/// Raises `byte` to `value`, and tells whether it was lower.
inline bool Raise(std::uint8_t& byte, std::uint8_t value)
{
    if (byte >= value)
        return false;
    byte = value;
    return true;
}

/// Clears the mask within `rect` where the picture is fully transparent. Returns whether it has changed.
inline bool ClearInvisible(Proc::IDataVideo& mask, const Proc::CropInfo& rect, const Proc::IDataVideo& picture)
{
    const auto clear = [isVisible = Visibility(picture)](std::uint8_t& byte, std::uint32_t x, std::uint32_t y) {
        return byte != 0 && !isVisible(x, y) && std::exchange(byte, 0) != 0;
    };
    return picture.HasAlpha() && !ScanMask(mask, rect.Intersected(picture.GetRect()), clear).IsEmpty();
}

/// Whether the part `rect` of a mask selects anything.
inline bool HasPixelsIn(const Proc::IDataVideo& mask, const Proc::CropInfo& rect)
{
    const Proc::CropInfo inside = rect.Intersected(mask.GetRect());
    return !inside.IsEmpty() && !Proc::FindNonZeroRect(*mask.View(inside)).IsEmpty();
}

/// Where `rect` lies when seen from the corner of `window`, which contains it.
inline Proc::CropInfo Within(const Proc::CropInfo& window, const Proc::CropInfo& rect)
{
    return {rect.Left - window.Left, rect.Right - window.Left, rect.Top - window.Top, rect.Bottom - window.Top};
}

/// `rect` moved by (x, y), as far as it then lies in the frame.
inline Proc::CropInfo Moved(const Proc::CropInfo& rect, std::int64_t x, std::int64_t y, const Conf::FrameInfo& frame)
{
    return Proc::CropInfo::Clipped(rect.Left + x, rect.Right + x, rect.Top + y, rect.Bottom + y, frame);
}

} // namespace Dravik::Lumetra::Painters
