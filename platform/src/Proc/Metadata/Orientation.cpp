/*
 * Turns the EXIF orientation value into three flags, copies a frame's pixels into upright order by
 * them, and resets the value in the metadata. Orientation::Of reads the value, MakeUpright makes a
 * starting pixel and two steps of the flags, and CopyRows follows these band by band. MarkUpright
 * changes metadata alone, so the orientation has to be read before it: tags taken from that
 * metadata afterwards say upright.
 */
#include "Proc/Metadata/Orientation.h"

#include "Proc/Metadata/Xmp.h"

#include <Dravik/Core/Parallel.h>

#include <array>
#include <cstring>

namespace Dravik::Proc::Metadata {
namespace {

constexpr char kUpright[] = "1";

/// The stored pixel of an upright (x, y) is at Origin + x * Right + y * Down.
struct Walk
{
    const std::uint8_t* Origin;
    // Both steps count bytes, and are negative when the stored picture is read from the right or
    // the bottom.
    std::ptrdiff_t Right;
    std::ptrdiff_t Down;
};

/// Goes in narrow columns, so that the stored rows which a turn cuts across stay in the cache.
template <std::size_t PixelSize>
void CopyRows(const Walk walk, const Plane upright, std::ptrdiff_t begin, std::ptrdiff_t end)
{
    constexpr std::ptrdiff_t kColumnWidth = 64;
    const std::ptrdiff_t width = upright.Width / PixelSize;
    // A width of 150 goes in columns 0 to 63, 64 to 127 and 128 to 149. In a transposed walk each
    // step in x changes the stored row, so one column reads from at most 64 of them.
    for (std::ptrdiff_t left = 0; left < width; left += kColumnWidth) {
        for (std::ptrdiff_t y = begin; y < end; ++y)
            for (std::ptrdiff_t x = left; x < std::min(width, left + kColumnWidth); ++x)
                std::memcpy(upright.Row(y) + x * PixelSize, walk.Origin + (x * walk.Right + y * walk.Down), PixelSize);
    }
}

std::string GetText(const IImageMetadata& metadata, const char* kind, const char* tag = "")
{
    const auto text = metadata.GetValue(kind, IImageMetadata::BLOCK_IMAGE, tag).FindChild(IImageMetadata::TEXT_VALUE);
    return text ? text->GetString() : std::string();
}

} // namespace

Orientation Orientation::Of(const Exif& tags)
{
    constexpr std::array<Orientation, 8> kByValue{{
        {false, false, false}, // 1: upright
        {false, true, false},  // 2: mirrored
        {false, true, true},   // 3: upside down
        {false, false, true},  // 4: flipped
        {true, false, false},  // 5: mirrored in the main diagonal
        {true, false, true},   // 6: to be turned clockwise
        {true, true, true},    // 7: mirrored in the other diagonal
        {true, true, false},   // 8: to be turned counterclockwise
    }};
    // A missing tag counts as 0, which is out of range and gives the default, upright. A value of
    // 6 takes entry 5.
    const double value = tags.GetNumber(Tags::kOrientation).value_or(0);
    return value >= 1 && value <= kByValue.size() ? kByValue.at(static_cast<std::size_t>(value) - 1) : Orientation();
}

FramePtr MakeUpright(const FramePtr& frame, const Orientation& orientation)
{
    if (orientation == Orientation())
        return frame;

    Conf::FrameInfo info = frame->GetFrameInfo();
    const ConstPlane stored = frame->GetPlane();
    const std::ptrdiff_t pixelSize = frame->GetFormatDescription().BytesPerPixel;
    const auto stride = static_cast<std::ptrdiff_t>(stored.Stride);
    // Width counts bytes here, so the last pixel of a row starts at Width - pixelSize. For value 6
    // the walk starts at the stored bottom left; after the swap below, x climbs the stored rows
    // and y goes right along them.
    Walk walk{stored.GetOffsetPtr(orientation.FromRight ? stored.Width - pixelSize : 0,
                                  orientation.FromBottom ? stored.Height - 1 : 0),
              orientation.FromRight ? -pixelSize : pixelSize, orientation.FromBottom ? -stride : stride};
    if (orientation.Transposed) {
        std::swap(walk.Right, walk.Down);
        info = {info.Height, info.Width, info.AspectY, info.AspectX};
    }

    FramePtr upright = DataVideoFF::Create(frame->GetPixelFormat(), info);
    const Plane plane = upright->GetWritablePlane();
    // Frames must have 1, 3 or 4 bytes per pixel.
    const auto copy = pixelSize == 1 ? CopyRows<1> : pixelSize == 3 ? CopyRows<3> : CopyRows<4>;
    Core::ForEachBand(info.Height, info.Width,
                      [&](std::uint32_t begin, std::uint32_t end) { copy(walk, plane, begin, end); });
    return upright;
}

void MarkUpright(IImageMetadata& metadata)
{
    using Names = IImageMetadata;
    // Without an orientation in the EXIF, the XMP stays as it is too.
    if (GetText(metadata, Names::EXIF, Names::TAG_ORIENTATION).empty())
        return;
    metadata.SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_ORIENTATION, kUpright);

    std::string xmp = GetText(metadata, Names::XMP);
    ReplaceXmpNumber(xmp, "tiff:Orientation", kUpright);
    metadata.SetValue(Names::XMP, {}, {}, xmp);
}

} // namespace Dravik::Proc::Metadata
