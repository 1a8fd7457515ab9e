#pragma once

#include <Dravik/Conf/FrameInfo.h>
#include <Dravik/Core/Path.h>

namespace Dravik::Lumetra::CoreUtil {

/// Whether the file holds one whole record of a frame of this size and nothing more, judged by its header and its
/// length without reading the pixels. False for a file that cannot be opened.
bool IsWholeRawFrame(const ioPath& path, const Conf::FrameInfo& expected);

/// Whether the file holds a record of a frame, or the start of one that a write cut short: an empty file does, and
/// so does one whose bytes, as far as they go, are those of a record. False for a file that cannot be opened.
bool BeginsAsRawFrame(const ioPath& path);

} // namespace Dravik::Lumetra::CoreUtil
