#include "history/Support.h"

#include "Undo/FrameStorage.h"

#include <Lumetra/RawDataVideoStorage.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace Dravik::Lumetra {
namespace {

/// A file that takes only half of a write when the countdown reaches it.
class FailingOutput final : public Core::IDataOutput, public RefCountImpl
{
public:
    FailingOutput(const ioPath& path, int& countdown)
        : m_file(Core::DataOutputFile::Create(path)), m_countdown(countdown)
    {}

    std::size_t Write(const void* data, std::size_t size) override
    {
        return m_file->Write(data, m_countdown-- == 0 ? size / 2 : size);
    }

    void Close() override
    {
        if (m_countdown-- == 0)
            throw Core::IOException();
        m_file->Close();
    }

private:
    Ptr<Core::IDataOutput> m_file;
    int& m_countdown;
};

class FrameStorageTest : public testing::Test
{
protected:
    FrameStorageTest() { Open(); }

    void Open() { store.emplace(folder.Path(), NumberedNames()); }

    void AddPictures(unsigned count)
    {
        for (unsigned seed = 0; seed < count; ++seed)
            store->Add(Picture(seed));
    }

    void FailWrite(int number)
    {
        countdown = number;
        store->SetDataOutputFactory(
            [this](const ioPath& path, const ioPath& name) { return MakeRef<FailingOutput>(path / name, countdown); });
    }

    void ExpectPictures(const Core::Property& index, unsigned count)
    {
        FrameStorage loaded(folder.Path(), NumberedNames());
        Load(index, loaded);
        for (unsigned seed = 0; seed < count; ++seed)
            EXPECT_TRUE(SameFrame(loaded.GetFrame(seed), Picture(seed)));
    }

    std::vector<std::string> Files() const { return ListFolder(folder.Path()); }

    TempDir folder;
    int countdown = 0;
    std::optional<FrameStorage> store;
};

TEST_F(FrameStorageTest, SwapsOutAndBackWithOrWithoutATrailingSeparator)
{
    for (const ioPath& path : {folder.Path(), folder.Path() + "/"}) {
        store.emplace(path, NumberedNames());
        store->SetSynchronous(true);
        const FramePtr kept = Picture(7);
        store->Add(kept);
        store->Add(nullptr);
        store->Add(Picture(8));
        const std::uint64_t revision = store->GetRevision(2);

        store->SwapOutAllExcept({0});
        EXPECT_EQ(store->GetFrame(0), kept);
        EXPECT_FALSE(store->GetFrame(1));
        EXPECT_EQ(store->GetFrameInfo(2), kept->GetFrameInfo());
        EXPECT_TRUE(store->HasFrame(2));
        EXPECT_EQ(store->GetDataSize(), kept->GetDataSize());
        EXPECT_TRUE(SameFrame(store->GetFrame(2), Picture(8)));
        EXPECT_EQ(store->GetRevision(2), revision);

        // The item without a frame used up "0". A reloaded frame leaves again without being written.
        store->SwapOut({2, 99});
        EXPECT_EQ(store->GetDataSize(), kept->GetDataSize());
        EXPECT_THAT(Files(), ElementsAre("1"));

        store->RemoveFrom(3);
        EXPECT_EQ(store->GetCount(), 3U);
        store->RemoveFrom(1);
        EXPECT_THAT(Files(), IsEmpty());
        EXPECT_THROW(store->GetFrame(1), std::out_of_range);
        EXPECT_THROW(store->ReplaceFrame(1, kept), std::out_of_range);
    }
}

TEST_F(FrameStorageTest, StaysUsableDuringAWriteAndSkipsFramesReplacedMeanwhile)
{
    std::promise<void> started;
    std::promise<void> proceed;
    store->SetDataOutputFactory([&](const ioPath& path, const ioPath& name) {
        if (name == "0") {
            started.set_value();
            proceed.get_future().wait();
        }
        return Core::DataOutputFile::Create(path / name);
    });
    AddPictures(4);
    store->SwapOutAllExcept({});
    started.get_future().wait();

    EXPECT_EQ(store->GetDataSize(), 4 * Picture(0)->GetDataSize());
    EXPECT_TRUE(SameFrame(store->GetFrame(0), Picture(0)));
    store->SwapOutAllExcept({});         // All are queued already, so this does not wait.
    store->ReplaceFrame(0, Picture(10)); // Being written.
    store->ReplaceFrame(1, Picture(11)); // Queued.
    store->RemoveFrom(3);
    store->Add(Picture(13)); // Under the index of a queued frame.
    proceed.set_value();

    store->SetDataOutputFactory(nullptr); // Waits for the batch.
    EXPECT_THAT(Files(), ElementsAre("2"));
    const unsigned seeds[] = {10, 11, 2, 13};
    for (std::uint32_t index = 0; index < 4; ++index)
        EXPECT_TRUE(SameFrame(store->GetFrame(index), Picture(seeds[index])));
}

TEST_F(FrameStorageTest, AFrameThatARollbackBringsBackDuringItsWriteIsNotWrittenAgainOnceItHasGone)
{
    std::promise<void> proceed;
    bool armed = false;
    store.emplace(folder.Path(), [&, next = 0]() mutable {
        if (std::exchange(armed, false))
            proceed.set_value(); // The next batch has taken frame 0 in, and now waits for the one in flight.
        return std::to_string(next++);
    });
    std::vector<std::string> told;
    store->SetFailureHandler([&](const std::exception_ptr& error) {
        told.push_back(StorageErrorOf([&] { std::rethrow_exception(error); }).value_or("not a storage error"));
        return true;
    });
    const auto files = [](const ioPath& path, const ioPath& name) { return Core::DataOutputFile::Create(path / name); };
    std::promise<void> started;
    int writes = 0; // On the swap thread alone.
    store->SetDataOutputFactory([&](const ioPath& path, const ioPath& name) {
        if (writes++ == 0) {
            started.set_value();
            proceed.get_future().wait();
        }
        return files(path, name);
    });
    AddPictures(2);
    store->Mark();
    store->SwapOut({0});
    started.get_future().wait();
    store->ReturnToMark(); // Frame 0 is back, and no longer queued, while it is written.
    armed = true;
    store->SwapOut({0, 1});
    store->SetDataOutputFactory(files); // Waits for the batch.

    EXPECT_EQ(store->GetDataSize(), 0U);
    for (unsigned seed = 0; seed < 2; ++seed)
        EXPECT_TRUE(SameFrame(store->GetFrame(seed), Picture(seed)));
    store.reset(); // Whatever failure there is has been told.
    EXPECT_THAT(told, IsEmpty());
}

TEST_F(FrameStorageTest, FinishesQueuedWritesBeforeItGoes)
{
    std::map<ioPath, std::string> written;
    store->SetDataOutputFactory(
        [&](const ioPath&, const ioPath& name) { return Core::DataOutputString::Create(written[name]); });
    AddPictures(2);
    store->SwapOut({0});
    store->SwapOut({1});
    store.reset();
    std::map<ioPath, std::string> expected;
    for (unsigned seed = 0; seed < 2; ++seed)
        CoreUtil::SaveRawFrame(Picture(seed), Core::DataOutputString::Create(expected[std::to_string(seed)]));
    EXPECT_TRUE(written == expected);
}

TEST_F(FrameStorageTest, TheSessionsNextStartDeletesTheRecordsThatItLeftAndNoIndexNames)
{
    WriteText(folder / "foreign", "keep");
    const ioPath ledger = folder / "session.records";
    store.emplace(folder.Path(), NumberedNames(), ledger);
    store->SetSynchronous(true);
    AddPictures(3);
    const Core::Property index = Save(*store);
    store->ConfirmIndex();
    store->ReplaceFrame(0, Picture(5)); // Its record stays while the saved index names it.
    AddPictures(2);
    store->SwapOut({0, 3, 4});

    // A crash can leave a name listed without its file, and another session may then take that name.
    (folder / "4").remove();
    FrameStorage other(
        folder.Path(), [] { return "4"; }, folder / "other.records");
    other.SetSynchronous(true);
    other.Add(Picture(7));
    other.SwapOut({0});
    ASSERT_THAT(Files(), ElementsAre("0", "1", "2", "3", "4", "5", "foreign", "other.records", "session.records"));

    // The process ends without a word, and the next one restores the saved session.
    FrameStorage next(folder.Path(), NumberedNames(), ledger);
    Load(index, next);
    next.TidyFolder();
    EXPECT_THAT(Files(), ElementsAre("0", "1", "2", "4", "foreign", "other.records", "session.records"));
    ExpectPictures(index, 3);

    // One that starts afresh needs none of them.
    FrameStorage fresh(folder.Path(), NumberedNames(), ledger);
    fresh.TidyFolder();
    EXPECT_THAT(Files(), ElementsAre("4", "foreign", "other.records"));
}

TEST_F(FrameStorageTest, TheLedgerStaysAsLargeAsWhatItListsAndStillListsAllOfIt)
{
    const ioPath ledger = folder / "session.records";
    store.emplace(folder.Path(), NumberedNames(), ledger);
    store->SetSynchronous(true);
    AddPictures(2);
    store->SwapOut({0, 1});
    // Each edit writes a record and the next one deletes it, which adds two lines: 6000 would take 34 KB.
    std::uint64_t largest = 0;
    for (int edit = 0; edit < 3000; ++edit) {
        store->Add(Picture(2));
        store->SwapOut({2});
        store->RemoveFrom(2);
        largest = std::max(largest, ledger.file_size());
    }
    EXPECT_LT(largest, 2048U);
    EXPECT_THAT(Files(), ElementsAre("0", "1", "session.records"));

    // The process ends without a word, and the next one starts afresh: the ledger still knows both records.
    FrameStorage next(folder.Path(), NumberedNames(), ledger);
    next.TidyFolder();
    EXPECT_THAT(Files(), IsEmpty());
}

TEST_F(FrameStorageTest, FramesThatCannotBeWrittenInTheBackgroundStayAndTheFailureIsToldOnce)
{
    WriteText(folder / "foreign", "keep");
    AddPictures(3);
    std::mutex mutex; // The handler and the factory run on the swap thread.
    std::vector<std::string> told;
    std::promise<void> firstTold;
    store->SetFailureHandler([&](const std::exception_ptr& error) {
        const std::scoped_lock lock(mutex);
        told.push_back(StorageErrorOf([&] { std::rethrow_exception(error); }).value_or("not a storage error"));
        if (told.size() == 1)
            firstTold.set_value();
        return true;
    });
    int attempts = 0;
    const auto factory = [&](const ioPath& path, const ioPath& name) {
        const std::scoped_lock lock(mutex);
        ++attempts;
        return Core::DataOutputFile::Create(path / name);
    };
    const auto attemptsAfterSwap = [&] {
        store->SwapOutAllExcept({});
        store->SetDataOutputFactory(factory); // Waits for the batch.
        const std::scoped_lock lock(mutex);
        return attempts;
    };
    store->SetDataOutputFactory(factory);
    {
        const FileSizeLimit full(100);
        store->SwapOutAllExcept({});
        ASSERT_EQ(firstTold.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(attemptsAfterSwap(), 4) << "one more frame is tried";
        EXPECT_EQ(store->GetDataSize(), 3 * Picture(0)->GetDataSize());
        for (unsigned seed = 0; seed < 3; ++seed)
            EXPECT_TRUE(SameFrame(store->GetFrame(seed), Picture(seed)));
    }

    // With room again, the one frame tried shows it, and then the others go.
    EXPECT_EQ(attemptsAfterSwap(), 5);
    EXPECT_EQ(store->GetDataSize(), 2 * Picture(0)->GetDataSize());
    EXPECT_EQ(attemptsAfterSwap(), 7);
    EXPECT_EQ(store->GetDataSize(), 0U);
    const Core::Property index = Save(*store);
    store.reset();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_THAT(told[0], testing::HasSubstr(folder.Path().utf8string()));
    EXPECT_THAT(Files(), testing::Contains("foreign"));
    ExpectPictures(index, 3);
}

TEST_F(FrameStorageTest, FramesThatCannotBeWrittenOnTheCallingThreadStayAndTheFailureIsToldOnce)
{
    store->SetSynchronous(true);
    AddPictures(3);
    std::vector<std::string> told;
    store->SetFailureHandler([&](const std::exception_ptr& error) {
        told.push_back(StorageErrorOf([&] { std::rethrow_exception(error); }).value_or("not a storage error"));
        return true;
    });
    const auto swapOutOnAFullDisk = [&] {
        const FileSizeLimit full(100);
        store->SwapOutAllExcept({});
        store->SwapOutAllExcept({});
    };
    swapOutOnAFullDisk();
    EXPECT_EQ(store->GetDataSize(), 3 * Picture(0)->GetDataSize());
    for (unsigned seed = 0; seed < 3; ++seed)
        EXPECT_TRUE(SameFrame(store->GetFrame(seed), Picture(seed)));
    ASSERT_EQ(told.size(), 1U);
    EXPECT_THAT(told[0], testing::HasSubstr(folder.Path().utf8string()));

    // With room again, one frame finds out, the others follow, and the next failure is told anew.
    store->SwapOutAllExcept({});
    store->SwapOutAllExcept({});
    EXPECT_EQ(store->GetDataSize(), 0U);
    store->Add(Picture(3));
    swapOutOnAFullDisk();
    EXPECT_EQ(told.size(), 2U);
    EXPECT_TRUE(SameFrame(store->GetFrame(3), Picture(3)));
}

TEST_F(FrameStorageTest, AFailureOnTheCallingThreadIsToldThereAloneThoughTheSwapThreadRunsMeanwhile)
{
    store->SetSynchronous(true);
    AddPictures(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex; // The swap thread would run the handler beside this one.
    std::vector<std::thread::id> tellers;
    store->SetFailureHandler([&](const std::exception_ptr&) {
        {
            const std::scoped_lock lock(mutex);
            tellers.push_back(std::this_thread::get_id());
        }
        if (std::this_thread::get_id() == caller) {
            // A batch in the background, which fails too, brings the swap thread round to where it tells failures.
            store->SetSynchronous(false);
            store->SwapOut({1});
            store->SetDataOutputFactory(
                [](const ioPath& path, const ioPath& name) { return Core::DataOutputFile::Create(path / name); });
        }
        return true;
    });
    {
        const FileSizeLimit full(100);
        store->SwapOut({0});
    }
    store.reset(); // Whatever the swap thread would tell, it has told.
    EXPECT_THAT(tellers, ElementsAre(caller));
}

TEST_F(FrameStorageTest, ARecordThatIsNotItsFrameCostsThatFrameAlone)
{
    std::string smaller;
    CoreUtil::SaveRawFrame(MakeMask(2, 2), Core::DataOutputString::Create(smaller));
    // Each damage, with what the errors say of it besides the record's path. None for a record that has gone.
    const std::pair<std::optional<std::string>, const char*> damages[] = {
        {"cut off", "cannot be read"},
        {smaller, "does not have its listed size"},
        {std::nullopt, "No such file or directory"},
    };
    for (const auto& [content, why] : damages) {
        SCOPED_TRACE(why);
        Open();
        AddPictures(2);
        const Core::Property index = Save(*store);
        store->SwapOutAllExcept({}); // Saving leaves the frames in memory, and their records are what is to be read.
        const ioPath record = folder / index["StorageItems"][0]["StorageItem"]["FileName"].GetString();
        if (content)
            WriteText(record, *content);
        else
            ASSERT_TRUE(record.remove());
        const auto expectNamed = [&](const std::optional<std::string>& error) {
            ASSERT_TRUE(error);
            EXPECT_THAT(*error, testing::HasSubstr(record.utf8string()));
        };

        // Found out when it is read, the loss blocks saving.
        expectNamed(StorageErrorOf([&] { store->GetFrame(0); }));
        EXPECT_THAT(StorageErrorOf([&] { store->GetFrame(0); }), testing::Optional(testing::HasSubstr(why)));
        EXPECT_TRUE(SameFrame(store->GetFrame(1), Picture(1)));
        expectNamed(StorageErrorOf([&] { Save(*store); }));

        // Found out when the index is loaded, it is as it was saved, and saved again as it is.
        Open();
        Load(index, *store);
        expectNamed(StorageErrorOf([&] { store->GetFrame(0); }));
        EXPECT_TRUE(SameFrame(store->GetFrame(1), Picture(1)));
        EXPECT_EQ(Save(*store), index);
    }
}

TEST_F(FrameStorageTest, SavingNoticesRecordsThatHaveVanished)
{
    AddPictures(2);
    Save(*store);
    store->SwapOutAllExcept({});
    store->GetFrame(0);
    (folder / "0").remove();
    ExpectPictures(Save(*store), 2); // It was still in memory.

    (folder / "1").remove();
    EXPECT_TRUE(StorageErrorOf([&] { Save(*store); }));
}

TEST_F(FrameStorageTest, WhicheverWriteFailsSavingThrowsAndNothingIsLost)
{
    WriteText(folder / "1", "foreign");
    int failures = 0;
    for (;; ++failures) {
        Open();
        AddPictures(1);
        const Core::Property earlier = Save(*store);
        store->Add(Picture(1));
        store->Add(Picture(2));
        FailWrite(failures);

        Core::Property index;
        const bool failed = StorageErrorOf([&] { index = Save(*store); }).has_value();
        EXPECT_EQ(failed, countdown < 0);
        ExpectPictures(earlier, 1);
        ExpectPictures(failed ? Save(*store) : index, 3);
        if (!failed)
            break;
    }
    EXPECT_EQ(failures, 9) << "header, pixels and close for each of three frames";
    EXPECT_EQ(ReadText(folder / "1"), "foreign");
}

TEST_F(FrameStorageTest, AFullDiskFailsTheSaveAndLeavesNoStump)
{
    AddPictures(1);
    {
        const FileSizeLimit limit(100);
        EXPECT_TRUE(StorageErrorOf([&] { Save(*store); }));
    }
    EXPECT_THAT(Files(), IsEmpty());
    ExpectPictures(Save(*store), 1);
}

TEST_F(FrameStorageTest, AReplacedFactoryGetsEveryFrameAndTheStoreKeepsThem)
{
    AddPictures(3);
    store->Add(nullptr);
    store->SwapOut({0, 1});
    std::map<ioPath, std::string> archive;
    store->SetDataOutputFactory(
        [&](const ioPath&, const ioPath& name) { return Core::DataOutputString::Create(archive[name]); });
    store->GetFrame(1);
    const Core::Property index = Save(*store);

    for (unsigned seed = 0; seed < 3; ++seed)
        EXPECT_TRUE(SameFrame(store->GetFrame(seed), Picture(seed)));
    store->RemoveFrom(0);
    store.reset();
    EXPECT_EQ(archive.size(), 3U);
    for (const auto& [name, record] : archive)
        WriteText(folder / name, record);
    ExpectPictures(index, 3);
}

// A rollback comes back to the frames of its mark, and the records written since for frames that went with it are no
// longer needed by anybody; those of the frames that stay are kept, inner marks or not.
TEST_F(FrameStorageTest, ARollbackDeletesTheRecordsOfTheFramesThatItTakesBack)
{
    store->SetSynchronous(true);
    AddPictures(1);
    store->Mark();
    store->Add(Picture(1));
    store->Mark();
    store->Add(Picture(2));
    store->SwapOut({0, 1, 2});
    ASSERT_EQ(Files().size(), 3U);

    store->ReturnToMark();
    EXPECT_EQ(Files().size(), 3U) << "the outer mark still names frame 1, and frame 2 may be gone through again";
    store->ReturnToMark();
    EXPECT_THAT(Files(), ElementsAre("0"));
    EXPECT_EQ(store->GetCount(), 1U);
    EXPECT_TRUE(SameFrame(store->GetFrame(0), Picture(0)));
}

TEST_F(FrameStorageTest, ListedRecordsGoOnlyWhenALaterSaveIsConfirmed)
{
    AddPictures(2);
    const Core::Property first = Save(*store);
    Open();
    Load(first, *store);
    store->ReplaceFrame(0, Picture(5));
    store->RemoveFrom(1);
    store->ConfirmIndex();
    Save(*store); // The host fails to write this one,
    store->ReplaceFrame(0, Picture(0));
    const Core::Property third = Save(*store);
    ExpectPictures(first, 2); // and may yet fail with this one.

    store->ConfirmIndex();
    EXPECT_EQ(Files().size(), 1U);
    ExpectPictures(third, 1);
}

TEST_F(FrameStorageTest, TheIndexNamesOnlyFilesInTheFolder)
{
    AddPictures(1);
    store->Add(nullptr);
    Core::Property index = Save(*store);
    Core::Property& entry = (*index["StorageItems"].ChildAt(0))["StorageItem"];
    EXPECT_THAT(KeysOf(entry), ElementsAre("FileName", "Width", "Height", "AspectX", "AspectY"));
    EXPECT_EQ(index["StorageItems"][1]["StorageItem"]["FileName"].GetString(), "");

    entry.SetChild("FileName", "../elsewhere/0");
    ExpectPictures(index, 1);
    for (const char* name : {"..", "."}) {
        entry.SetChild("FileName", name);
        Open();
        EXPECT_THAT(StorageErrorOf([&] { Load(index, *store); }),
                    testing::Optional(testing::HasSubstr("\"" + std::string(name) + "\"")));
    }
}

TEST_F(FrameStorageTest, AnIndexThatNamesOtherFilesDeletesNoneOfThemWhenItsFramesGo)
{
    const ioPath ledger = folder / "session.records";
    store.emplace(folder.Path(), NumberedNames(), ledger);
    AddPictures(3);
    Core::Property index = Save(*store);
    const std::map<std::string, std::string> others = {
        {"session.json", "{}"}, {"notes.txt", "the host's"}, {"other.records", ""}};
    for (std::size_t item = 0; const auto& [name, content] : others) {
        WriteText(folder / name, content);
        (*index["StorageItems"].ChildAt(item++))["StorageItem"].SetChild("FileName", name);
    }

    Open();
    Load(index, *store);
    store->RemoveFrom(0);
    Save(*store);
    store->ConfirmIndex();
    for (const auto& [name, content] : others)
        EXPECT_EQ(ReadText(folder / name), content) << name;
}

TEST_F(FrameStorageTest, WithoutAFolderNothingIsWritten)
{
    store.emplace("", [] { return "record-in-the-working-directory"; });
    store->SetSynchronous(true);
    AddPictures(1);
    store->SwapOut({0});
    EXPECT_TRUE(StorageErrorOf([&] { Save(*store); }));
    EXPECT_NE(store->GetDataSize(), 0U);
    EXPECT_FALSE(ioPath("record-in-the-working-directory").remove());
}

} // namespace
} // namespace Dravik::Lumetra
