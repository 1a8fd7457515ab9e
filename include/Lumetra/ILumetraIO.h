#pragma once

#include <Lumetra/ICoreEventHandler.h>
#include <Lumetra/ISavable.h>
#include <Lumetra/Settings/MetadataSettings.h>
#include <Lumetra/Settings/SettingsSave.h>

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Proc/DataVideo.h>

#include <string>

namespace Dravik::Lumetra {

/// Files. Each is replaced whole or not at all: after a failure or a crash, the old file is still there.
///
/// A project holds the current picture and resolution, the visible shapes, the metadata and the host's settings. The
/// metadata is that of the project's save settings, or the opened file's when they carry none. It leaves out the
/// earlier steps, the selection, and pasted pictures, cut-outs and lassos: merge those first. A session holds
/// everything.
///
/// A picture has 8 bits a channel: a TIFF or PNG file of 16-bit whole numbers a channel opens as 8-bit, and a save
/// writes 8 bits a channel, in the file's own format too. A TIFF file of floating-point samples does not open, and of
/// a TIFF file of several pages the picture is the first.
class LUMETRA_API ILumetraIO : public virtual ISavable
{
public:
    enum class SaveStatus : std::int32_t
    {
        Saved = 0,
        FileError = 2, ///< The file could not be written.
        Failed = 3,    ///< There was no picture, or it could not be encoded.
    };

    virtual const ioPath& GetFilePath() const = 0;
    /// What the opened file was encoded with.
    virtual const Ptr<const Conf::IFormatCodecVideo>& GetFormatCodec() const = 0;
    /// The opened file's metadata. An image save writes it only if its settings carry it; a project holds it unless its
    /// settings carry their own.
    virtual MetadataSettings& GetMetadataSettings() = 0;
    virtual const MetadataSettings& GetMetadataSettings() const = 0;
    /// Those of the last save; at first, the opened file's name and format. Saving a project leaves name and format.
    virtual SettingsSave& GetSettingsSave() = 0;
    virtual const SettingsSave& GetSettingsSave() const = 0;
    /// Whether those settings name a format that can be read but not written.
    virtual bool IsFormatFlagSet() const = 0;

    /// Writes the finished picture, or a project, to the settings' file. A failure is also a "SAVE" error event, and
    /// so is a save that writes nothing because there is no picture: in the fatal state, or when the host's
    /// IFullVideoProvider renders none. It then gives Failed.
    /// Settings that do not wait write no file and give Failed: the bytes arrive as ICoreEventHandler::OnSaved, or the
    /// failure as one "SAVE" error event in its place.
    ///
    /// An image that leaves something out, for want of room in its format (EXIF too long for a JPEG segment, say) or
    /// because it has no room for the opened file's other pages, is still saved: a SAVE_WARNING event for each such
    /// thing comes before the status or the OnSaved (see ICoreEventHandler::SAVE_WARNING). So it does for SaveCopy and
    /// SaveToFile.
    virtual SaveStatus Save(const SettingsSave& settings) = 0;
    /// Saves the picture with its metadata under the first free name of "photo.jpg", "photo_1.jpg" and so on, which
    /// `path` receives; where the save settings name no extension, the format's own is taken. A format that cannot be
    /// written becomes JPEG, or PNG if the picture is not opaque.
    virtual SaveStatus SaveCopy(ioPath& path) = 0;
    /// Encodes `frame`, or the project, in memory. When the settings do not wait, `result` is empty and
    /// ICoreEventHandler::OnSaved follows, or a "SAVE" error event in its place. Throws on failure.
    virtual void SaveToFile(ICoreEventHandler::SavedEvent& result, const Proc::FramePtr& frame,
                            const SettingsSave& settings) = 0;

    /// Saves all that a later ILumetra::Create needs to go on from here, and returns only when it has. Does nothing
    /// without a session. A failure throws Core::IOException whose description gives the system's reason ("No space
    /// left on device", "Permission denied"), carrying `LumetraError::StorageFailed` when the history's frames could
    /// not be written, when a frame that the history still needs has gone, when the folder cannot be made again,
    /// and in the fatal state; that exception is also a LumetraException, whose what() ends with the code. It leaves
    /// the session saved before whole and the object as it was. It makes the folder again if it has gone, and moves
    /// no frame out of memory.
    ///
    /// A dump that cannot be written, on a full disk or in a folder that has become read-only, throws that exception
    /// too, with the system's reason, and the dump saved before stays.
    ///
    /// Within an open transaction the session is saved as the transaction's commit would leave the history: what it has
    /// changed so far is the newest undo step, and the current one. A later rollback does not reach the saved session.
    ///
    /// A folder made again is held again before the dump is written. If another object has taken the session while
    /// the folder was gone, the save throws Core::IOException with `LumetraError::StorageFailed`, saying that the
    /// session is in use by another editing object, and writes nothing; so it does if another object has saved the
    /// session since this one last saved or restored it, and has let it go since. So does a session that cannot be
    /// held because its ledger cannot be opened: a session that is not held is never saved.
    virtual void SaveSession() = 0;
    /// Says that the host has set itself up after a restore, and raises a frame event so that it redraws. Register the
    /// core event handler first: if the last session could not be restored, this reports why, once, as a "RESTORE"
    /// error event (see ILumetra::Initializer::SessionName), and only then removes the dump that it kept aside, unless
    /// a SaveSession has replaced it already.
    virtual void FinishSessionRestore() = 0;
    virtual ioPath GetSessionFolder() const = 0;
    virtual const std::string& GetSessionName() const = 0;

    /// Writes a mask, or with null the selection, as PGM. A failure is a "SAVE_MASK" error event.
    virtual void SaveMask(const ioPath& path, const Proc::FramePtr& mask) = 0;
    /// Any image as a mask. A failure gives null and a "READ_MASK" error event.
    virtual Proc::FramePtr ReadMask(const ioPath& path) = 0;
    /// Makes what ReadMask gives the selection, unless that selects nothing. Throws LumetraError::MaskSizeMismatch.
    virtual void LoadMask(const ioPath& path) = 0;
};

} // namespace Dravik::Lumetra
