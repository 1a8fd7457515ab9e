#pragma once

#include <Dravik/Core/Streams.h>
#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/Export.h>

/// The record in which the history keeps a frame outside memory: the pixel format (4 bytes), the `Conf::FrameInfo`
/// (16 bytes), both in host byte order, and then the rows without padding.
namespace Dravik::Lumetra::CoreUtil {

/// Writes a record at the output's position and leaves the output open. A short write throws
/// `LumetraError::StorageFailed`.
LUMETRA_API void SaveRawFrame(const Proc::ConstFramePtr& frame, const Ptr<Core::IDataOutput>& output);

/// Reads a record from the input's position. One that is cut off or describes no possible frame throws
/// `LumetraError::StorageFailed` and leaves `frame` as it was.
LUMETRA_API void LoadRawFrame(Proc::FramePtr& frame, const Ptr<Core::IDataInput>& input);

} // namespace Dravik::Lumetra::CoreUtil
