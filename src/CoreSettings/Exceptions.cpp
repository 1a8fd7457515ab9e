#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra {

// The codes are attached in the bodies, not passed to the base's constructor: a virtual base is built by the
// most derived class, so a host's subclass would otherwise lose its code.

LumetraException::LumetraException(LumetraError code)
{
    *this << TagLumetraErrorCode(code);
}

IOExceptionSorvane::IOExceptionSorvane(LumetraError code)
{
    *this << TagLumetraErrorCode(code);
}

DownloadExceptionSorvane::DownloadExceptionSorvane(LumetraError code)
{
    *this << TagLumetraErrorCode(code);
}

OpenExceptionSorvane::OpenExceptionSorvane()
{
    *this << TagLumetraErrorCode(LumetraError::OpenFailed);
}

SaveFileExceptionSorvane::SaveFileExceptionSorvane(const ioPath& path)
{
    *this << TagLumetraErrorCode(LumetraError::SaveFailed) << TagFilename(path.utf8string());
}

CopyFileExceptionSorvane::CopyFileExceptionSorvane(const ioPath& path)
{
    *this << TagLumetraErrorCode(LumetraError::CopyFailed) << TagFilename(path.utf8string());
}

} // namespace Dravik::Lumetra
