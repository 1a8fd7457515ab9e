#pragma once

#include <Lumetra/ICoreEventHandler.h>
#include <Lumetra/IDrawerEventHandler.h>
#include <Lumetra/ILumetraDrawer.h>
#include <Lumetra/ILumetraIO.h>
#include <Lumetra/ILumetraTracker.h>
#include <Lumetra/IStatisticsEventHandler.h>

#include <Dravik/Core/Progress.h>
#include <Dravik/Proc/Settings/Frame.h>

#include <functional>
#include <string>

namespace Dravik::Lumetra {

/// Handlers are not owned: unregister one before destroying it. Null, and a second registration, are ignored.
class LUMETRA_API ILumetraEventHandlerRegistrator
{
public:
    virtual void RegisterCoreEventHandler(ICoreEventHandler* handler) = 0;
    virtual void UnregisterCoreEventHandler(ICoreEventHandler* handler) = 0;
    virtual void RegisterDrawerEventHandler(IDrawerEventHandler* handler) = 0;
    virtual void UnregisterDrawerEventHandler(IDrawerEventHandler* handler) = 0;

    virtual ~ILumetraEventHandlerRegistrator() = default;
};

/// One image that is being edited. Call it from one thread at a time; different objects are independent.
///
/// Handlers run one at a time, often on the library's own threads, with the object's lock held. A handler may call any
/// getter, and may start an effect, which then is not waited for. It must not wait for another thread that uses the
/// object, nor start or end a stroke. What a handler throws on one of the library's threads is logged and dropped.
///
/// Calls that change the history first wait for a running effect to end, unless they come from a handler. The
/// exception is ILumetraDrawer::ApplyEffect: one effect list runs at a time, and a request made while one is running,
/// whether it asks to wait or not, is dropped. It changes nothing, and is answered with one OnThrow whose error is a
/// LumetraException of LumetraError::Busy, on the calling thread.
///
/// Frames that cannot be swapped out to the session folder stay in memory; the host hears of it once, as a "SWAP" error
/// event with `LumetraError::StorageFailed`. Frames leave memory only when the history holds 250 MiB of them, or, for
/// a background that is no longer in use, when another is asked for (see ILumetraBackground::GetBackgroundVideo). The
/// current picture never does, so it outlives the removal of the session folder, by a cleaner of temporary files or
/// by the user; the next SaveSession makes the folder again.
///
/// Under a file-size limit (RLIMIT_FSIZE) every write of the library that would pass it fails with "File too large",
/// on the host's threads and on the library's alike, and ends no process, whatever the host has done with SIGXFSZ:
/// each write blocks that signal on its own thread while it lasts, and takes the one that it raised. No signal handler
/// and nothing else of the process is changed.
///
/// The object enters a fatal state, for good, only when a request for the current picture fails: its frame, its mask,
/// the painter's working picture or the selection blended over it cannot be produced (the "FATAL_ERROR" event tells
/// why). From then on it gives no current picture, answers Save with Failed and a "SAVE" error event and SaveSession
/// with a Core::IOException, answers CanUndo and CanRedo with false, and Undo, Redo and Reset with a "FATAL_ERROR"
/// event. The getters of settings, steps, shapes and files, and Release, still
/// work. A step whose picture, or a selection step whose mask, cannot be read is no fatal state: Undo or Redo to it
/// fails with an "UNDO" or "REDO" error event and the object stays where it was, and CanUndo or CanRedo answers false
/// for it once the damage is known.
///
/// The last Release stops a running effect, drops a stroke in progress and joins the threads. It saves nothing.
class LUMETRA_API ILumetra : public ILumetraEventHandlerRegistrator, public virtual ILumetraDrawer
{
public:
    enum class SaveState : std::int32_t
    {
        Default = 0,
        Saved = 1,
        Unsaved = 2, ///< The picture exists in no file yet: it came from the clipboard, say.
    };

    struct Initializer
    {
        /// Sessions and projects open only under the identifier that saved them.
        std::string ProductID;
        std::string VersionNumber;
        /// With a SessionFolder, names the session. If that session has been saved it is restored, whatever image
        /// File names: give each document a name of its own, or delete `SessionFolder/SessionName.json` first.
        ///
        /// An object holds its session, by a lock on `SessionName.records`, from Create until its last Release, or
        /// until its process dies. While it does, Create refuses every other object on the same folder and name, in
        /// this process or another, with an OpenExceptionSorvane that says the session is in use, and touches nothing
        /// of the folder. A second window on a document needs a session name of its own.
        ///
        /// The hold is its process's alone: a child of the process, whether or not it execs, and however it was made
        /// (fork, the async-signal-safe _Fork of a crash handler, the fork system call, or the clone system call
        /// without CLONE_FILES), holds nothing, so the session is free after the last Release or the death of the
        /// process, however long the child lives. A child that clone makes with CLONE_FILES shares the process's table
        /// of descriptors, as a thread does, and with it the hold: the session stays held until that child has ended
        /// too. The hold is a record lock of the system's, which the system lets go as soon as the process closes any
        /// descriptor of `SessionName.records`: the host must not open that file itself, nor copy the folder from its
        /// own process.
        ///
        /// A session that cannot be held, because `SessionName.records` cannot be opened for writing (the folder is
        /// read-only, or one that the user cannot write, or that name is a directory's), is not restored, so that no
        /// two objects ever both take it on. Create then opens File as a new session, and
        /// ILumetraIO::FinishSessionRestore tells the host, once, by an OnThrow named "RESTORE" whose error is an
        /// OpenExceptionSorvane that says why and, as its TagFilename, names `SessionName.records`; a project is
        /// refused with a Tavrin::ImageLoaderException. Such an object edits in memory and writes and deletes nothing
        /// in the folder: frames that would be swapped out stay in memory, with one "SWAP" error event. Its SaveSession
        /// holds the session first, and throws, leaving the folder as it is, while it cannot, while another object
        /// holds it, and while the folder has a dump that this object did not save. While another object
        /// holds the session, Create refuses a user who can only read the ledger as it refuses every other.
        ///
        /// When the folder has been removed, the object writes nothing in it until it holds the session again: frames
        /// that would be swapped out stay in memory, with one "SWAP" error event, and nothing is deleted there. The
        /// next ILumetraIO::SaveSession makes the folder again and holds the session again before it writes; should
        /// another object have taken the session meanwhile, or have saved it since this object last saved or restored
        /// it, even if it has let it go since, that save throws and leaves the other's session as it was.
        ///
        /// The name is a file name in the folder: one that is "." or "..", or holds a slash, a backslash, a drive colon
        /// or NUL, is refused by Create with a LumetraException of LumetraError::InvalidInput that says so, and nothing
        /// is written. So is a name that the library gives files of its own, which would take another session's or
        /// lose its own to another's start: one that ends in ".unrestorable", or in ".unrestorable-" and digits, and
        /// one that begins with ".saving-". And so is a name too long for every file of the session to fit in the
        /// folder, the longest being `SessionName.unrestorable-99.records`: on a folder that takes names of 255 bytes,
        /// a session name may have 231. Such a session could not be held, saved or kept aside.
        ///
        /// A saved session that cannot be restored (its dump cannot be read or is another product's, or the record of
        /// its current picture or selection cannot be read) is kept aside, never saved over: its dump becomes
        /// `SessionName.unrestorable.json`, and `SessionName.unrestorable.records` lists its records, which are never
        /// deleted while that file exists. A further one gets `SessionName.unrestorable-2` and so on. They stay until
        /// the host deletes the dump; the next start of the session then deletes the records and the ledger. Create
        /// then opens File as a new session, and ILumetraIO::FinishSessionRestore tells the host, once, by an OnThrow
        /// named "RESTORE" whose error is an OpenExceptionSorvane that gives the reason and, as its TagFilename, the
        /// dump kept aside. `SessionName.json` stays until then, so that a process that dies before it has told the
        /// host leaves the next start to tell of the same copy: every copy kept aside is one that an event named. If
        /// the session cannot be kept aside either, Create throws an IOExceptionSorvane of LumetraError::StorageFailed
        /// that says both reasons, and the folder keeps the session as it was.
        ///
        /// A record of an earlier step or selection step that has gone or is damaged costs only the moves to that
        /// step: the session is restored at its current step, CanUndo or CanRedo is false for such a move, and Undo
        /// or Redo to it gives an "UNDO" or "REDO" error event and stays. Damaged is what the library can tell: a
        /// record that cannot be read, whose header names no pixel format or a frame of another size than the dump
        /// lists, or whose length is not that of its frame, as when it was cut short or has grown. Records have no
        /// checksum: changed pixels, or in a record's place that of another frame of the same size and format (of this
        /// session or another), are restored as the picture that they hold, and nothing tells of it. Every reason that
        /// a restore or a failed record gives names the record and says why, in the system's words where there are any
        /// ("No such file or directory").
        std::string SessionName;
        /// An image, or a project. A project needs a session, which it replaces, and leaves that session saved in the
        /// folder (its dump, its ledger and a record of each picture) after the last Release; see SessionFolder.
        ///
        /// A photo opens upright: the picture is turned and mirrored as its EXIF orientation says, and its metadata
        /// then says Orientation 1 (in the EXIF, and in the XMP where that has one), so that a copy is not turned
        /// twice.
        ioPath File;
        /// Created if need be. Holds the session and the frames that do not fit in memory; without it they all stay in
        /// memory. A session is `SessionName.json`, `SessionName.records` and the frame records that they list; the
        /// library deletes the records that no saved session needs, and leaves the rest for the host to delete. A
        /// relative folder is taken from the working folder at Create, and the object keeps it whole (as
        /// ILumetraIO::GetSessionFolder gives it), so that a later change of the working folder moves nothing. A
        /// record that any dump in the folder names stays, so a copy that the host makes of a dump keeps its records. A
        /// host that opens many documents in one folder and keeps no sessions, as a batch host does, deletes
        /// `SessionName.json` after the last Release: the next start of that session name then deletes its ledger and
        /// records. Or it gives the batch a folder of its own and removes it at the end.
        ///
        /// It deletes nothing else, whatever a ledger or a dump names: a file whose name ends in `.json` or
        /// `.records` stays, and so does one that holds anything but a frame record or the start of one. An empty
        /// file is the start of one, as a write that a crash cut short leaves it.
        ioPath SessionFolder;
        /// Gives a new name for a file in that folder at each call, on any thread. Empty for random names. A name
        /// that a file already has, or that ends in `.json` or `.records`, gets a suffix. A name that is no file name
        /// in the folder ("." or "..", or one with a separator, a drive colon, NUL or a line break), one that begins
        /// with ".saving-" as the temporary files of saves do, and one too long for the folder, or for a suffix that it
        /// needs, is replaced by a random name, so that every record lies in the folder and every save can go through.
        std::function<std::string()> NameGenerator;
        /// Not owned; may be null.
        IStatisticsEventHandler* StatisticsHandler = nullptr;
        /// When positive, the side is resized to this on opening.
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        /// When not null, taken in place of the file's pixels. Do not write to it afterwards. The metadata, and with
        /// them the resolution, are still those of `File`; where no file states one, neither does the picture: its
        /// step has the 96 dpi that a file which states none opens at, and no copy states a resolution.
        Proc::FramePtr InitialFrame;
        SaveState InitialSaveState = SaveState::Default;
    };

    /// Restores the session or, if there is none that can be read, opens the file. After a restore, or an attempt at
    /// one, call ILumetraIO::FinishSessionRestore. Throws Tavrin::ImageLoaderException for a file that cannot be
    /// opened, and OpenExceptionSorvane for a session that another object holds (see Initializer::SessionName).
    /// Throws LumetraException of LumetraError::InvalidInput for a session name that is no file name.
    static Ptr<ILumetra> Create(const Initializer& initializer);

    /// The settings of a step that follows `current`: the request's effects, and its resolution and background where
    /// it has them.
    static SettingsCore PrepareFrameInfo(const SettingsCore& current, const SettingsCore& request);
    static SettingsCore PrepareFrameInfo(const SettingsCore& current, const EffectsSettings& effects);

    /// The pixel format in which frames are handed out. It starts as PixFmt::Argb.
    virtual void SetColorspaceSettings(const Proc::SettingsColorspaceConverter& settings) = 0;
    /// Hears the progress of effects, and stops one by telling its observers. Null for none.
    virtual void SetProgressController(const Ptr<Core::IProgressController>& controller) = 0;
    /// A tree for the host's own settings, which is saved and restored with the session.
    virtual Tavrin::WriterPtr GetUISettings() = 0;

    virtual ILumetraEventHandlerRegistrator& GetEventHandlerRegistrator() = 0;
    virtual ILumetraIO& GetIO() = 0;
    virtual const ILumetraIO& GetIO() const = 0;
    virtual ILumetraTracker& GetTracker() = 0;

    /// Raises ChangeCode::MeasureText for every text shape that has no measured size.
    virtual void RefreshShapeItems() = 0;
};

} // namespace Dravik::Lumetra
