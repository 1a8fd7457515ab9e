/*
 * Checks how the history records, undoes, counts and saves selection masks, and how MaskCounter
 * counts their pixels. Rectangles are given as left, right, top and bottom, with right and bottom
 * exclusive. Tests add masks through Select or AddMask, move with Undo, Redo or ResetMask, and
 * compare the current mask with one built afresh.
 */
#include "history/Support.h"

#include "Undo/MaskCounter.h"

namespace Dravik::Lumetra {
namespace {

using HistoryMasks = HistoryFixture;

TEST_F(HistoryMasks, UndoTouchesNoMaskThatWasHandedOutOrWritten)
{
    Select({0, 4, 0, 4});
    Select({2, 9, 2, 9});
    Save(*history);
    const FramePtr held = CurrentMask();

    history->Undo();
    // The caller still holds the second mask, so Undo may not restore the old pixels inside that
    // same frame.
    EXPECT_TRUE(SameFrame(held, Mask({2, 9, 2, 9})));
    Save(*history);
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({0, 4, 0, 4})));
}

TEST_F(HistoryMasks, AStepKeepsOnlyAClipOfWhatItChanged)
{
    Select({0, 4, 0, 4});
    const std::uint64_t before = history->GetDataSize();
    const FramePtr wider = Mask({0, 6, 0, 4});
    // The rectangle names what differs from the current mask: 2 columns by 4 rows, so 8 bytes are
    // added at one byte a pixel, not the 24 of the whole selection.
    history->AddMask(wider, {{4, 6, 0, 4}, {}});
    EXPECT_EQ(history->GetDataSize(), before + 8);
}

TEST_F(HistoryMasks, ClearingIsUndoneWhateverRectangleItNamed)
{
    Select({5, 9, 3, 7});
    // The named rectangle does not even touch the selection. Clearing removes the whole mask all
    // the same, so the step has to keep the old selection's area for Undo.
    history->AddMask(nullptr, {{0, 1, 0, 1}, {}});
    EXPECT_FALSE(CurrentMask());
    EXPECT_EQ(history->GetMaskInfo(kNoIndex).Rect, CropInfo::Empty());
    history->Undo();
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({5, 9, 3, 7})));
}

TEST_F(HistoryMasks, NothingIsRecordedWithoutPixelsToChange)
{
    // Without a mask the rectangle is inside out, with its left edge at kWidth and its right at 0,
    // so it holds no pixel.
    EXPECT_EQ(history->GetMaskInfo(kNoIndex).Rect, (CropInfo{kWidth, 0, kHeight, 0}));
    history->AddMask(nullptr, {{0, 5, 0, 5}, {}});
    // From 3 to 3 is no column at all, and the next rectangle starts at kWidth, just past the last
    // column.
    history->AddMask(Mask({0, 5, 0, 5}), {{3, 3, 0, 5}, {}});
    history->AddMask(Mask({0, 5, 0, 5}), {{kWidth, kWidth + 5, 0, 5}, {}});
    Select({});
    history->ResetMask(0);
    history->ResetMask(kNoIndex);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_THAT(events.Take(), IsEmpty());
}

TEST_F(HistoryMasks, RectanglesBeyondThePictureAreClipped)
{
    const CropInfo huge{2, UINT32_MAX, 2, UINT32_MAX};
    history->AddMask(Mask({2, 4, 2, 4}), {huge, {}});
    history->AddMask(Mask({5, 9, 3, 6}), {huge, {}});
    history->ResetMask(1);

    // Two masks and the reset make three steps, so moves 0 to 2 undo them and moves 3 to 5 redo
    // them. The count is compared with the mask's actual bytes at every stop, and each state is
    // also saved and reopened.
    for (int move = 0; move < 6; ++move) {
        move < 3 ? history->Undo() : history->Redo();
        const FramePtr mask = CurrentMask();
        EXPECT_EQ(history->GetMaskPixelCount({}), mask ? CountBytes(mask, 255) : 0) << "move " << move;
        Reopen(Save(*history));
    }
}

TEST_F(HistoryMasks, APixelCountsOnceHoweverOftenItsValueIsListed)
{
    Select({0, 2, 0, 1});
    EXPECT_EQ(history->GetMaskPixelCount({255, 255}), 2U);
    // The value 90 does not occur in this mask and adds nothing, while 255 gives its 2 pixels.
    EXPECT_EQ(history->GetMaskPixelCount({90, 255, 90}), 2U);
}

TEST_F(HistoryMasks, AMaskOfAnotherSizeThanThePictureIsRefused)
{
    const auto errorOf = [](const std::function<void()>& action) -> std::optional<LumetraError> {
        try {
            action();
        } catch (const LumetraException& error) {
            return *boost::get_error_info<TagLumetraErrorCode>(error);
        }
        return std::nullopt;
    };
    Select({2, 4, 2, 4});
    events.Take();
    const std::uint64_t revision = history->GetMaskRevision(kNoIndex);
    const CropInfo whole{0, kWidth, 0, kHeight};

    // The last of these has the right width and is only one row too tall, so comparing widths
    // alone would let it through.
    for (const FramePtr& mask : {MakeMask(50, 50, {0, 50, 0, 50}), MakeMask(3, 3, {0, 3, 0, 3}),
                                 MakeMask(kWidth, kHeight + 1, {0, kWidth, 0, kHeight + 1})}) {
        const std::uint32_t where = mask->GetFrameInfo().Width;
        EXPECT_EQ(errorOf([&] { history->AddMask(mask, {whole, {}}); }), LumetraError::MaskSizeMismatch) << where;
        EXPECT_EQ(errorOf([&] { history->AddMaskVideo(mask); }), LumetraError::MaskSizeMismatch) << where;
        EXPECT_EQ(errorOf([&] { history->AddSettings(Edit(), Picture(1), mask, {}); }), LumetraError::MaskSizeMismatch)
            << where;
        EXPECT_EQ(errorOf([&] { history->ReplaceCurrent(Edit(), Picture(1), mask, {}); }),
                  LumetraError::MaskSizeMismatch)
            << where;
    }
    // A refusal has to come before any change: AddSettings and ReplaceCurrent were also given
    // Picture(1), yet the picture, indexes, revision and events are as before.
    EXPECT_EQ(history->GetCount(), 1U);
    EXPECT_EQ(history->GetCurrentMaskIndex(), 1U);
    EXPECT_EQ(history->GetMaskRevision(kNoIndex), revision);
    EXPECT_TRUE(SameFrame(CurrentPicture(), Picture(0)));
    EXPECT_THAT(events.Take(), IsEmpty());
}

TEST_F(HistoryMasks, ResetMaskReachesUndoneStates)
{
    Select({0, 2, 0, 2}, 90);
    Select({4, 8, 4, 8}, 91);
    history->Undo();
    history->Undo();

    // State 2 lies ahead of the current state 0. Its mask is taken over as a new step at index 1,
    // and the undone steps are cut, so nothing is left to redo.
    history->ResetMask(2);
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({4, 8, 4, 8}, 91)));
    EXPECT_EQ(history->GetCurrentMaskIndex(), 1U);
    EXPECT_FALSE(history->CanRedo());
}

// A step may begin with a mask of its own, which is its state 0: ResetMask(0) clears that too, undoably.
TEST_F(HistoryMasks, ResetMaskToNoneClearsTheMaskThatAStepBeganWith)
{
    history->AddSettings(Edit(), Picture(1), Mask({1, 3, 1, 3}), {});
    history->ResetMask(0);
    EXPECT_FALSE(CurrentMask());
    EXPECT_EQ(history->GetCurrentMaskIndex(), 1U);
    // The clearing is a mask step within the settings step, so Undo brings the mask back and the
    // index stays at 1.
    history->Undo();
    EXPECT_TRUE(SameFrame(CurrentMask(), Mask({1, 3, 1, 3})));
    EXPECT_EQ(history->GetCurrentIndex(), 1U);
}

TEST_F(HistoryMasks, ResetMaskFreesTheStepsThatItCuts)
{
    Select({0, 2, 0, 2});
    std::vector<std::uint64_t> sizes;
    for (int round = 0; round < 3; ++round) {
        Select({4, 8, 4, 8});
        history->Undo();
        // The Undo above leaves a selection that could be redone. ResetMask cuts it, and its data
        // must go too, or the sizes below would not match.
        history->ResetMask(0);
        sizes.push_back(history->GetDataSize());
        history->Undo();
    }
    // The picture and the clip that the clearing took; the first selection had no mask before it.
    EXPECT_THAT(sizes, testing::Each(4 * kWidth * kHeight + 2 * 2));
}

TEST(MaskCounter, CountsRunsAndNoiseAlike)
{
    const FramePtr mask = NoiseFrame(PixFmt::Gray, 300, 9);
    mask->Fill(Proc::Color::White(), {10, 290, 0, 5});
    // The view starts inside the frame and is narrower than it, so the counter must step over the
    // bytes between rows. It takes in both the white block and plain noise.
    const FramePtr view = mask->View({3, 297, 1, 8});
    const MaskCounter counter(view->GetPlane());

    // Stopping at 0 keeps the unsigned value from wrapping round to 255. Zero means unselected and
    // is left out of the total below.
    for (std::uint8_t value = 255; value > 0; --value)
        EXPECT_EQ(counter.GetPixelCount({value}), CountBytes(view, value));
    EXPECT_EQ(counter.GetPixelCount(), view->GetDataSize() - CountBytes(view, 0));
    // Unlike the history's own count, the counter adds a value as often as it is listed, so
    // callers must drop duplicates first.
    EXPECT_EQ(counter.GetPixelCount({0, 255, 255}), 2 * CountBytes(view, 255));
}

TEST(MaskCounter, ATotalWithoutDetailsIsAPlainSelection)
{
    Core::Property tree;
    tree.SetChild("PixelCount", 12);
    MaskCounter counter;
    Load(tree, counter);
    // Only the total was loaded, so asking for a single value is answered with all 12 pixels.
    EXPECT_EQ(counter.GetPixelCount({90}), 12U);
}

} // namespace
} // namespace Dravik::Lumetra
