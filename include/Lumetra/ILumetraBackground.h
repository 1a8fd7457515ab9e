#pragma once

#include <Dravik/Core/Path.h>
#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/Export.h>

namespace Dravik::Lumetra {

/// What follows background removal: choosing a new background and flattening the cut-out onto it.
class LUMETRA_API ILumetraBackground
{
public:
    virtual ~ILumetraBackground() = default;

    /// Draws the visible foreground shape into the picture and hides it, as one undo step. Only the editing object
    /// composes pictures: on a bare history this does nothing.
    virtual void MergeForeground() = 0;

    /// The picture of a background file. It is decoded on first use and then kept, and saved, with the history.
    virtual Proc::FramePtr GetBackgroundVideo(const ioPath& file) = 0;
};

} // namespace Dravik::Lumetra
