#pragma once

#include <Dravik/Conf/FrameInfo.h>
#include <Lumetra/Export.h>
#include <Lumetra/Indices.h>

#include <cstdint>

namespace Dravik::Lumetra {

class LUMETRA_API ILumetraVideoInfoProvider
{
public:
    virtual ~ILumetraVideoInfoProvider() = default;

    /// Size and pixel aspect of a step's picture (`kNoIndex`: the current step's). Never loads the picture.
    virtual Conf::FrameInfo GetVideoInfo(std::uint32_t index) const = 0;
};

} // namespace Dravik::Lumetra
