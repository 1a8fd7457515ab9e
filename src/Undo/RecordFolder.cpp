#include "Undo/RecordFolder.h"

#include "CoreUtil/StorageError.h"

#include <Dravik/Core/Files.h>

#include <glog/logging.h>

#include <algorithm>
#include <utility>

namespace Dravik::Lumetra {
namespace {

// A line of the ledger is one of these, then a name.
constexpr char kListed = '+';
constexpr char kUnlisted = '-';

} // namespace

RecordFolder::RecordFolder(ioPath path, ioPath ledger) : m_path(std::move(path)), m_ledger(std::move(ledger))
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
        return !name.empty() && !m_reserved.contains(name) && (m_path.empty() || !PathOf(name).exists());
    };
    std::string name = proposal;
    for (std::size_t suffix = m_reserved.size(); !isFree(name); ++suffix)
        name = proposal + '-' + std::to_string(suffix);
    m_reserved.insert(name);
    return name;
}

void RecordFolder::Claim(const std::string& name) const
{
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
    if (m_ledger.empty() || !m_ledger.exists())
        return;
    // Deleted first: should this stop halfway, the ledger still lists what is left.
    const Names others = OtherSessionsClaims();
    for (const std::string& name : ReadLedger(m_ledger))
        if (!m_listed.contains(name) && !others.contains(name) && IsPlainFileName(name) && Contains(name) &&
            !PathOf(name).remove())
            VLOG(20) << "Cannot remove " << PathOf(name);

    std::string kept;
    for (const std::string& name : m_listed)
        kept.append(1, kListed).append(name).append(1, '\n');
    try {
        if (kept.empty())
            std::ignore = m_ledger.remove();
        else
            Core::ReplaceFile(m_ledger, kept);
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
    }
}

void RecordFolder::Remove(const std::string& name) const
{
    if (name.empty())
        return;
    if (Contains(name) && !PathOf(name).remove()) {
        VLOG(20) << "Cannot remove " << PathOf(name);
        return;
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
    try {
        Core::AppendFile(m_ledger, std::string(1, change).append(name).append(1, '\n'));
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
    }
}

/// The names that a ledger lists; a damaged line counts as none.
RecordFolder::Names RecordFolder::ReadLedger(const ioPath& ledger)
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
    }
    return listed;
}

RecordFolder::Names RecordFolder::OtherSessionsClaims() const
{
    Names claims;
    const std::string own = m_ledger.filename().utf8string();
    const std::string extension = m_ledger.extension().utf8string();
    for (const std::string& name : Core::ListFiles(m_path))
        if (name != own && ioPath(name).extension().utf8string() == extension)
            claims.merge(ReadLedger(PathOf(name)));
    return claims;
}

} // namespace Dravik::Lumetra
