#pragma once

#include "Undo/RecordFolder.h"

#include <Lumetra/ILumetraUndo.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Dravik::Lumetra {

/// The description of a frame that is not there.
inline constexpr Conf::FrameInfo kNoFrameInfo{0, 0, 0, 0};

/// Holds every frame of a history under an index: in memory, in a record in the storage folder, or both. An index may
/// also hold no frame. Frames are shared, never copied, and nobody may change one that is stored.
///
/// The owner serialises its calls. The store's own mutex only keeps them apart from the swap thread, and is never held
/// while pixels are read or written. An index past the end throws `std::out_of_range`.
class FrameStorage final : public Tavrin::ISerializable, public IDataOutputable
{
public:
    /// Hears of background writes that failed: once, until a write succeeds again. It runs without the store's lock on
    /// the thread whose write found the failure, the swap thread or, when swapping synchronously, the calling thread;
    /// it answers false when it cannot deliver now, and is then asked again a little later, or at that caller's next
    /// swap. What it swaps out on the swap thread is written there and then.
    using FailureHandler = std::function<bool(const std::exception_ptr& error)>;

    /// With a ledger, the default output lists each record in it (see `RecordFolder`, also for `held`).
    FrameStorage(const ioPath& folder, FileNameGenerator generator, const ioPath& ledger = {}, HoldCheck held = {});

    /// Finishes the queued writes, then deletes the store's records that no saved session names.
    ~FrameStorage() override;

    std::uint32_t Add(Proc::FramePtr frame);
    void ReplaceFrame(std::uint32_t index, Proc::FramePtr frame);

    /// Drops the items from `index` on; past the end there are none.
    void RemoveFrom(std::uint32_t index);

    /// Keeps a copy of the items, for a rollback to come back to; marks nest. While there is a mark, no record is
    /// deleted, so that the copies stay readable; when the last one goes, those that no item names are.
    void Mark();

    /// Comes back to the items of the newest mark, which is dropped. The items after them go.
    void ReturnToMark();

    /// Drops the newest mark and keeps the present items.
    void DropMark();

    /// Loads the frame if need be. Throws `LumetraError::StorageFailed` only for a frame whose record cannot be read.
    Proc::FramePtr GetFrame(std::uint32_t index) const;

    // None of these loads a frame or waits for a write.
    std::uint64_t GetCount() const;
    bool HasFrame(std::uint32_t index) const;
    bool IsUnreadable(std::uint32_t index) const { return !Snapshot(index).Damage.empty(); } ///< Known to be, that is.
    Conf::FrameInfo GetFrameInfo(std::uint32_t index) const;
    std::uint64_t GetRevision(std::uint32_t index) const;
    std::uint64_t GetDataSize() const;
    bool CanSwap() const { return !m_folder.GetPath().empty(); }

    /// Move frames out of memory. A caller with frames to write waits while the previous batch is being written, which
    /// keeps editing from outrunning the disk. Unknown indices are ignored; without a folder nothing happens. A frame
    /// that cannot be written stays in memory; after a failed background write only one frame at a time is tried,
    /// until one gets through.
    void SwapOut(const std::vector<std::uint32_t>& indices);
    void SwapOutAllExcept(const std::vector<std::uint32_t>& keep);

    void SetDataOutputFactory(DataOutputFactory factory) override;
    void SetSynchronous(bool synchronous) override { m_synchronous = synchronous; }
    void SetFailureHandler(FailureHandler handler);

    /// Writes a record of every frame that has none and lists the records, or throws with the reason. What is in
    /// memory stays there.
    void Serialize(const Tavrin::WriterPtr& writer) const override;

    /// A listed record that is missing, or is not a whole frame of its listed size, makes only that frame unreadable.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

    /// From here on `Serialize` writes only the entries that `named` marks, in their order, and `GetSavedIndex` gives
    /// each its place there, so that the saved index holds no more than the history names however many frames the
    /// store has held. An empty list writes every entry in its own place again.
    void SetSavedEntries(const std::vector<bool>& named) const;
    /// `kNoIndex` for `kNoIndex` and for an entry that is left out.
    std::uint32_t GetSavedIndex(std::uint32_t index) const;

    /// See `ILumetraUndo::ConfirmSessionSaved`.
    void ConfirmIndex();

    /// See `RecordFolder::Tidy`.
    void TidyFolder() const;

    /// Puts what `rename` returns in place of each record name of a stored index, in order. Names that are not text
    /// are skipped, as loading ignores them.
    static void RenameRecords(Core::Property& index, const RecordRenamer& rename);

private:
    struct FrameItem
    {
        Conf::FrameInfo Info = kNoFrameInfo;
        Proc::FramePtr Frame;
        std::string Record;     ///< A finished record in the folder, or empty.
        std::string QueuedName; ///< Set while the frame waits for the swap thread.
        std::uint64_t Revision = 0;
        std::string Damage; ///< Why the record cannot be read, naming it; empty unless it has been found damaged.
    };

    /// A frame to be written. Its item may be replaced or removed meanwhile, which the revision shows.
    struct Job
    {
        std::uint32_t Index = 0;
        std::uint64_t Revision = 0;
        std::string Name;
        bool Release = true; ///< The frame leaves memory once it is written.
    };

    // These need m_mutex held.
    void Assign(FrameItem& item, Proc::FramePtr frame) const;
    void Discard(const std::string& record) const;
    void ForgetJob(const Job& job, const Conf::FrameInfo* released) const;
    void DiscardUnnamed() const;
    FrameItem* FindItem(const Job& job) const;
    bool NeedSave(FrameItem& item, const std::string& name, bool release) const;

    FrameItem Snapshot(std::uint32_t index) const;
    Proc::FramePtr Load(std::uint32_t index) const;
    bool Save(const Job& job, std::string* failure = nullptr) const;
    void SaveHere(const std::vector<Job>& batch);
    std::string SaveForIndex(std::uint32_t index) const;
    void SwapOutWhere(const std::function<bool(std::uint32_t)>& isCandidate);
    void RunSwapThread();
    void NoteBackgroundFailure(const std::string& reason, bool onSwapThread);
    void DeliverFailure(std::unique_lock<std::mutex>& lock, bool onSwapThread);

    const FileNameGenerator m_generator;
    bool m_synchronous = false;
    mutable std::atomic<bool> m_failed = false; ///< A load or a background write has failed.
    mutable std::string m_frameLost; ///< Why a record could not be read back, so that no complete index can be written.

    // Guarded by m_mutex. Where a frame lies is no part of the store's value, so const calls may move it.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_batchChanged;
    mutable std::vector<FrameItem> m_items;
    /// The items at each open mark, the newest last. A frame that is swapped out leaves these too.
    mutable std::vector<std::vector<FrameItem>> m_marks;
    mutable std::vector<std::string> m_deferred; ///< Records that no present item needs, kept for the marks.
    mutable RecordFolder m_folder;
    DataOutputFactory m_factory;
    bool m_factoryReplaced = false;
    std::vector<Job> m_batch; ///< Stays as it is until the swap thread has written all of it.
    bool m_running = true;
    mutable bool m_writesFailing = false; ///< The last background write failed, and none has succeeded since.
    std::exception_ptr m_undelivered;     ///< A failure that the handler has yet to hear of.
    /// The undelivered failure came from a write on a calling thread, which tells it there, at its next swap if the
    /// handler cannot take it now; the swap thread leaves it alone, even when it starts only after the failure.
    bool m_callerTells = false;
    FailureHandler m_failureHandler;

    /// Empty, or each entry's place in the saved index. Only the owner's thread uses it, while it saves.
    mutable std::vector<std::uint32_t> m_savedIndices;

    std::thread m_swapThread; ///< Last, so that it starts when the rest is ready.
};

} // namespace Dravik::Lumetra
