#pragma once

#include <Dravik/Export.h>

#include <cstdint>
#include <span>

namespace Dravik {

/// Pixel formats, named for their bytes in memory order. Alpha is never premultiplied; an x byte is unused.
enum class PixFmt : std::int32_t
{
    None = -1,
    Rgb = 2,
    Bgr = 3,
    Gray = 8, ///< Grey pictures and masks.
    Argb = 25,
    Rgba = 26,
    Abgr = 27,
    Bgra = 28,
    Xrgb = 120,
    Rgbx = 121,
    Xbgr = 122,
    Bgrx = 123,
};

/// Where a format keeps what.
struct DRAVIK_API PixFmtDescription
{
    static constexpr std::uint32_t kFlagAlpha = 0x8;

    PixFmt Format;
    std::uint32_t Flags;
    int BytesPerPixel;
    /// Offsets within a pixel; all 0 for grey. `Alpha` is that of the unused byte in the x formats, and -1 where there
    /// is no fourth byte.
    int Red, Green, Blue, Alpha;

    constexpr bool HasAlpha() const { return (Flags & kFlagAlpha) != 0; }

    /// Null for an unknown format.
    static const PixFmtDescription* Find(PixFmt format);
    static std::span<const PixFmtDescription> All();
};

} // namespace Dravik
