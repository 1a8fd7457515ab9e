/*
 * Computes expected pictures pixel by pixel, and reduces pictures to hashes or difference counts
 * so that they can be compared. The geometric functions only say which source pixel each result
 * pixel comes from and leave the copying to Remap, while the colour functions hand Recolour a
 * change to make in place on a deep copy. The functions share no state, and those that return a
 * picture build a new frame and leave their input as it was. HashOf alone accepts a null frame;
 * the others dereference what they are given.
 */
#include "random_host/Pictures.h"

#include <sstream>

namespace Dravik::Test::Random {

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value)
{
    // Shifted copies of the old hash go into the sum, so the order of the values counts: a 2x3 and
    // a 3x2 picture start from different hashes. Unsigned overflow simply wraps.
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

std::uint64_t HashOf(const Proc::ConstFramePtr& frame)
{
    if (!frame)
        return 0;
    // Size and format go in first, so that equal bytes laid out as another shape or format do not
    // pass for the same picture.
    std::uint64_t hash =
        Mix(Mix(frame->GetWidth(), frame->GetHeight()), static_cast<std::uint64_t>(frame->GetPixelFormat()));
    const Proc::ConstPlane plane = frame->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        std::uint64_t fnv = 1469598103934665603ULL;
        // The plane's width counts bytes, not pixels, so this covers every channel, alpha
        // included.
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            fnv = (fnv ^ row[x]) * 1099511628211ULL;
        hash = Mix(hash, fnv);
    }
    // Setting the lowest bit keeps a real picture's hash from being 0, which stands for no frame.
    return hash | 1;
}

FramePtr Negated(const Proc::ConstFramePtr& from)
{
    return Recolour(from, [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
        r = static_cast<std::uint8_t>(255 - r);
        g = static_cast<std::uint8_t>(255 - g);
        b = static_cast<std::uint8_t>(255 - b);
    });
}

FramePtr GreenGrey(const Proc::ConstFramePtr& from)
{
    return Recolour(from, [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) { r = b = g; });
}

FramePtr Flipped(const Proc::ConstFramePtr& from, bool leftRight, bool topBottom)
{
    const std::uint32_t w = from->GetWidth(), h = from->GetHeight();
    return Remap(from, w, h, [&](std::uint32_t x, std::uint32_t y) {
        // The -1 keeps the mirrored index in range: with w = 5, column 0 reads column 4 and column
        // 4 reads column 0.
        return std::pair{leftRight ? w - 1 - x : x, topBottom ? h - 1 - y : y};
    });
}

FramePtr Turned(const Proc::ConstFramePtr& from, int turns)
{
    const std::uint32_t w = from->GetWidth(), h = from->GetHeight();
    switch (turns % 4) {
    case 1:
        // Width and height swap. For a 3x2 source the result is 2x3, and its pixel (0, 0) reads
        // source (0, 1): the bottom left corner moves to the top left, which is clockwise.
        return Remap(from, h, w, [&](std::uint32_t x, std::uint32_t y) { return std::pair{y, h - 1 - x}; });
    case 2:
        return Flipped(from, true, true);
    case 3:
        // The opposite quarter turn: for a 3x2 source, result pixel (0, 0) reads source (2, 0),
        // the top right corner.
        return Remap(from, h, w, [&](std::uint32_t x, std::uint32_t y) { return std::pair{w - 1 - y, x}; });
    default:
        return from->Copy(Proc::CopyMode::Deep);
    }
}

FramePtr Cropped(const Proc::ConstFramePtr& from, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                 std::uint32_t height)
{
    // With a picture 97 wide, left 90 and width 20, right is min(110, 97) = 97 and the result is 7
    // wide. The corner itself must lie inside the picture, since the subtractions below are
    // unsigned.
    const std::uint32_t right = std::min(left + width, from->GetWidth());
    const std::uint32_t bottom = std::min(top + height, from->GetHeight());
    return Remap(from, right - left, bottom - top, [&](std::uint32_t x, std::uint32_t y) {
        return std::pair{left + x, top + y};
    });
}

FramePtr Converted(const Proc::ConstFramePtr& from, PixFmt format)
{
    const FramePtr to = Proc::DataVideoFF::Create(format, from->GetFrameInfo());
    const PixFmtDescription &in = from->GetFormatDescription(), &out = to->GetFormatDescription();
    const Proc::ConstPlane source = from->GetPlane();
    const Proc::Plane target = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < from->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < from->GetWidth(); ++x) {
            const std::uint8_t* a = source.Row(y) + x * static_cast<std::size_t>(in.BytesPerPixel);
            std::uint8_t* b = target.Row(y) + x * static_cast<std::size_t>(out.BytesPerPixel);
            // Channels are copied by their offsets in each format, so a change of byte order needs
            // no case of its own. Colours are not blended when the target has no alpha, so a
            // translucent pixel keeps its full colour.
            b[out.Red] = a[in.Red];
            b[out.Green] = a[in.Green];
            b[out.Blue] = a[in.Blue];
            // A negative offset marks a format without alpha.
            if (out.Alpha >= 0)
                b[out.Alpha] = in.HasAlpha() ? a[in.Alpha] : 255;
        }
    return to;
}

FramePtr WithoutHiddenColours(const Proc::ConstFramePtr& from)
{
    const FramePtr to = from->Copy(Proc::CopyMode::Deep);
    const PixFmtDescription& format = to->GetFormatDescription();
    if (!format.HasAlpha())
        return to;
    const auto bytes = static_cast<std::size_t>(format.BytesPerPixel);
    const Proc::Plane plane = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < to->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < to->GetWidth(); ++x)
            if (std::uint8_t* pixel = plane.Row(y) + x * bytes; pixel[format.Alpha] == 0)
                std::memset(pixel, 0, bytes);
    return to;
}

std::uint64_t BytesApart(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b, int tolerance)
{
    // The loops below index both planes by the bounds of the first, so they need equal sizes and
    // formats. The largest value cannot be mistaken for a small difference, and a check for 0
    // fails on it.
    if (!(a->GetFrameInfo() == b->GetFrameInfo()) || a->GetPixelFormat() != b->GetPixelFormat())
        return UINT64_MAX;
    const Proc::ConstPlane x = a->GetPlane(), y = b->GetPlane();
    std::uint64_t apart = 0;
    for (std::uint32_t row = 0; row < x.Height; ++row)
        for (std::uint32_t i = 0; i < x.Width; ++i)
            apart += std::abs(int(x.Row(row)[i]) - int(y.Row(row)[i])) > tolerance;
    return apart;
}

std::string Difference(const Proc::ConstFramePtr& expected, const Proc::ConstFramePtr& got)
{
    std::ostringstream out;
    out << "expected " << expected->GetWidth() << "x" << expected->GetHeight() << " in format "
        << static_cast<int>(expected->GetPixelFormat()) << ", got " << got->GetWidth() << "x" << got->GetHeight()
        << " in format " << static_cast<int>(got->GetPixelFormat());
    // Bytes are only comparable in pictures of one layout; otherwise the report ends with the two
    // sizes and formats, which already show the mismatch.
    if (expected->GetFrameInfo() == got->GetFrameInfo() && expected->GetPixelFormat() == got->GetPixelFormat()) {
        const Proc::ConstPlane a = expected->GetPlane(), b = got->GetPlane();
        std::uint64_t differ = 0;
        for (std::uint32_t y = 0; y < a.Height; ++y)
            for (std::uint32_t x = 0; x < a.Width; ++x)
                differ += a.Row(y)[x] != b.Row(y)[x];
        out << "; " << differ << " bytes differ";
    }
    return out.str();
}

} // namespace Dravik::Test::Random
