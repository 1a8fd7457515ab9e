#include "Undo/FrameStorage.h"

#include "CoreUtil/RawFrameCheck.h"
#include "CoreUtil/StorageError.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Lumetra/RawDataVideoStorage.h>

#include <glog/logging.h>

#include <algorithm>
#include <chrono>

namespace Dravik::Lumetra {
namespace {

constexpr char kItemsKey[] = "StorageItems";
constexpr char kItemKey[] = "StorageItem";
constexpr char kUnknownError[] = "Unknown error";

/// How soon the swap thread tries again to tell of a failure while the history is busy.
constexpr std::chrono::milliseconds kDeliveryRetry{20};

std::uint64_t NextRevision()
{
    static std::atomic<std::uint64_t> last = 0;
    return ++last;
}

/// Call from a catch block.
std::string DescribeFailure()
{
    try {
        throw;
    } catch (const std::exception& error) {
        const std::string description = GetDescription(error);
        return description.empty() ? kUnknownError : description;
    } catch (...) {
        return kUnknownError;
    }
}

Ptr<Core::IDataOutput> CreateRecordFile(const ioPath& folder, const ioPath& name)
{
    if (folder.empty())
        ThrowStorageFailed("The history has no storage folder");
    return Core::DataOutputFile::Create(folder / name);
}

/// Why the record could not be written; empty when it was.
std::string WriteRecord(const Proc::FramePtr& frame, const IDataOutputable::DataOutputFactory& factory,
                        const ioPath& folder, const std::string& name)
{
    VLOG(30) << "Trying to save " << name;
    try {
        const Ptr<Core::IDataOutput> output = factory(folder, name);
        CoreUtil::SaveRawFrame(frame, output);
        output->Close();
    } catch (...) {
        std::string failure = DescribeFailure();
        LOG(ERROR) << failure;
        return failure;
    }
    VLOG(30) << "Saving " << name << " done";
    return {};
}

/// Its failures name the record, and say why in the system's words where it has any.
Proc::FramePtr ReadRecord(const ioPath& path, const Conf::FrameInfo& expected)
{
    VLOG(30) << "Trying to load " << path.filename();
    const Ptr<Core::IDataInput> input = Core::DataInputFile::Create(path);
    Proc::FramePtr frame;
    try {
        CoreUtil::LoadRawFrame(frame, input);
    } catch (const LumetraException& error) {
        ThrowStorageFailed("The frame record " + path.utf8string() + " cannot be read: " + GetDescription(error));
    }
    // Callers size their buffers by the index, without loading.
    if (!frame->GetFrameInfo().HasSizeOf(expected))
        ThrowStorageFailed("The frame record " + path.utf8string() + " does not have its listed size");
    VLOG(30) << "Loading " << path.filename() << " done";
    return frame;
}

/// Why the file is not a whole record of a frame of that size, naming it; empty when it is one.
std::string DamageOf(const ioPath& record, const Conf::FrameInfo& expected)
{
    if (CoreUtil::IsWholeRawFrame(record, expected))
        return {};
    try {
        Core::DataInputFile::Create(record); // Says why a file that has gone, or is no file, cannot be read.
    } catch (const Core::IOException& error) {
        return GetDescription(error);
    }
    return "The frame record " + record.utf8string() + " is not a whole frame of its listed size";
}

/// One line of the saved index.
struct IndexEntry : Tavrin::ISerializable
{
    using Tags = Conf::IFormatCodecVideo;

    void Serialize(const Tavrin::WriterPtr& writer) const override
    {
        writer->Set(Conf::IFormatFile::TAG_FILENAME, Name);
        writer->Set(Tags::TAG_WIDTH, Info.Width);
        writer->Set(Tags::TAG_HEIGHT, Info.Height);
        writer->Set(Tags::TAG_ASPECTX, Info.AspectX);
        writer->Set(Tags::TAG_ASPECTY, Info.AspectY);
    }

    void Deserialize(const Tavrin::ReaderPtr& reader) override
    {
        reader->Read(Conf::IFormatFile::TAG_FILENAME, Name);
        reader->Read(Tags::TAG_WIDTH, Info.Width);
        reader->Read(Tags::TAG_HEIGHT, Info.Height);
        reader->Read(Tags::TAG_ASPECTX, Info.AspectX);
        reader->Read(Tags::TAG_ASPECTY, Info.AspectY);
        // Without its directories a name cannot lead out of the folder.
        Name = ioPath(Name).filename().utf8string();
    }

    std::string Name; ///< Empty for an item without a frame.
    Conf::FrameInfo Info = kNoFrameInfo;
};

} // namespace

FrameStorage::FrameStorage(const ioPath& folder, FileNameGenerator generator, const ioPath& ledger, HoldCheck held)
    : m_generator(std::move(generator)),
      m_folder(folder, ledger, std::move(held)),
      m_factory([this](const ioPath& path, const ioPath& name) {
          m_folder.Claim(name.utf8string());
          return CreateRecordFile(path, name);
      }),
      m_swapThread([this] { RunSwapThread(); })
{}

FrameStorage::~FrameStorage()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_running = false;
    }
    m_batchChanged.notify_all();
    m_swapThread.join();
    // An open transaction ends with the history: nothing comes back to its marks.
    {
        const std::scoped_lock lock(m_mutex);
        m_marks.clear();
        DiscardUnnamed();
    }
    RemoveFrom(0);
}

std::uint32_t FrameStorage::Add(Proc::FramePtr frame)
{
    const std::scoped_lock lock(m_mutex);
    Assign(m_items.emplace_back(), std::move(frame));
    return static_cast<std::uint32_t>(m_items.size() - 1);
}

void FrameStorage::ReplaceFrame(std::uint32_t index, Proc::FramePtr frame)
{
    const std::scoped_lock lock(m_mutex);
    Assign(m_items.at(index), std::move(frame));
}

void FrameStorage::RemoveFrom(std::uint32_t index)
{
    const std::scoped_lock lock(m_mutex);
    for (; m_items.size() > index; m_items.pop_back())
        Discard(m_items.back().Record);
}

void FrameStorage::Mark()
{
    const std::scoped_lock lock(m_mutex);
    m_marks.push_back(m_items);
}

void FrameStorage::ReturnToMark()
{
    const std::scoped_lock lock(m_mutex);
    for (const FrameItem& item : m_items)
        Discard(item.Record);
    m_items = std::move(m_marks.back());
    m_marks.pop_back();
    DiscardUnnamed();
}

void FrameStorage::DropMark()
{
    const std::scoped_lock lock(m_mutex);
    m_marks.pop_back();
    DiscardUnnamed();
}

/// A record that a mark names may be needed again.
void FrameStorage::Discard(const std::string& record) const
{
    if (m_marks.empty())
        m_folder.Discard(record);
    else if (!record.empty())
        m_deferred.push_back(record);
}

/// Once no mark is left, the records that were kept for the marks and that no item names go.
void FrameStorage::DiscardUnnamed() const
{
    if (!m_marks.empty())
        return;
    std::sort(m_deferred.begin(), m_deferred.end());
    m_deferred.erase(std::unique(m_deferred.begin(), m_deferred.end()), m_deferred.end());
    for (const FrameItem& item : m_items)
        std::erase(m_deferred, item.Record);
    for (const std::string& record : std::exchange(m_deferred, {}))
        m_folder.Discard(record);
}

void FrameStorage::Assign(FrameItem& item, Proc::FramePtr frame) const
{
    Discard(item.Record);
    item = {frame ? frame->GetFrameInfo() : item.Info, std::move(frame), {}, {}, NextRevision()};
}

FrameStorage::FrameItem FrameStorage::Snapshot(std::uint32_t index) const
{
    const std::scoped_lock lock(m_mutex);
    return m_items.at(index);
}

Proc::FramePtr FrameStorage::GetFrame(std::uint32_t index) const
{
    return Load(index);
}

// Every other frame stays readable when one record fails.
Proc::FramePtr FrameStorage::Load(std::uint32_t index) const
{
    const FrameItem item = Snapshot(index);
    if (item.Frame || item.Record.empty())
        return item.Frame;
    if (!item.Damage.empty())
        ThrowStorageFailed(item.Damage);

    try {
        Proc::FramePtr frame = ReadRecord(m_folder.PathOf(item.Record), item.Info);
        const std::scoped_lock lock(m_mutex);
        m_items[index].Frame = frame;
        return frame;
    } catch (...) {
        m_failed = true;
        const std::string description = DescribeFailure();
        if (m_frameLost.empty())
            m_frameLost = description;
        LOG(ERROR) << description;
        {
            const std::scoped_lock lock(m_mutex);
            if (m_items[index].Revision == item.Revision)
                m_items[index].Damage = description;
        }
        ThrowStorageFailed(description);
    }
}

std::uint64_t FrameStorage::GetCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_items.size();
}

bool FrameStorage::HasFrame(std::uint32_t index) const
{
    const FrameItem item = Snapshot(index);
    return item.Frame || !item.Record.empty();
}

Conf::FrameInfo FrameStorage::GetFrameInfo(std::uint32_t index) const
{
    return Snapshot(index).Info;
}

std::uint64_t FrameStorage::GetRevision(std::uint32_t index) const
{
    return Snapshot(index).Revision;
}

std::uint64_t FrameStorage::GetDataSize() const
{
    const std::scoped_lock lock(m_mutex);
    std::uint64_t size = 0;
    for (const FrameItem& item : m_items)
        size += item.Frame ? item.Frame->GetDataSize() : 0;
    return size;
}

void FrameStorage::SetDataOutputFactory(DataOutputFactory factory)
{
    // Frames that are already queued were meant for the folder.
    std::unique_lock lock(m_mutex);
    m_batchChanged.wait(lock, [&] { return m_batch.empty(); });
    m_factory = std::move(factory);
    m_factoryReplaced = true;
}

void FrameStorage::SetFailureHandler(FailureHandler handler)
{
    const std::scoped_lock lock(m_mutex);
    m_failureHandler = std::move(handler);
}

void FrameStorage::SwapOut(const std::vector<std::uint32_t>& indices)
{
    SwapOutWhere([&](std::uint32_t index) { return std::ranges::count(indices, index) != 0; });
}

void FrameStorage::SwapOutAllExcept(const std::vector<std::uint32_t>& keep)
{
    SwapOutWhere([&](std::uint32_t index) { return std::ranges::count(keep, index) == 0; });
}

void FrameStorage::SwapOutWhere(const std::function<bool(std::uint32_t)>& isCandidate)
{
    if (!CanSwap())
        return;

    std::vector<Job> batch;
    bool probing = false; // While writes fail, one frame finds out whether there is room again.
    for (std::uint32_t index = 0; index < GetCount() && !(probing && !batch.empty()); ++index) {
        if (!isCandidate(index))
            continue;
        const std::string name = m_generator();
        const std::scoped_lock lock(m_mutex);
        probing = m_writesFailing;
        if (NeedSave(m_items[index], name, true))
            batch.push_back({index, m_items[index].Revision, m_folder.Reserve(name)});
    }
    if (batch.empty())
        return;

    // A failure handler runs on the swap thread, which cannot wait for itself.
    if (m_synchronous || std::this_thread::get_id() == m_swapThread.get_id()) {
        SaveHere(batch);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_batchChanged.wait(lock, [&] { return m_batch.empty(); });
    for (const Job& job : batch)
        m_items[job.Index].QueuedName = job.Name;
    m_batch = std::move(batch);
    m_batchChanged.notify_all();
}

/// Whether the frame has to be written to have a record. One that has a record already leaves memory here and now if
/// `release` says so.
bool FrameStorage::NeedSave(FrameItem& item, const std::string& name, bool release) const
{
    if (!item.Frame) {
        VLOG(30) << "Checking for save " << name << ": no frame";
        return false;
    }
    if (!item.QueuedName.empty()) {
        LOG(WARNING) << "Checking for save " << name << ": already queued for save as " << item.QueuedName;
        return false;
    }
    if (m_folder.Contains(item.Record)) {
        VLOG(30) << "Checking for save " << name << ": already saved as " << item.Record;
        if (release)
            item.Frame = nullptr;
        return false;
    }
    VLOG(30) << "Checking for save " << name << ": need save";
    return true;
}

void FrameStorage::RunSwapThread()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        DeliverFailure(lock, true);
        const auto ready = [&] { return !m_batch.empty() || !m_running; };
        if (m_undelivered && !m_callerTells)
            m_batchChanged.wait_for(lock, kDeliveryRetry, ready);
        else
            m_batchChanged.wait(lock, ready);
        if (m_batch.empty() && !m_running)
            return;
        if (m_batch.empty())
            continue;

        lock.unlock();
        LOG(INFO) << "Swap started";
        for (const Job& job : m_batch)
            if (std::string failure; !Save(job, &failure))
                NoteBackgroundFailure(failure, true);
        LOG(INFO) << "Swap done";
        lock.lock();

        m_batch.clear();
        m_batchChanged.notify_all();
    }
}

/// The frames stay in memory, so the failure costs memory, not pictures; the host hears of it once, and why.
void FrameStorage::NoteBackgroundFailure(const std::string& reason, bool onSwapThread)
{
    m_failed = true;
    const std::scoped_lock lock(m_mutex);
    if (std::exchange(m_writesFailing, true))
        return;
    const std::string folder = m_folder.GetPath().utf8string();
    LOG(ERROR) << "Frames cannot be written to " << folder << "; they stay in memory";
    try {
        ThrowStorageFailed("Frames cannot be written to " + folder + ", so they stay in memory: " + reason);
    } catch (...) {
        m_undelivered = std::current_exception();
        m_callerTells = !onSwapThread;
    }
}

// The handler takes the history's lock, whose holder may be waiting for this thread, so it never waits for the lock.
// It may call anything, so it runs with no batch queued: one that saves the history would wait for that batch. Only the
// thread that the failure belongs to tells it, so that the handler never hears of it twice or on the other thread.
void FrameStorage::DeliverFailure(std::unique_lock<std::mutex>& lock, bool onSwapThread)
{
    if (!m_failureHandler)
        m_undelivered = nullptr; // Nobody to tell.
    if (!m_undelivered || !m_batch.empty() || m_callerTells == onSwapThread)
        return;
    const FailureHandler handler = m_failureHandler;
    const std::exception_ptr error = m_undelivered;
    lock.unlock();
    const bool delivered = handler(error);
    lock.lock();
    if (delivered && m_undelivered == error)
        m_undelivered = nullptr;
}

/// Writes the batch on this thread. A frame that cannot be written stays in memory, and the host hears of it as it
/// would from the swap thread, but on this one; within the handler, on the swap thread, its own loop tells what is left
/// once the handler returns.
void FrameStorage::SaveHere(const std::vector<Job>& batch)
{
    const bool onSwapThread = std::this_thread::get_id() == m_swapThread.get_id();
    for (const Job& job : batch)
        if (std::string failure; !Save(job, &failure))
            NoteBackgroundFailure(failure, onSwapThread);
    std::unique_lock lock(m_mutex);
    if (!onSwapThread)
        DeliverFailure(lock, false);
}

FrameStorage::FrameItem* FrameStorage::FindItem(const Job& job) const
{
    return job.Index < m_items.size() && m_items[job.Index].Revision == job.Revision ? &m_items[job.Index] : nullptr;
}

/// False when the write failed, and then `failure` says why. The frame leaves memory only for a record that it can be
/// read back from, since a replaced factory may have put the record somewhere else, and only if the job says so.
bool FrameStorage::Save(const Job& job, std::string* failure) const
{
    std::unique_lock lock(m_mutex);
    FrameItem* item = FindItem(job);
    // A batch is put together before the one in flight ends, which may write the same frame and let it go, when a
    // rollback has brought it back as not queued.
    if (!item || !item->Frame) {
        VLOG(30) << "Frame is dead or out of memory, nothing to save";
        if (item)
            item->QueuedName.clear();
        ForgetJob(job, nullptr);
        return true;
    }
    const Proc::FramePtr frame = item->Frame;
    const DataOutputFactory factory = m_factory;

    lock.unlock();
    std::string writeFailure = WriteRecord(frame, factory, m_folder.GetPath(), job.Name);
    const bool written = writeFailure.empty();
    const bool readable = written && m_folder.Contains(job.Name);
    lock.lock();

    if (readable)
        m_writesFailing = false;
    item = FindItem(job);
    if (item)
        item->QueuedName.clear();
    const Conf::FrameInfo writtenInfo = readable ? frame->GetFrameInfo() : kNoFrameInfo;
    ForgetJob(job, readable && job.Release ? &writtenInfo : nullptr);
    if (item && readable) {
        Discard(std::exchange(item->Record, job.Name));
        item->Info = frame->GetFrameInfo();
        if (job.Release)
            item->Frame = nullptr;
    } else {
        Discard(job.Name); // Kept while a mark may name it.
    }
    if (failure)
        *failure = std::move(writeFailure);
    return written;
}

/// The marks hold the same item as long as it has the job's revision: a rollback must not bring it back queued for a
/// job that is over, which would keep it from ever being written. Given the description of a frame that the job
/// wrote and released, they let go of its pixels too, which would otherwise stay in memory for as long as they last.
void FrameStorage::ForgetJob(const Job& job, const Conf::FrameInfo* released) const
{
    for (std::vector<FrameItem>& mark : m_marks) {
        if (job.Index >= mark.size() || mark[job.Index].Revision != job.Revision)
            continue;
        mark[job.Index].QueuedName.clear();
        if (released)
            mark[job.Index] = {*released, nullptr, job.Name, {}, job.Revision};
    }
}

/// Sees to it that the item's frame is written, and returns the name that the index has to give.
std::string FrameStorage::SaveForIndex(std::uint32_t index) const
{
    const std::string proposal = m_generator();
    // A replaced factory gets every frame, and under a new name: should it write into the folder and fail, the old
    // record, which a saved session may need, is still whole.
    const bool mustExport = m_factoryReplaced && Load(index);

    // Writing a session moves nothing out of memory: the memory budget alone does that, and it keeps the current
    // picture, which the host must still be shown should the folder go.
    std::unique_lock lock(m_mutex);
    FrameItem& item = m_items[index];
    if (!mustExport && !NeedSave(item, proposal, false))
        return item.Record;
    const Job job{index, item.Revision, m_folder.Reserve(proposal), false};
    lock.unlock();

    if (std::string failure; !Save(job, &failure))
        ThrowStorageFailed(failure);
    return job.Name;
}

void FrameStorage::Serialize(const Tavrin::WriterPtr& writer) const
{
    if (!m_frameLost.empty())
        ThrowStorageFailed("A frame of the history has been lost: " + m_frameLost);
    {
        std::unique_lock lock(m_mutex);
        m_batchChanged.wait(lock, [&] { return m_batch.empty(); });
    }

    // The swap thread is idle from here on, so the folder needs no lock.
    const Ptr<Tavrin::ISerializerList> list = writer->CreateList(kItemsKey);
    RecordFolder::Names records;
    RecordFolder::Names damaged; ///< Named as they were loaded, since they were damaged then.
    for (std::uint32_t index = 0; index < GetCount(); ++index) {
        if (GetSavedIndex(index) == kNoIndex)
            continue;
        IndexEntry entry;
        entry.Name = SaveForIndex(index);
        const FrameItem item = Snapshot(index);
        entry.Info = item.Info;
        list->Set(kItemKey, entry);
        if (!item.Record.empty())
            (item.Damage.empty() ? records : damaged).insert(item.Record);
    }
    for (const std::string& record : records)
        if (!m_folder.Contains(record))
            ThrowStorageFailed("The frame record " + m_folder.PathOf(record).utf8string() + " has vanished");
    m_folder.Sync(records);
    records.merge(damaged);
    m_folder.NoteIndex(std::move(records));
}

void FrameStorage::Deserialize(const Tavrin::ReaderPtr& reader)
{
    const Ptr<const Tavrin::ISerializerList> list = reader->GetList(kItemsKey);
    std::vector<FrameItem> items;
    RecordFolder::Names records;
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i) {
        IndexEntry entry;
        list->GetItem(i)->Get(kItemKey, entry);
        if (!IsPlainFileName(entry.Name) && !entry.Name.empty())
            ThrowStorageFailed("The saved history names a frame record outside its folder: \"" + entry.Name + "\"");
        // A record that two items shared would be deleted from under one of them.
        if (!entry.Name.empty() && !records.insert(entry.Name).second)
            ThrowStorageFailed("The saved history names the frame record \"" + entry.Name + "\" twice");
        // Only the steps that need a damaged or missing record are lost; the rest of the session can still be used.
        std::string damage = entry.Name.empty() ? std::string() : DamageOf(m_folder.PathOf(entry.Name), entry.Info);
        if (!damage.empty())
            LOG(ERROR) << damage;
        items.push_back({entry.Info, nullptr, entry.Name, {}, NextRevision(), std::move(damage)});
    }

    const std::scoped_lock lock(m_mutex);
    m_items.insert(m_items.end(), items.begin(), items.end());
    m_folder.NoteIndex(std::move(records));
}

void FrameStorage::SetSavedEntries(const std::vector<bool>& named) const
{
    m_savedIndices.clear();
    for (std::uint32_t next = 0; const bool kept : named)
        m_savedIndices.push_back(kept ? next++ : kNoIndex);
}

std::uint32_t FrameStorage::GetSavedIndex(std::uint32_t index) const
{
    if (index == kNoIndex || m_savedIndices.empty())
        return index;
    return index < m_savedIndices.size() ? m_savedIndices[index] : kNoIndex;
}

void FrameStorage::ConfirmIndex()
{
    const std::scoped_lock lock(m_mutex);
    m_folder.ConfirmIndex();
}

void FrameStorage::TidyFolder() const
{
    const std::scoped_lock lock(m_mutex);
    m_folder.Tidy();
}

void FrameStorage::RenameRecords(Core::Property& index, const RecordRenamer& rename)
{
    const std::shared_ptr<Core::Property> list = index.FindChild(kItemsKey);
    for (std::size_t i = 0; list && i < list->Count(); ++i) {
        const std::shared_ptr<Core::Property> item = list->ChildAt(i)->FindChild(kItemKey);
        const std::shared_ptr<Core::Property> name = item ? item->FindChild(Conf::IFormatFile::TAG_FILENAME) : nullptr;
        if (name && !name->GetString().empty())
            name->SetValue(rename(name->GetString()));
    }
}

} // namespace Dravik::Lumetra
