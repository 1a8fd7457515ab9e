#pragma once

#include <Dravik/Core/Path.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Dravik::Lumetra {

/// Given a record's stored name, returns the name to store in its place.
using RecordRenamer = std::function<std::string(const std::string&)>;

/// Whether the session whose ledger it is still belongs to the one who asks; may be called from any thread.
using HoldCheck = std::function<bool()>;

/// One frame store's share of the storage folder, which also holds the host's files and other histories' records. It
/// hands out names that overwrite nothing, and keeps the records that a saved session may name from being deleted.
///
/// The histories of a session share a ledger, which lists the records that the session may have created and not yet
/// deleted, so that a later process can delete those that a crash left behind. A record is listed before it is
/// created and unlisted after it is deleted, so a crash can leave a claim without a file but never a file without a
/// claim. Another session may then take that name; tidying spares it, since that session's ledger lists it.
///
/// The ledger is rewritten, one line for each name that it lists, when it has grown to twice that, so that it stays in
/// proportion to the records that may exist however long a session runs.
///
/// Not locked. `Contains`, `GetPath`, `PathOf` and `Claim` read nothing that changes, so any thread may call them; the
/// writes of every folder's ledger are kept apart by one lock of their own.
class RecordFolder
{
public:
    using Names = std::set<std::string>;

    /// An empty path is no folder at all, not the working directory; an empty ledger is none. Once `held` says no,
    /// the folder has become another's, whose session any record, deletion or line of the ledger would change: from
    /// then on nothing is written or deleted there, and a record cannot be claimed.
    explicit RecordFolder(ioPath path, ioPath ledger = {}, HoldCheck held = {});

    const ioPath& GetPath() const { return m_path; }
    ioPath PathOf(const std::string& name) const { return m_path / name; }
    bool Contains(const std::string& name) const;

    /// The proposed name, with a suffix if a file has it or it was handed out before, or it is no record name. A host's
    /// generator cannot know the names that came with a restored session or somebody else's project. A proposal that
    /// cannot name a record of this folder (see `IsUsableProposal`) is replaced by a `RandomName`.
    std::string Reserve(const std::string& proposal);

    /// A record name of the library's own, for a session whose host gives none.
    static std::string RandomName();

    /// Lists a record that is about to be created. Throws `LumetraError::StorageFailed` when the hold is lost.
    void Claim(const std::string& name) const;

    /// Deletes a record that is no longer needed: now, or once no saved session names it. One that a dump in the
    /// folder names, of whatever session, stays listed instead, for tidying to delete once no dump does.
    void Discard(const std::string& name);

    /// Puts records on the disk for good before an index that names them can get there.
    void Sync(const Names& names) const;

    /// Notes the records of an index that was written or loaded. The index before it may still be the one on disk.
    void NoteIndex(Names names);

    /// The latest index has replaced all earlier ones.
    void ConfirmIndex();

    /// Deletes the listed records that no noted index names, nor any dump in the folder, nor another ledger, and lists
    /// only those that a noted index does. Call it before the folder creates any record, with the session's index
    /// noted if it has one. A listed file that is no record, such as a dump, a ledger, a link or the host's, stays and
    /// is no longer listed.
    void Tidy() const;

    /// Makes the ledger at `other` list what this one lists and `more` too, so that tidying spares them while it
    /// exists. Throws IOException.
    void ListElsewhere(const ioPath& other, const Names& more) const;

    /// Whether a record may have this name, which is not one that the dump or the ledger of any session may have.
    static bool IsRecordName(const std::string& name);

private:
    bool LostHold() const { return m_held && !m_held(); }
    bool IsUsableProposal(const std::string& name) const;
    /// Whatever a ledger or an index names, only what can be a record of this folder's is ever deleted.
    bool MayDelete(const std::string& name) const;
    void Remove(const std::string& name) const;
    void AppendToLedger(char change, const std::string& name) const;
    void Compact() const;
    /// Nothing when it cannot be read.
    static std::optional<Names> ReadLedger(const ioPath& ledger);
    Names OtherSessionsRecords() const;
    /// Those that a dump in the folder names. Called by the owner only.
    Names RecordsOfDumps() const;

    const ioPath m_path;
    const ioPath m_ledger;
    const HoldCheck m_held;
    const std::size_t m_longestName; ///< Of a file in the folder, in bytes.
    Names m_reserved;
    Names m_listed;                    ///< Named by any index that may be on disk.
    Names m_latest;                    ///< Named by the latest index.
    Names m_discarded;                 ///< Listed, and otherwise due for deletion.
    mutable std::uint64_t m_compactAt; ///< The ledger's size from which it is rewritten; under the ledgers' lock.

    struct DumpRecords
    {
        std::string Text;
        Names Records;
    };
    mutable std::map<std::string, DumpRecords> m_dumps; ///< Each dump of the folder as last read, by its file name.
};

} // namespace Dravik::Lumetra
