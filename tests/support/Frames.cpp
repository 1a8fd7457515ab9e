/*
 * Builds test frames and masks and compares frames by color. NoiseFrame goes through MakeFrame,
 * and SameFrame adds a format check to SameColors. The comparisons return gtest results that name
 * the first difference, so a failed expectation explains itself.
 */
#include "support/Frames.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace Dravik::Test {

using Proc::Color;

Proc::FramePtr MakeFrame(PixFmt format, std::uint32_t width, std::uint32_t height,
                         const std::function<Color(std::uint32_t, std::uint32_t)>& colorAt)
{
    Proc::FramePtr frame = Proc::DataVideoFF::Create(format, {width, height});
    const PixFmtDescription& layout = frame->GetFormatDescription();
    // The pointer moves on pixel by pixel and takes no extra step at the end of a row, so the rows
    // have to follow one another without padding.
    std::uint8_t* pixel = frame->GetWritablePlane().Data;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x, pixel += layout.BytesPerPixel) {
            const Color color = colorAt(x, y);
            pixel[layout.Green] = color.Green;
            pixel[layout.Blue] = color.Blue;
            // Red is written last, so that if a gray layout puts the three channels at one offset,
            // the luma is what remains.
            pixel[layout.Red] = format == PixFmt::Gray ? color.Luma() : color.Red;
            // A negative offset means that there is no fourth byte. A format that has the byte but
            // no alpha gets 255 in it.
            if (layout.Alpha >= 0)
                pixel[layout.Alpha] = layout.HasAlpha() ? color.Alpha : 255;
        }
    }
    return frame;
}

Proc::FramePtr NoiseFrame(PixFmt format, std::uint32_t width, std::uint32_t height, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same picture on every run
    // and platform.
    std::mt19937 random(seed);
    return MakeFrame(format, width, height, [&](auto, auto) { return Color::FromRGBA(random()); });
}

Proc::FramePtr MakeMask(std::uint32_t width, std::uint32_t height, const Proc::CropInfo& rect, std::uint8_t value)
{
    Proc::FramePtr mask = Proc::DataVideoFF::Create(PixFmt::Gray, {width, height}, Color::Black());
    mask->Fill(Color::Gray(value), rect);
    return mask;
}

// Counts bytes, not pixels: in a format with several channels each one is counted separately.
std::uint64_t CountBytes(const Proc::ConstFramePtr& frame, std::uint8_t value)
{
    const Proc::ConstPlane plane = frame->GetPlane();
    std::uint64_t count = 0;
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        count += std::count(plane.Row(y), plane.Row(y) + plane.Width, value);
    return count;
}

bool SelectsAny(const Proc::ConstFramePtr& mask)
{
    // A null mask selects nothing. Otherwise, a 4 by 3 mask with 12 zero bytes gives false and one
    // with 11 gives true. The product is widened to 64 bits before multiplying, so it can't
    // overflow.
    return mask && CountBytes(mask, 0) != std::uint64_t{mask->GetPlane().Width} * mask->GetPlane().Height;
}

// Formats may differ, since pixels are compared as Color values. With a tolerance of 2, channels
// of 10 and 12 match, while 10 and 13 do not.
testing::AssertionResult SameColors(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b, int tolerance)
{
    if (!a || !b)
        return testing::AssertionFailure() << "a frame is null";
    if (a->GetRect() != b->GetRect())
        return testing::AssertionFailure() << "sizes differ: " << a->GetRect() << " and " << b->GetRect();

    const bool sameFormat = a->GetPixelFormat() == b->GetPixelFormat();
    for (std::uint32_t y = 0; y < a->GetHeight(); ++y) {
        // A shortcut for identical rows, meaningful only within one format. Rows whose bytes
        // differ may still be within the tolerance, so they go on to the check by pixel.
        if (sameFormat && std::memcmp(a->GetPlane().Row(y), b->GetPlane().Row(y), a->GetPlane().Width) == 0)
            continue;
        for (std::uint32_t x = 0; x < a->GetWidth(); ++x) {
            const Color p = a->GetPixel(x, y);
            const Color q = b->GetPixel(x, y);
            if (std::max({std::abs(p.Red - q.Red), std::abs(p.Green - q.Green), std::abs(p.Blue - q.Blue),
                          std::abs(p.Alpha - q.Alpha)}) > tolerance)
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                   << testing::PrintToString(p) << " and " << testing::PrintToString(q);
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult SameFrame(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b)
{
    // Null frames pass over this check and are reported by SameColors.
    if (a && b && a->GetPixelFormat() != b->GetPixelFormat())
        return testing::AssertionFailure() << "formats differ: " << static_cast<int>(a->GetPixelFormat()) << " and "
                                           << static_cast<int>(b->GetPixelFormat());
    return SameColors(a, b);
}

} // namespace Dravik::Test

// gtest finds this by argument-dependent lookup, so it has to belong to the namespace of Color.
// The unary plus promotes each channel to int; otherwise the stream would print it as a character.
void Dravik::Proc::PrintTo(const Color& color, std::ostream* stream)
{
    *stream << "rgba(" << +color.Red << ", " << +color.Green << ", " << +color.Blue << ", " << +color.Alpha << ')';
}
