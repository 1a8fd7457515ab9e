#pragma once

#include <Dravik/Proc/DataVideo.h>

#include <gtest/gtest.h>

#include <functional>

namespace Dravik::Test {

/// A frame whose pixel (x, y) is `colorAt(x, y)`.
Proc::FramePtr MakeFrame(PixFmt format, std::uint32_t width, std::uint32_t height,
                         const std::function<Proc::Color(std::uint32_t x, std::uint32_t y)>& colorAt);

/// Random colours, with random alpha where the format has it. The same seed gives the same colours in every format.
Proc::FramePtr NoiseFrame(PixFmt format, std::uint32_t width, std::uint32_t height, unsigned seed = 1);

/// A mask that is `value` in the rectangle and 0 elsewhere.
Proc::FramePtr MakeMask(std::uint32_t width, std::uint32_t height, const Proc::CropInfo& rect = {},
                        std::uint8_t value = 255);

/// How many bytes of the frame are `value`.
std::uint64_t CountBytes(const Proc::ConstFramePtr& frame, std::uint8_t value);

/// Whether the mask selects a pixel: a null one selects none.
bool SelectsAny(const Proc::ConstFramePtr& mask);

/// Whether the sizes agree and no channel differs by more than `tolerance`, whatever the formats.
testing::AssertionResult SameColors(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b, int tolerance = 0);

/// Whether format, size and every colour agree.
testing::AssertionResult SameFrame(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b);

} // namespace Dravik::Test

namespace Dravik::Proc {

void PrintTo(const Color& color, std::ostream* stream);

} // namespace Dravik::Proc
