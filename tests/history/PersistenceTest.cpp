/*
 * Tests what a history leaves outside memory: the property tree of a saved session and the record
 * files in its folder. The tests build a history, save it to a tree, often change one value in the
 * tree or one file on disk, and reopen it to see whether it loads the same, is refused or fails on
 * use. At finds the node to inspect or damage, and SaveOneOfEverything gives several tests the
 * same known layout. The later tests cover when frames move to disk, which records survive a
 * release, and how owners share a frame.
 */
#include "history/Support.h"

#include "Undo/LumetraUndo.h"

#include <filesystem>
#include <sstream>
#include <utility>

namespace Dravik::Lumetra {
namespace {

/// Follows a path such as "Items/0/Mask", in which a number is a position in a list.
Core::Property& At(Core::Property& tree, const std::string& path)
{
    Core::Property* node = &tree;
    std::istringstream parts(path);
    // An empty path yields no parts and so returns the root itself, which the first row of the
    // layout test uses. The result refers into the tree, so writing to it changes the tree.
    for (std::string part; std::getline(parts, part, '/');)
        node = std::isdigit(part[0]) ? node->ChildAt(std::stoul(part)).get() : &(*node)[part];
    return *node;
}

class HistoryStorage : public HistoryFixture
{
protected:
    ioPath WriteImage(const std::string& name, char grey)
    {
        // A binary PGM file of two pixels in one row, both with the byte value of the given
        // character: 'a' gives 97 twice.
        WriteText(images / name, "P5 2 1 255\n" + std::string(2, grey));
        return images / name;
    }

    /// Frames 0 to 3 are the pictures and masks of two steps, 4 is a mask clip, 5 a shape's and 6 a background.
    Core::Property SaveOneOfEverything()
    {
        // The order of these calls fixes the frame numbers and the undo entries that the tests
        // below name by index. The fixture has already added step 0.
        AddStep(1);
        Select({1, 3, 1, 3}, 91);
        history->AddShape(NewShape<PixmapInfo>(), Picture(2));
        history->GetBackgroundVideo(WriteImage("sky.pgm", 'a'));
        history->GetUndoManager()->SetCurrentTool(Tool::CROP);
        return Save(*history);
    }

    // A folder apart from the history's own, so listing that one shows records and no test images.
    TempDir images;
};

TEST_F(HistoryStorage, TheSavedFormIsStableAndLoadsBackTheSame)
{
    Core::Property tree = SaveOneOfEverything();
    const std::pair<const char*, std::vector<std::string>> layout[] = {
        {"", {"Shape", "UndoManager", "Frames", "Background", "Index", "Items"}},
        {"Items/1", {"Info", "FrameIndex", "Mask"}},
        {"Items/1/Mask", {"Index", "Items", "IsSaved", "MaskCounter", "MaskInfo"}},
        {"Items/1/Mask/MaskCounter", {"PixelCount", "PixelCountDetail"}},
        {"Items/1/Mask/MaskCounter/PixelCountDetail/0", {"PixelCountDetailId", "PixelCountDetailVal"}},
        {"Shape/Items/0", {"Name", "Data"}},
        {"Shape/Items/0/Data/Items/1", {"Info", "FrameIndex"}},
        {"UndoManager", {"ToolName", "Index", "Storage"}},
        {"Background/Items/0", {"Path", "Index"}},
    };
    for (const auto& [path, keys] : layout)
        EXPECT_EQ(KeysOf(At(tree, path)), keys) << path;
    // Undo entries 0 to 3 are the opened image, the step, the selection and the shape. Each names
    // the participant that moves: the history itself for a selection, a numbered item for a shape.
    EXPECT_EQ(At(tree, "UndoManager/Storage/2/ItemList/0/Item").GetString(), "LumetraUndo");
    EXPECT_EQ(At(tree, "UndoManager/Storage/3/ItemList/0/Item").GetString(), "Item_00000000");

    const Ptr<ILumetraUndo> loaded = Reopen(tree);
    EXPECT_EQ(loaded->GetDrawableFrameInfo(), Picture(1)->GetFrameInfo());
    // Nothing has been read from the records yet, so the frame info above was answered without
    // loading the picture.
    EXPECT_EQ(loaded->GetDataSize(), 0U);
    EXPECT_EQ(Save(*loaded), tree);
}

TEST_F(HistoryStorage, DamagedHistoriesAreRefused)
{
    const Core::Property sound = SaveOneOfEverything();
    // Several values are the first ones out of range: 2 where there are two steps or two states, 7
    // where the frames are 0 to 6, 256 where a byte ends at 255, and 4 where the undo list has
    // four entries.
    const std::pair<const char*, Core::PropertyValue> damage[] = {
        {"Index", 2},
        {"Index", kNoIndex},
        {"Items", "no list"},
        {"Items/0/FrameIndex", 7},
        {"Items/0/FrameIndex", kNoIndex},
        {"Items/0/Mask", "no node"},
        {"Items/1/Mask/Index", 2},
        {"Items/1/Mask/Items/1/FrameIndex", 7},
        {"Items/1/Mask/Items/1/FrameIndex", 0}, // A mask undo would overwrite the opened image.
        {"Items/1/Mask/Items/1/FrameIndex", 3},
        {"Items/1/Mask/MaskCounter/PixelCountDetail/0/PixelCountDetailId", 256},
        {"Frames", "no node"},
        {"Frames/StorageItems/0/StorageItem/FileName", ""},
        {"Frames/StorageItems/0/StorageItem/FileName", "2"},
        {"Frames/StorageItems/2/StorageItem/Width", 60000},
        {"Frames/StorageItems/3/StorageItem/Width", 2}, // Smaller than its selection.
        {"Background/Items/0/Index", kNoIndex},
        {"Shape/Items/0/Data", "no node"},
        {"Shape/Items/0/Data/Index", 2},
        {"Shape/Items/0/Data/Items/0/Info", "no node"},
        {"Shape/Items/0/Data/Items/0/Info/Index", 1},
        {"Shape/Items/0/Data/Items/0/FrameIndex", 7},
        {"UndoManager/Index", 4},
        {"UndoManager/Index", kNoIndex},
        {"UndoManager/Storage/1/ItemList/0/Item", "Item_00000001"},
    };
    for (const auto& entry : damage) {
        Core::Property tree = sound;
        At(tree, entry.first).CopyDataFrom(Core::Property("", entry.second));
        // Goes on after a failure, so one damage that is accepted does not hide the others; the
        // path names the row.
        EXPECT_TRUE(StorageErrorOf([&] { Reopen(tree); })) << entry.first;
    }
}

TEST_F(HistoryStorage, AStoredMaskThatIsAPictureIsRefusedWhenItIsUsed)
{
    Core::Property tree = SaveOneOfEverything();
    // Frames 2 and 3 are the picture and the mask of step 1. After the swap every index still
    // points at an existing record, and only the content is of the wrong kind.
    std::swap(At(tree, "Frames/StorageItems/2/StorageItem"), At(tree, "Frames/StorageItems/3/StorageItem"));
    EXPECT_TRUE(StorageErrorOf([&] { Reopen(tree)->GetMaskVideo(kNoIndex); }));
}

TEST_F(HistoryStorage, AGroupOfMovesCannotBeTakenWhenOneOfThemNeedsADamagedRecord)
{
    // Each group is one undo step of two moves, and the damaged record is needed by its farther move only.
    struct Case
    {
        // Whether the group consists of two mask steps instead of two steps.
        bool Masks;
        // Whether the group is undone before saving, so that redo is the move under test.
        bool Undone;
        const char* Damaged;
    };
    // Undoing the group of steps goes from 3 over 2 to 1 and ends on the picture of step 1;
    // redoing it ends on step 3. With masks, the record of state 2 serves the move from 2 back to
    // 1, and that of state 3 the move from 2 on to 3.
    const Case cases[] = {
        {false, false, "Items/1"},
        {false, true, "Items/3"},
        {true, false, "Items/1/Mask/Items/2"},
        {true, true, "Items/1/Mask/Items/3"},
    };
    for (const auto& [masks, undone, damaged] : cases) {
        history = ILumetraUndo::Create(folder.Path(), NumberedNames());
        history->AddSettings(ResetStep(), Picture(0), nullptr, {});
        AddStep(1);
        if (masks)
            Select({0, 2, 0, 2});
        {
            const auto group = Transaction();
            for (const std::uint32_t seed : {2U, 3U})
                masks ? Select({0, seed + 1, 0, seed + 1}) : AddStep(seed);
        }
        if (undone)
            history->Undo();
        const std::pair position(history->GetCurrentIndex(), history->GetCurrentMaskIndex());
        Core::Property tree = Save(*history);
        const auto canMove = [&](const ILumetraUndo& loaded) { return undone ? loaded.CanRedo() : loaded.CanUndo(); };
        // The same tree with whole records can move, so the refusal below comes from the shortened
        // file alone.
        EXPECT_TRUE(canMove(*Reopen(tree))) << damaged;
        const auto frame = At(tree, std::string(damaged) + "/FrameIndex").GetInt();
        const ioPath record =
            folder / At(tree, "Frames/StorageItems/" + std::to_string(frame) + "/StorageItem/FileName").GetString();
        // The file stays in place and lacks just its last byte.
        std::filesystem::resize_file(record.c_str(), record.file_size() - 1);

        const Ptr<ILumetraUndo> loaded = Reopen(tree);
        EXPECT_FALSE(canMove(*loaded)) << damaged;
        EXPECT_TRUE(StorageErrorOf([&] { undone ? loaded->Redo() : loaded->Undo(); })) << damaged;
        // The nearer move has a whole record and could succeed alone. The position must still be
        // the saved one, so the group moves completely or not at all.
        EXPECT_EQ(std::pair(loaded->GetCurrentIndex(), loaded->GetCurrentMaskIndex()), position) << damaged;
    }
}

TEST_F(HistoryStorage, SwappingStartsExactlyAtTheThreshold)
{
    const auto bytes = [](std::uint32_t width, std::uint32_t height) {
        return Proc::DataVideoFF::Create(PixFmt::Gray, {width, height});
    };
    // The large picture is the current one, which stays in memory, so its pixels are never touched.
    const FramePtr large = bytes(16000, 16383);
    for (const ioPath& path : {folder.Path(), ioPath()}) {
        history = ILumetraUndo::Create(path, NumberedNames());
        history->SetSynchronous(true);
        history->AddSettings(ResetStep(), MakeMask(15999, 1), nullptr, {});
        history->AddSettings(Edit(), large, nullptr, {});
        EXPECT_EQ(history->GetDataSize(), 262'143'999U);

        history->AddShape(NewShape(), MakeMask(1, 1));
        history->CheckMemory();
        // With a folder, all but the current picture leaves memory. With an empty path there is
        // nowhere to put frames, so the full sum stays.
        EXPECT_EQ(history->GetDataSize(), path.empty() ? 262'144'000U : large->GetDataSize());
        EXPECT_TRUE(SameFrame(history->GetVideoOriginal(), MakeMask(15999, 1)));
    }
}

TEST_F(HistoryStorage, AReleaseLeavesOnlyTheRecordsThatTheSavedSessionNames)
{
    constexpr std::uint64_t kThreePictures = 3 * kWidth * kHeight * 4;
    history = MakeRef<LumetraUndo>(folder.Path(), NumberedNames(), kThreePictures);
    history->SetSynchronous(true);
    history->AddSettings(ResetStep(), Picture(0), nullptr, {});
    Core::Property saved;
    for (unsigned edit = 1; edit <= 40; ++edit) {
        AddStep(edit);
        Select({0, 1 + edit % kWidth, 0, kHeight});
        if (edit % 8 == 0)
            history->Undo(); // The next edit cuts off a step that has records.
        // The session is saved early, so edits 6 to 40 go on making records that it does not name.
        if (edit == 5) {
            saved = Save(*history);
            history->ConfirmSessionSaved();
        }
    }
    // Without this the check after the release could pass on a history that never wrote the extra
    // records.
    ASSERT_GT(ListFolder(folder.Path()).size(), 40U) << "frames have been swapped out";

    // Releasing the history is what clears the folder.
    history = nullptr;
    std::vector<std::string> named;
    for (const Core::Property& item : At(saved, "Frames/StorageItems"))
        if (const std::string name = item["StorageItem"]["FileName"].GetString(); !name.empty())
            named.push_back(name);
    EXPECT_THAT(ListFolder(folder.Path()), testing::UnorderedElementsAreArray(named));
    EXPECT_TRUE(SameFrame(Reopen(saved)->GetVideo(kNoIndex), Picture(5)));
}

TEST_F(HistoryStorage, BackgroundsAreDecodedOnceAndOutliveTheRedoCut)
{
    history->SetSynchronous(true);
    const ioPath sky = WriteImage("sky.pgm", 'a');
    AddStep(1);
    const FramePtr first = history->GetBackgroundVideo(sky);
    EXPECT_EQ(first->GetPixelFormat(), PixFmt::Bgr);
    sky.remove();
    // The file is gone by now, and the comparison is of pointers: the same frame object must come
    // back.
    EXPECT_EQ(history->GetBackgroundVideo(sky), first);
    EXPECT_THROW(history->GetBackgroundVideo(images / "missing.pgm"), Exception);

    const std::uint64_t withOne = history->GetDataSize();
    EXPECT_EQ(history->GetBackgroundVideo(WriteImage("sea.pgm", 'b'))->GetPixel(0, 0), Proc::Color('b', 'b', 'b'));
    // Both images have the same size, so an unchanged sum means that one came in as the other went
    // out.
    EXPECT_EQ(history->GetDataSize(), withOne) << "the first has left memory";

    history->Undo();
    AddStep(2);
    // The step added after the undo cuts the redo part. The background must survive that and the
    // reload, as its image file can no longer be read.
    EXPECT_TRUE(SameFrame(Reopen(Save(*history))->GetBackgroundVideo(sky), first));
}

// A stored history may have several owners of one record: steps, a shape or a background. A redo cut that drops a
// step frees its frame only where nothing that stays names it.
TEST_F(HistoryStorage, ARedoCutLeavesTheFrameThatADroppedStepSharesWithWhatStays)
{
    // Of the picture's size, as a step's picture must be.
    const ioPath sky = images / "sky.pgm";
    WriteText(sky, "P5 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " 255\n" +
                       std::string(std::size_t{kWidth} * kHeight, 'a'));
    AddStep(1);
    history->AddShape(NewShape<PixmapInfo>(), Picture(3));
    const FramePtr background = history->GetBackgroundVideo(sky);
    AddStep(2);
    const Core::Property saved = Save(*history);
    // Without the image file, the background can only come from the stored frame.
    sky.remove();

    // The dropped step names the frame of what stays; each owner shows its own picture when looked at.
    const struct
    {
        const char* Owner;
        const char* Shared; ///< Where the saved tree names the frame.
        // Takes a const history so that one signature serves all three owners; the background case
        // casts the const away because its getter is not const.
        std::function<FramePtr(const ILumetraUndo&)> Shows;
        FramePtr Expected;
    } cases[] = {
        {"a step", "Items/1/FrameIndex", [](const ILumetraUndo& h) { return h.GetVideo(1); }, Picture(1)},
        {"a shape", "Shape/Items/0/Data/Items/1/FrameIndex",
         [](const ILumetraUndo& h) { return h.GetShapeVideo(0, kNoIndex); }, Picture(3)},
        {"a background", "Background/Items/0/Index",
         [&](const ILumetraUndo& h) { return const_cast<ILumetraUndo&>(h).GetBackgroundVideo(sky); }, background},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Owner);
        Core::Property tree = saved;
        // Step 2 now names a frame that another owner uses. The undo and the new step below drop
        // step 2, and freeing its frame blindly would take the picture from that owner.
        At(tree, "Items/2").SetChild("FrameIndex", At(tree, test.Shared).GetInt());
        history = Reopen(tree);
        ASSERT_TRUE(SameFrame(test.Shows(*history), test.Expected));
        history->Undo();
        ASSERT_EQ(history->GetCurrentIndex(), 1U);
        AddStep(5);
        EXPECT_EQ(history->GetCount(), 3U);
        EXPECT_TRUE(SameFrame(test.Shows(*history), test.Expected));
        EXPECT_TRUE(SameFrame(history->GetVideo(1), Picture(1)));

        // Declared outside the macro so that it can be used afterwards. It stays null when
        // reopening throws, and the loop goes on with the next owner.
        Ptr<ILumetraUndo> restored;
        EXPECT_NO_THROW(restored = Reopen(Save(*history)));
        if (!restored)
            continue;
        EXPECT_TRUE(SameFrame(test.Shows(*restored), test.Expected));
        EXPECT_TRUE(SameFrame(restored->GetVideo(2), Picture(5)));
    }
}

} // namespace
} // namespace Dravik::Lumetra
