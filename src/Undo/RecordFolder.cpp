#include "Undo/RecordFolder.h"

#include "CoreUtil/StorageError.h"

#include <Dravik/Core/Files.h>

#include <glog/logging.h>

#include <utility>

namespace Dravik::Lumetra {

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

void RecordFolder::Remove(const std::string& name) const
{
    if (Contains(name) && !PathOf(name).remove())
        VLOG(20) << "Cannot remove " << PathOf(name);
}

} // namespace Dravik::Lumetra
