/*
 * A constant table of pixel formats with their flags, channel count and the positions of red,
 * green, blue and alpha, with lookup by format.
 */
#include <Dravik/Conf/PixFmt.h>

#include <algorithm>

namespace Dravik {
namespace {

// Marks real alpha only. Xrgb has the layout of Argb, and its last column is 0 as well, so test
// the flag and not that column.
constexpr std::uint32_t kAlpha = PixFmtDescription::kFlagAlpha;

// clang-format off
constexpr PixFmtDescription kFormats[] = {
    {PixFmt::Rgb,  0,      3, 0, 1, 2, -1},
    {PixFmt::Bgr,  0,      3, 2, 1, 0, -1},
    {PixFmt::Gray, 0,      1, 0, 0, 0, -1},
    {PixFmt::Argb, kAlpha, 4, 1, 2, 3, 0},
    {PixFmt::Rgba, kAlpha, 4, 0, 1, 2, 3},
    {PixFmt::Abgr, kAlpha, 4, 3, 2, 1, 0},
    {PixFmt::Bgra, kAlpha, 4, 2, 1, 0, 3},
    {PixFmt::Xrgb, 0,      4, 1, 2, 3, 0},
    {PixFmt::Rgbx, 0,      4, 0, 1, 2, 3},
    {PixFmt::Xbgr, 0,      4, 3, 2, 1, 0},
    {PixFmt::Bgrx, 0,      4, 2, 1, 0, 3},
};
// clang-format on

} // namespace

const PixFmtDescription* PixFmtDescription::Find(PixFmt format)
{
    const auto* found = std::ranges::find(kFormats, format, &PixFmtDescription::Format);
    return found == std::end(kFormats) ? nullptr : found;
}

std::span<const PixFmtDescription> PixFmtDescription::All()
{
    return kFormats;
}

} // namespace Dravik
