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

    /// The picture of a background file. It is decoded on first use and then kept, and saved, with the history. Only
    /// the background in use stays in memory: asking for another moves the one before out to the session folder, so
    /// that it does not outlive the removal of the folder, and the next ILumetraIO::SaveSession then fails as it does
    /// for any frame that the history needs and has gone.
    virtual Proc::FramePtr GetBackgroundVideo(const ioPath& file) = 0;
};

} // namespace Dravik::Lumetra
