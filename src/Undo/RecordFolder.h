#pragma once

#include <Dravik/Core/Path.h>

#include <functional>
#include <set>
#include <string>

namespace Dravik::Lumetra {

/// Given a record's stored name, returns the name to store in its place.
using RecordRenamer = std::function<std::string(const std::string&)>;

/// One frame store's share of the storage folder, which also holds the host's files and other histories' records. It
/// hands out names that overwrite nothing, and keeps the records that a saved session may name from being deleted.
///
/// Not locked. `Contains`, `GetPath` and `PathOf` read nothing that changes, so any thread may call them.
class RecordFolder
{
public:
    using Names = std::set<std::string>;

    /// An empty path is no folder at all, not the working directory.
    explicit RecordFolder(ioPath path) : m_path(std::move(path)) {}

    const ioPath& GetPath() const { return m_path; }
    ioPath PathOf(const std::string& name) const { return m_path / name; }
    bool Contains(const std::string& name) const;

    /// The proposed name, with a suffix if a file has it or it was handed out before. A host's generator cannot know
    /// the names that came with a restored session or somebody else's project.
    std::string Reserve(const std::string& proposal);

    /// Deletes a record that is no longer needed: now, or once no saved session names it.
    void Discard(const std::string& name);

    /// Puts records on the disk for good before an index that names them can get there.
    void Sync(const Names& names) const;

    /// Notes the records of an index that was written or loaded. The index before it may still be the one on disk.
    void NoteIndex(Names names);

    /// The latest index has replaced all earlier ones.
    void ConfirmIndex();

private:
    void Remove(const std::string& name) const;

    const ioPath m_path;
    Names m_reserved;
    Names m_listed;    ///< Named by any index that may be on disk.
    Names m_latest;    ///< Named by the latest index.
    Names m_discarded; ///< Listed, and otherwise due for deletion.
};

} // namespace Dravik::Lumetra
