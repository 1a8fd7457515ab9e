#pragma once

#include "Proc/Effects/Driver.h"

namespace Dravik::Proc {

/// A pixel format known at compile time, so that a loop over it can be vectorised. R, G, B and A are byte offsets, as
/// in PixFmtDescription.
template <int Bytes, int R, int G, int B, int A, bool HasAlpha>
struct PixelLayout
{
    static constexpr std::size_t kBytes = Bytes;
    static constexpr bool kHasAlpha = HasAlpha;

    static Color Load(const std::uint8_t* pixel)
    {
        if constexpr (HasAlpha)
            return {pixel[R], pixel[G], pixel[B], pixel[A]};
        else
            return {pixel[R], pixel[G], pixel[B]};
    }

    static void Store(std::uint8_t* pixel, Color color)
    {
        if constexpr (Bytes == 1) {
            pixel[0] = color.Luma();
        } else {
            pixel[R] = color.Red;
            pixel[G] = color.Green;
            pixel[B] = color.Blue;
            if constexpr (Bytes == 4)
                pixel[A] = HasAlpha ? color.Alpha : 255;
        }
    }
};

/// Calls `function` with the PixelLayout of a frame's format.
template <class Function>
decltype(auto) WithLayout(PixFmt format, const Function& function)
{
    // clang-format off
    switch (format) {
    case PixFmt::Gray: return function(PixelLayout<1, 0, 0, 0, -1, false>());
    case PixFmt::Rgb:  return function(PixelLayout<3, 0, 1, 2, -1, false>());
    case PixFmt::Bgr:  return function(PixelLayout<3, 2, 1, 0, -1, false>());
    case PixFmt::Argb: return function(PixelLayout<4, 1, 2, 3, 0, true>());
    case PixFmt::Rgba: return function(PixelLayout<4, 0, 1, 2, 3, true>());
    case PixFmt::Abgr: return function(PixelLayout<4, 3, 2, 1, 0, true>());
    case PixFmt::Bgra: return function(PixelLayout<4, 2, 1, 0, 3, true>());
    case PixFmt::Xrgb: return function(PixelLayout<4, 1, 2, 3, 0, false>());
    case PixFmt::Rgbx: return function(PixelLayout<4, 0, 1, 2, 3, false>());
    case PixFmt::Xbgr: return function(PixelLayout<4, 3, 2, 1, 0, false>());
    case PixFmt::Bgrx: return function(PixelLayout<4, 2, 1, 0, 3, false>());
    default: ThrowEffectError("Unknown pixel format");
    }
    // clang-format on
}

/// One pass that gives each pixel the colour `map(colour)`.
template <class Map>
FramePtr MapColors(const FramePtr& source, Job& job, const Map& map)
{
    FramePtr result = InPlaceTarget(source);
    const ConstPlane from = source->GetPlane();
    const Plane to = result->GetWritablePlane();
    job.ForEachBand(*source, [&](std::uint32_t begin, std::uint32_t end) {
        WithLayout(source->GetPixelFormat(), [&]<class Layout>(Layout) {
            // Local copies: a store to a byte may alias anything that is reached through a reference.
            const Map localMap = map;
            const std::size_t width = from.Width;
            for (std::uint32_t y = begin; y < end; ++y) {
                const std::uint8_t* in = from.Row(y);
                std::uint8_t* out = to.Row(y);
                for (std::size_t x = 0; x < width; x += Layout::kBytes)
                    Layout::Store(out + x, localMap(Layout::Load(in + x)));
            }
        });
    });
    return result;
}

} // namespace Dravik::Proc
