#pragma once

#include <Dravik/Core/Path.h>

#include <cstdint>
#include <utility>

namespace Dravik::Proc::OpenCV {

/// The horizontal and vertical density in a JPEG file's JFIF header, in whole dots per inch. Numbers that the header
/// gives without a unit are returned as they are. (0, 0) when the file states none or cannot be read.
DRAVIK_API std::pair<std::int32_t, std::int32_t> GetJpegDensity(const ioPath& path);

} // namespace Dravik::Proc::OpenCV
