#include <Lumetra/Exceptions.h>

#include <string>

namespace Dravik::Lumetra {

// The codes are attached in the bodies, not passed to the base's constructor: a virtual base is built by the
// most derived class, so a host's subclass would otherwise lose its code.

LumetraException::LumetraException(LumetraError code)
{
    *this << TagLumetraErrorCode(code);
}

std::string LumetraException::Summary() const
{
    const LumetraError* code = boost::get_error_info<TagLumetraErrorCode>(*this);
    if (!code)
        return Exception::Summary();
    const std::string number = "LumetraError " + std::to_string(static_cast<std::int32_t>(*code));
    const std::string headline = DescriptionHeadline();
    return headline.empty() ? number : headline + " (" + number + ")";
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
