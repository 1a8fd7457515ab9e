#pragma once

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Path.h>
#include <Lumetra/Export.h>

#include <cstdint>

namespace Dravik::Lumetra {

/// What went wrong, for hosts that choose their own message. The numbers never change.
enum class LumetraError : std::int32_t
{
    InvalidInput = 1,      ///< An input is malformed or missing, most often the selection.
    SelectionTooLarge = 2, ///< Too much of the picture is selected to fill it in from the rest.
    MaskSizeMismatch = 3,  ///< A mask image is not of the picture's size.
    StorageFailed = 4,     ///< The temporary storage cannot be created, written or read.
    InpaintFailed = 6,
    NegativeCropSize = 7,
    CropOutsideFrame = 8,
    OutOfMemory = 9,
    OpenFailed = 10,
    IoFailed = 11,
    WriteIncomplete = 12, ///< Fewer bytes reached the saved file than were written.
    SaveFailed = 13,
    CopyFailed = 14,
    FrameTooSmall = 18, ///< The picture is too small for the effect.
    Busy = 19,          ///< An effect is running, and the request was dropped.
};

/// How a host should present a failure. An exception without a level is an ordinary error.
enum class MessageLevelID : std::int32_t
{
    Notice = 0, ///< Nothing is broken: the request cannot be met as it stands.
};

using TagLumetraErrorCode = boost::error_info<struct LumetraErrorCodeTag, LumetraError>;
using TagLevelID = boost::error_info<struct LevelIdTag, MessageLevelID>;

/// Base of the library's exceptions. All they carry is in tags, to be read with boost::get_error_info;
/// any tag, the error code included, may be absent. what() is the first line of the description followed by the
/// code, as in "Selection required (LumetraError 1)".
class LUMETRA_API LumetraException : public virtual Exception
{
public:
    LumetraException() = default;
    explicit LumetraException(LumetraError code);

protected:
    std::string Summary() const override;
};

class LUMETRA_API IOExceptionSorvane : public virtual LumetraException
{
public:
    explicit IOExceptionSorvane(LumetraError code = LumetraError::IoFailed);
};

class LUMETRA_API DownloadExceptionSorvane : public virtual LumetraException
{
public:
    explicit DownloadExceptionSorvane(LumetraError code);
};

/// Carries LumetraError::OpenFailed.
class LUMETRA_API OpenExceptionSorvane : public virtual LumetraException
{
public:
    OpenExceptionSorvane();
};

/// Carries LumetraError::SaveFailed, and the path as TagFilename.
class LUMETRA_API SaveFileExceptionSorvane : public virtual LumetraException
{
public:
    explicit SaveFileExceptionSorvane(const ioPath& path);
};

/// Carries LumetraError::CopyFailed, and the path as TagFilename.
class LUMETRA_API CopyFileExceptionSorvane : public virtual LumetraException
{
public:
    explicit CopyFileExceptionSorvane(const ioPath& path);
};

/// A shape was asked for as a kind that it is not.
class LUMETRA_API LumetraShapeInfoBadCast : public virtual LumetraException
{};

} // namespace Dravik::Lumetra
