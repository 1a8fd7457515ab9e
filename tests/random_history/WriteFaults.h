#pragma once

// The storage folder of the history driver, which it can make fail.

#include "random_history/Model.h"

namespace Dravik::Lumetra::RandomHistory {

/// The storage folder as the history's frames see it, which the driver can make fail for a stretch of calls: each
/// record then takes half of its write and fails as it closes, as on a disk that fails. It notes what the history
/// owes its failure handler, which the header promises: one tell as writes start to fail in the background, until a
/// write succeeds again. A save that fails throws instead.
struct WriteFaults
{
    std::mutex Mutex; ///< The swap thread writes and tells too.
    bool Failing = false;
    /// The driver's own thread is saving, so that its failing writes are the save's.
    bool Saving = false;
    std::thread::id Driver = std::this_thread::get_id();
    /// A background write failed and none has succeeded since.
    bool Unhealthy = false;
    std::size_t Owed = 0, Told = 0;
    std::string WrongTell; ///< What the first tell that was not a storage failure naming the folder said.
    std::string LastTell;  ///< What the history told last, for the report of a broken check.

    bool IsFailing()
    {
        const std::scoped_lock lock(Mutex);
        return Failing;
    }

    /// After a record was written, or failed to be.
    void Note(bool written)
    {
        const std::scoped_lock lock(Mutex);
        if (written)
            Unhealthy = false;
        else if (!(Saving && std::this_thread::get_id() == Driver) && !std::exchange(Unhealthy, true))
            ++Owed;
    }
};

/// A record file of the folder, which fails while the faults say so. A write that comes up short may end the record
/// before it is closed, so it notes its outcome as it goes.
class FaultyRecord final : public Core::IDataOutput, public RefCountImpl
{
public:
    FaultyRecord(const ioPath& path, WriteFaults& faults)
        : m_file(Core::DataOutputFile::Create(path)), m_faults(faults), m_failing(faults.IsFailing())
    {}

    ~FaultyRecord() override { m_faults.Note(m_closed); }

    FaultyRecord(const FaultyRecord&) = delete;
    FaultyRecord& operator=(const FaultyRecord&) = delete;

    std::size_t Write(const void* data, std::size_t size) override
    {
        return m_file->Write(data, m_failing ? size / 2 : size);
    }

    void Close() override
    {
        m_file->Close();
        if (m_failing)
            throw Core::IOException();
        m_closed = true;
    }

private:
    Ptr<Core::IDataOutput> m_file;
    WriteFaults& m_faults;
    const bool m_failing;
    bool m_closed = false;
};

} // namespace Dravik::Lumetra::RandomHistory
