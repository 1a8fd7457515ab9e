#pragma once

// The model's own pictures: what the calls that it can compute make of a picture, worked out byte by byte.

#include "support/Editor.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace Dravik::Test::Random {

using namespace Lumetra;
using Proc::FramePtr;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value);

std::uint64_t HashOf(const Proc::ConstFramePtr& frame);

/// The model's own pixels: what a call that it can compute makes of a picture, worked out here byte by byte from the
/// picture that the step was made from, and never by the library.
using Prediction = std::function<FramePtr(const Proc::ConstFramePtr&)>;

/// A picture of `width` by `height` whose pixel (x, y) is `from`'s pixel `source(x, y)`, in `from`'s format.
template <class Source>
FramePtr Remap(const Proc::ConstFramePtr& from, std::uint32_t width, std::uint32_t height, Source source)
{
    const FramePtr to = Proc::DataVideoFF::Create(from->GetPixelFormat(), {width, height});
    const std::size_t bytes = static_cast<std::size_t>(from->GetFormatDescription().BytesPerPixel);
    const Proc::ConstPlane in = from->GetPlane();
    const Proc::Plane out = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto [sx, sy] = source(x, y);
            std::memcpy(out.Row(y) + x * bytes, in.Row(sy) + sx * bytes, bytes);
        }
    return to;
}

/// Each pixel's colour bytes changed by `change(red, green, blue)`; alpha and unused bytes are kept.
template <class Change>
FramePtr Recolour(const Proc::ConstFramePtr& from, Change change)
{
    const FramePtr to = from->Copy(Proc::CopyMode::Deep);
    const PixFmtDescription& format = to->GetFormatDescription();
    const Proc::Plane plane = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < to->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < to->GetWidth(); ++x) {
            std::uint8_t* pixel = plane.Row(y) + x * static_cast<std::size_t>(format.BytesPerPixel);
            change(pixel[format.Red], pixel[format.Green], pixel[format.Blue]);
        }
    return to;
}

FramePtr Negated(const Proc::ConstFramePtr& from);

/// The grey of the green channel alone, which needs no rounding to predict.
FramePtr GreenGrey(const Proc::ConstFramePtr& from);

FramePtr Flipped(const Proc::ConstFramePtr& from, bool leftRight, bool topBottom);

/// Turned clockwise by `turns` quarter turns.
FramePtr Turned(const Proc::ConstFramePtr& from, int turns);

/// What the editor keeps of a crop rectangle that may stick out to the right or the bottom: the part in the picture.
FramePtr Cropped(const Proc::ConstFramePtr& from, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                 std::uint32_t height);

/// The same colours in another format: a format without alpha reads as opaque.
FramePtr Converted(const Proc::ConstFramePtr& from, PixFmt format);

/// The picture with every pixel that is wholly transparent made zero, colour and all: what no one can see of it.
FramePtr WithoutHiddenColours(const Proc::ConstFramePtr& from);

/// How many bytes of two pictures differ by more than `tolerance`; every byte, if they differ in size or format.
std::uint64_t BytesApart(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b, int tolerance);

/// How many bytes two pictures of one size and format differ in, for a report.
std::string Difference(const Proc::ConstFramePtr& expected, const Proc::ConstFramePtr& got);

} // namespace Dravik::Test::Random
