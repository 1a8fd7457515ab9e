// The history driver's saves, reloads and failing writes.

#include "random_history/Driver.h"

namespace Dravik::Lumetra::RandomHistory {

// Saves and reloads the history, and makes its writes fail on purpose. While writes work, Reload
// puts a loaded copy in place of the history and, with a swap threshold, keeps the tree and the
// model as the last good save. While they fail, it turns to RefusedSave, which expects the error
// and checks that the last good save still loads. FailWrites switches between the two, and
// m_faults carries the state shared with the faulty records, under its mutex.
void Driver::Reload()
{
    if (m_faults.IsFailing())
        return RefusedSave();
    Say("history = Reopen(Save(*history));");
    const Core::Property tree = SaveHistory();
    m_history->UnregisterEventHandler(&m_events);
    m_history = nullptr;
    m_history = MakeHistory();
    Load(tree, *m_history);
    m_revisions.clear();
    m_drawable.reset();
    CheckAll("a reloaded history");
    if (m_options.SwapThreshold)
        m_saved = {tree, m_model};
}

// The lock covers only the change of the flag, not the save, which would otherwise block whatever
// takes the same mutex meanwhile. Saving is cleared on both ways out, since RefusedSave expects
// the exception and goes on.
Core::Property Driver::SaveHistory()
{
    const auto saving = [&](bool on) {
        const std::scoped_lock lock(m_faults.Mutex);
        m_faults.Saving = on;
    };
    saving(true);
    try {
        Core::Property tree = Save(*m_history);
        saving(false);
        return tree;
    } catch (...) {
        saving(false);
        throw;
    }
}

void Driver::ReloadCall(const HistoryCall&)
{
    if (!InTransaction())
        Reload();
}

void Driver::FailWritesCall(const HistoryCall&)
{
    FailWrites();
}

void Driver::FailWrites()
{
    if (!m_options.SwapThreshold)
        return;
    const bool failing = !m_faults.IsFailing();
    // Before writes start to fail, a good save must exist for RefusedSave to load. Before they
    // work again, the faults are still on, so this Reload becomes a refused save.
    if (!InTransaction() && (failing ? !m_saved : true))
        Reload();
    // The exchange is reached only when failing is true, so the factory is set on the first
    // failure and not again.
    if (failing && !std::exchange(m_faultsInstalled, true)) {
        Say("history->SetDataOutputFactory(FaultyRecords(faults));");
        m_history->SetDataOutputFactory(
            [this](const ioPath& path, const ioPath& name) { return MakeRef<FaultyRecord>(path / name, m_faults); });
    }
    Say(failing ? "faults.Failing = true;" : "faults.Failing = false;");
    {
        const std::scoped_lock lock(m_faults.Mutex);
        m_faults.Failing = failing;
    }
    CheckAll(failing ? "writes start to fail" : "writes succeed again");
    if (!failing && !InTransaction())
        Reload();
}

void Driver::RefusedSave()
{
    Say("Save(*history); // Throws StorageFailed.");
    Expect(StorageErrorOf([&] { SaveHistory(); }).has_value(), "a save whose writes fail throws StorageFailed");
    CheckAll("a save that failed");
    if (!m_saved)
        return;
    Say("Reopen(the last save);");
    Ptr<ILumetraUndo> saved = ILumetraUndo::Create(m_folder.Path(), NumberedNames());
    Load(m_saved->Tree, *saved);
    Model model = m_saved->State;
    std::map<std::uint64_t, Seen> revisions;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> drawable;
    // CheckAll works on the members, so the loaded save takes their place for the check. A second
    // call puts everything back, also when the check throws.
    const auto exchange = [&] {
        std::swap(m_history, saved);
        std::swap(m_model, model);
        std::swap(m_revisions, revisions);
        std::swap(m_drawable, drawable);
    };
    exchange();
    try {
        CheckAll("the last save, loaded while writes fail");
    } catch (...) {
        exchange();
        throw;
    }
    exchange();
}

void Driver::CheckMemory(const HistoryCall&)
{
    Say("history->CheckMemory();");
    const std::uint64_t before = m_history->GetDataSize();
    // While writes fail, and until one succeeds again, frames stay in memory.
    const bool unsettled = [&] {
        const std::scoped_lock lock(m_faults.Mutex);
        return m_faults.Failing || m_faults.Unhealthy;
    }();
    m_history->CheckMemory();
    if (m_options.SwapThreshold && m_options.Synchronous && !unsettled) {
        Expect(before < m_options.SwapThreshold || !ListFolder(m_folder.Path()).empty(),
               "frames that swap out go to the storage folder", std::to_string(before) + " bytes in memory");
        const std::uint64_t size = m_history->GetDataSize();
        const std::uint64_t picture = m_model.Current().Picture->GetDataSize();
        // A picture above the threshold may stay alone in memory. With a threshold of 1000 and a
        // picture of 1600 bytes, 1600 passes and 1700 does not.
        Expect(size < m_options.SwapThreshold || size == picture,
               "from the threshold on, everything but the current picture swaps out",
               std::to_string(size) + " bytes in memory, the current picture " + std::to_string(picture) +
                   ", the threshold " + std::to_string(m_options.SwapThreshold));
    }
    CheckAll("CheckMemory");
}

} // namespace Dravik::Lumetra::RandomHistory
