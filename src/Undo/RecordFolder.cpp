#include "Undo/RecordFolder.h"

#include "CoreUtil/RawFrameCheck.h"
#include "CoreUtil/SessionKeys.h"
#include "CoreUtil/StorageError.h"
#include "Undo/LumetraUndo.h"

#include <Dravik/Core/Files.h>

#include <glog/logging.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <utility>

namespace Dravik::Lumetra {
namespace {

// A line of the ledger is one of these, then a name.
constexpr char kListed = '+';
constexpr char kUnlisted = '-';

/// Below this a ledger is never rewritten: a few lines are not worth a synced write.
constexpr std::uint64_t kSmallLedger = 1024;

/// Serialises the writes of all ledgers, which the histories of one session share and write from several threads: a
/// rewrite must not drop a line that is appended meanwhile.
std::mutex& LedgerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string LedgerText(const RecordFolder::Names& names)
{
    std::string text;
    for (const std::string& name : names)
        text.append(1, kListed).append(name).append(1, '\n');
    return text;
}

/// A ledger that has been rewritten to `size` bytes is rewritten again when it has doubled.
std::uint64_t CompactionSize(std::uint64_t size)
{
    return std::max(kSmallLedger, 2 * size);
}

} // namespace

RecordFolder::RecordFolder(ioPath path, ioPath ledger, HoldCheck held)
    : m_path(std::move(path)),
      m_ledger(std::move(ledger)),
      m_held(std::move(held)),
      m_longestName(m_path.empty() ? SIZE_MAX : Core::GetLongestFileName(m_path)),
      m_compactAt(CompactionSize(m_ledger.file_size()))
{
    if (!m_ledger.empty())
        m_reserved.insert(m_ledger.filename().utf8string());
}

bool RecordFolder::Contains(const std::string& name) const
{
    return !m_path.empty() && !name.empty() && PathOf(name).is_regular_file();
}

std::string RecordFolder::Reserve(const std::string& proposal)
{
    const auto isFree = [&](const std::string& name) {
        return !name.empty() && IsRecordName(name) && !m_reserved.contains(name) &&
               (m_path.empty() || !PathOf(name).exists());
    };
    std::string base = proposal;
    if (!IsUsableProposal(base)) {
        LOG(WARNING) << "The frame record name \"" << base << "\" cannot name a record in " << m_path
                     << ", so the library gives it one of its own";
        base = RandomName();
    }
    std::string name = base;
    for (std::size_t suffix = m_reserved.size(); !isFree(name); ++suffix) {
        name = base + '-' + std::to_string(suffix);
        if (name.size() > m_longestName)
            name = base = RandomName(); // No suffix fits beside the host's name.
    }
    m_reserved.insert(name);
    return name;
}

// A generator's name is a file name inside the folder. A name that is not (a separator, "..", NUL), that the folder
// cannot take (too long), that the ledger cannot list (a line break, which a crash would then leave behind), or that a
// save's temporary files have (which a later save removes) is replaced rather than refused: the generator's contract
// lets the library change its names already, and a refusal could only be a save that throws, or a swap on the
// library's own thread that fails, for as long as the host's generator gives such names, leaving a session that can
// never be saved. A record under a name of the library's own is as sound as any: a dump names records as they are.
bool RecordFolder::IsUsableProposal(const std::string& name) const
{
    return IsPlainFileName(name) && name.find('\n') == std::string::npos && !Core::IsTemporaryFileName(name) &&
           name.size() <= m_longestName;
}

/// Random, because a counter would start again after a restore and name files that the session still needs.
std::string RecordFolder::RandomName()
{
    std::random_device random;
    return "frame-" + std::to_string(std::uint64_t{random()} << 32 | random());
}

void RecordFolder::Claim(const std::string& name) const
{
    if (LostHold())
        ThrowStorageFailed("The session in " + m_path.utf8string() +
                           " is no longer this object's, so nothing can be written there");
    AppendToLedger(kListed, name);
}

void RecordFolder::Discard(const std::string& name)
{
    if (m_listed.contains(name))
        m_discarded.insert(name);
    else
        Remove(name);
}

void RecordFolder::Sync(const Names& names) const
{
    try {
        for (const std::string& name : names)
            if (!m_listed.contains(name))
                Core::SyncFile(PathOf(name));
    } catch (const Core::IOException& error) {
        ThrowStorageFailed(GetDescription(error));
    }
}

void RecordFolder::NoteIndex(Names names)
{
    m_listed.insert(names.begin(), names.end());
    m_latest = std::move(names);
}

void RecordFolder::ConfirmIndex()
{
    m_listed = m_latest;
    for (const std::string& name : std::exchange(m_discarded, {}))
        Discard(name);
}

void RecordFolder::Tidy() const
{
    if (m_ledger.empty() || !m_ledger.exists() || LostHold())
        return;
    const std::scoped_lock lock(LedgerMutex());
    const std::optional<Names> listed = ReadLedger(m_ledger);
    if (!listed)
        return; // Rewritten, it would lose what it lists.
    // Deleted first: should this stop halfway, the ledger still lists what is left.
    const Names others = OtherSessionsRecords();
    for (const std::string& name : *listed)
        if (!m_listed.contains(name) && !others.contains(name) && MayDelete(name) && !PathOf(name).remove())
            VLOG(20) << "Cannot remove " << PathOf(name);

    const std::string kept = LedgerText(m_listed);
    try {
        // One that the session holds stays, empty, since it guards the session's name.
        if (kept.empty() && !Core::FileLock::IsHeld(m_ledger))
            std::ignore = m_ledger.remove();
        else
            Core::ReplaceFile(m_ledger, kept);
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
    }
    m_compactAt = CompactionSize(m_ledger.file_size());
}

void RecordFolder::ListElsewhere(const ioPath& other, const Names& more) const
{
    Names names = more;
    const std::scoped_lock lock(LedgerMutex());
    if (!m_ledger.empty())
        names.merge(ReadLedger(m_ledger).value_or(Names()));
    if (other.exists()) {
        std::optional<Names> listed = ReadLedger(other);
        if (!listed)
            DRAVIK_THROW(Core::IOException() << TagDescription("Cannot read " + other.utf8string()));
        names.merge(*listed);
    }
    Core::ReplaceFile(other, LedgerText(names));
}

void RecordFolder::Remove(const std::string& name) const
{
    // A file of that name in a folder that has become another's is that one's.
    if (name.empty() || LostHold())
        return;
    if (MayDelete(name)) {
        // A dump that the host copied, or another session's, may name it yet. It stays listed, so that tidying deletes
        // it once no dump does.
        if (RecordsOfDumps().contains(name))
            return;
        if (!PathOf(name).remove()) {
            VLOG(20) << "Cannot remove " << PathOf(name);
            return;
        }
    }
    // Without a ledger there is no claim to withdraw: a record that a replaced output took never had one.
    if (!m_ledger.empty() && m_ledger.exists())
        AppendToLedger(kUnlisted, name);
}

/// A failure only leaves a record that a later process may not know to delete, so it is no error.
void RecordFolder::AppendToLedger(char change, const std::string& name) const
{
    if (m_ledger.empty() || name.find('\n') != std::string::npos)
        return;
    const std::scoped_lock lock(LedgerMutex());
    // The ledger at that name would be another's, and rewriting it would take away the file that holds its session.
    if (LostHold())
        return;
    try {
        Core::AppendFile(m_ledger, std::string(1, change).append(name).append(1, '\n'));
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
        return;
    }
    if (m_ledger.file_size() >= m_compactAt)
        Compact();
}

/// Puts one line for each listed name in place of the claims and withdrawals that led to them. The ledger is replaced
/// whole, so a crash leaves the old one or the new one, which list the same. Needs the ledgers' lock.
void RecordFolder::Compact() const
{
    if (const std::optional<Names> listed = ReadLedger(m_ledger)) {
        try {
            Core::ReplaceFile(m_ledger, LedgerText(*listed));
        } catch (const Core::IOException& error) {
            LOG(WARNING) << GetDescription(error);
        }
    }
    // Also after a failure, which is not tried again at every line.
    m_compactAt = CompactionSize(m_ledger.file_size());
}

/// The names that a ledger lists; a damaged line counts as none.
std::optional<RecordFolder::Names> RecordFolder::ReadLedger(const ioPath& ledger)
{
    Names listed;
    try {
        const Ptr<IBlob> content = Core::ReadFile(ledger);
        const std::string_view text(reinterpret_cast<const char*>(content->GetBytes().data()), content->GetSize());
        for (std::size_t begin = 0, end = 0; begin < text.size(); begin = end + 1) {
            end = std::min(text.find('\n', begin), text.size());
            const std::string_view line = text.substr(begin, end - begin);
            if (line.size() > 1 && line[0] == kListed)
                listed.emplace(line.substr(1));
            else if (line.size() > 1 && line[0] == kUnlisted)
                listed.erase(std::string(line.substr(1)));
        }
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
        return std::nullopt;
    }
    return listed;
}

bool RecordFolder::IsRecordName(const std::string& name)
{
    const std::string extension = ioPath(name).extension().utf8string();
    return extension != Settings::DUMP_EXTENSION && extension != Settings::LEDGER_EXTENSION;
}

/// The library makes no links: one is the host's, whatever it leads to.
bool RecordFolder::MayDelete(const std::string& name) const
{
    return IsPlainFileName(name) && IsRecordName(name) && Contains(name) && !PathOf(name).is_symlink() &&
           CoreUtil::BeginsAsRawFrame(PathOf(name));
}

/// A ledger may be damaged, or gone while its session's dump is still there, so both count: a record that another
/// ledger lists may yet be created, and one that a dump names is needed when that session is restored.
RecordFolder::Names RecordFolder::OtherSessionsRecords() const
{
    Names records = RecordsOfDumps();
    const std::string own = m_ledger.filename().utf8string();
    for (const std::string& name : Core::ListFiles(m_path))
        if (name != own && ioPath(name).extension().utf8string() == Settings::LEDGER_EXTENSION)
            records.merge(ReadLedger(PathOf(name)).value_or(Names()));
    return records;
}

/// Every dump counts, this session's own included: the host may have copied one to another name, and any copy may be
/// restored. Each is read afresh, since other processes save theirs whenever they like, but parsed only when its text
/// differs from the one read last: a redo cut deletes records one at a time.
RecordFolder::Names RecordFolder::RecordsOfDumps() const
{
    Names records;
    std::map<std::string, DumpRecords> dumps;
    for (const std::string& name : Core::ListFiles(m_path)) {
        if (ioPath(name).extension().utf8string() != Settings::DUMP_EXTENSION)
            continue;
        std::string text;
        try {
            const Ptr<IBlob> content = Core::ReadFile(PathOf(name));
            text.assign(reinterpret_cast<const char*>(content->GetBytes().data()), content->GetSize());
        } catch (const Core::IOException& error) {
            LOG(WARNING) << GetDescription(error); // It cannot be restored either.
            continue;
        }
        const auto known = m_dumps.find(name);
        DumpRecords dump = known != m_dumps.end() && known->second.Text == text
                               ? std::move(known->second)
                               : DumpRecords{text, LumetraUndo::RecordsOfDumpText(text)};
        records.insert(dump.Records.begin(), dump.Records.end());
        dumps.emplace(name, std::move(dump));
    }
    m_dumps = std::move(dumps);
    return records;
}

} // namespace Dravik::Lumetra
