#pragma once

#include <Lumetra/ILumetra.h>
#include <Lumetra/ILumetraUndo.h>

#include <Dravik/Core/Files.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace Dravik::Lumetra {

class LumetraUndo;

/// All that is known about one image: what a session saves and restores.
struct Document
{
    ioPath File;
    Ptr<const Conf::IFormatCodecVideo> Codec;
    Ptr<ILumetraUndo> History;
    MetadataSettings Metadata;
    SettingsSave SaveSettings;
    Ptr<SettingsBrush> BrushSettings;
    Ptr<ISettingsPainter> PainterSettings;
    std::shared_ptr<Core::Property> UISettings = std::make_shared<Core::Property>();
};

/// Where a document comes from and where it is kept: the session's identity, its folder and its dump.
class Session
{
public:
    /// Creates the folder, and holds the session's name for as long as it lives: throws OpenExceptionSorvane while
    /// another object holds it, in this process or another, and LumetraException of LumetraError::InvalidInput, before
    /// it writes anything, for a name that is no file name, that the library's own files have, or that is too long for
    /// one of the session's files. The name is held by a lock on the ledger.
    explicit Session(const ILumetra::Initializer& initializer);

    const ioPath& GetFolder() const { return m_folder; }
    const std::string& GetName() const { return m_name; }
    bool IsEnabled() const { return !m_folder.empty() && !m_name.empty(); }
    /// A session that Create could not hold, as in a folder that cannot be written: such an object restores nothing,
    /// and writes nothing in the folder until a session save holds it.
    bool IsUnheld() const { return IsEnabled() && !m_nameLock; }
    ioPath GetDumpPath() const;

    /// Lists the records that the session has created, for a later process to delete those that no dump names.
    ioPath GetLedgerPath() const;

    /// The last session, or a project, if it can be read whole; otherwise the file as a new one. `restoring` is set
    /// when a dump was found that is ours in form, whether or not it could be used. A last session that cannot be
    /// restored is first kept aside, with its records, or this throws and the folder stays as it was.
    Document LoadSession(const ILumetra::Initializer& initializer, bool& restoring);

    /// Why the last session was not restored, once; null if it was, or if there was none.
    std::exception_ptr TakeRestoreFailure() { return std::exchange(m_restoreFailure, nullptr); }

    /// Once the host has been told of the last session kept aside, removes its dump, unless a save has replaced it.
    void LetKeptDumpGo();

    /// The dump's text; empty, with the reason logged and put in `reason`, when it cannot be made. The history's
    /// frames are on disk by then. A null history or null settings are left out.
    std::string WriteSessionDump(const Document& document, std::string* reason = nullptr) const;

    /// An empty history that keeps its frames in the folder. It writes nothing there while the hold is lost.
    Ptr<ILumetraUndo> CreateHistory() const;

    /// Holds the session again if the ledger that held it has gone, as when the folder was removed and made again.
    /// Returns why it cannot, empty when the session is held, or cannot be held by anybody. It cannot when another
    /// object holds the session, or has saved it since this one last wrote or restored the dump, held or not.
    std::string HoldAgain();

    /// Replaces the dump, which is from then on the one that this object knows. Throws Core::IOException.
    void WriteDump(const std::string& text);

private:
    /// The hold as the histories see it, from their own threads, and for as long as they live.
    struct SharedHold
    {
        std::mutex Mutex;
        std::shared_ptr<const Core::FileLock> Lock; ///< Guarded by Mutex.
    };

    /// Null, with the reason in `failure`, when the ledger cannot be opened.
    std::unique_ptr<Core::FileLock> LockName(std::string* failure = nullptr) const;
    void ShareHold() const;
    void RemoveAbandonedTemporaries() const;
    Ptr<LumetraUndo> CreateSessionHistory() const;
    void DeserializeProject(const ioPath& file) const;
    void KeepAside(const std::string& reason);
    void ForgetDeletedAsides() const;
    Document LoadSessionImpl(const Tavrin::ReaderPtr& dump, Document document) const;
    Document OpenImage(const ILumetra::Initializer& initializer) const;

    std::string m_productId;
    std::string m_version;
    std::string m_name;
    ioPath m_folder;
    FileNameGenerator m_nameGenerator;
    /// Null without a session, or where it could not be held; without a hold where the folder has no locks.
    std::shared_ptr<Core::FileLock> m_nameLock;
    std::string m_holdFailure; ///< Why Create could not hold the session.
    const std::shared_ptr<SharedHold> m_sharedHold = std::make_shared<SharedHold>();
    /// What the dump was when this object last wrote or read it; empty when there was none.
    std::string m_knownDump;
    std::exception_ptr m_restoreFailure;
    ioPath m_keptDump; ///< The copy of the dump, which is still there, of the last session, kept aside.
};

/// The picture in an image file, or `initial` in its place, without alpha unless it has some.
Proc::FramePtr DecodeImage(const Proc::FramePtr& initial, const ioPath& path, Ptr<const Conf::IFormatCodecVideo>& codec,
                           const Ptr<Proc::IImageMetadata>& metadata);

/// The frame in one of the formats that the history keeps pictures in.
Proc::FramePtr ToHistoryFormat(Proc::FramePtr frame);

} // namespace Dravik::Lumetra
