/*
 * Draws strokes with the selection, background removal, clone and effect tools, and checks the
 * mask bytes, the picture and the history that they leave. The fixture keeps the source picture
 * and an editor on a copy of it; a test chooses a tool, sets a brush, sends points and reads the
 * mask back. Some tools go on working on another thread after the stop, so tests wait with Settle
 * or WaitForApply before they look. Pictures with a known shape, a disc or two halves, make the
 * expected selection countable. The parameterized tests at the end run one sequence of strokes
 * over many tools.
 */
#include "support/Editor.h"

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <glog/logging.h>

#include <condition_variable>
#include <mutex>
#include <random>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using Proc::Color;
using Proc::CropInfo;
using Proc::FramePtr;

constexpr std::uint32_t kWidth = 100;
constexpr std::uint32_t kHeight = 80;
// Stands for "no point": a stroke started or stopped with it adds no position of its own.
constexpr int kNone = ILumetraDrawerPainter::MAX_POS;
// The three marks are byte values that the brush writes into the mask, so a test can count the
// pixels of one kind.
constexpr std::uint8_t kForeground = ILumetraBrush::INDEX_SELECT_FOREGROUND;
constexpr std::uint8_t kBackground = ILumetraBrush::INDEX_SELECT_BACKGROUND;
constexpr std::uint8_t kRefine = ILumetraBrush::INDEX_SELECT_REFINE_EDGE;
constexpr Color kRed{255, 0, 0};
constexpr Color kBlue{0, 0, 255};

/// A red disc on blue, its rim blurred by `blur` pixels.
FramePtr Disc(double blur = 0, std::uint32_t width = kWidth, std::uint32_t height = kHeight)
{
    // Radius and centre do not depend on the size of the picture, so the same strokes hit the disc
    // in a larger one too.
    constexpr double kRadius = 20;
    const FramePtr hard = MakeFrame(PixFmt::Rgb, width, height, [](std::uint32_t x, std::uint32_t y) {
        return std::hypot(x - 50.0, y - 40.0) <= kRadius ? kRed : kBlue;
    });
    if (blur == 0)
        return hard;
    Proc::SettingsEffectBlur soften;
    soften.SetDevX(blur);
    soften.SetDevY(blur);
    return Proc::RunEffect(soften, hard);
}

// Counting in a rectangle and then in the whole mask, with equal results, proves that nothing lies
// outside the rectangle.
std::uint64_t CountIn(const FramePtr& mask, const CropInfo& rect, std::uint8_t value)
{
    return CountBytes(mask->View(rect), value);
}

class SelectionTools : public testing::Test
{
protected:
    // The editor works on a deep copy, so the source stays as it was and can be compared with at
    // the end.
    explicit SelectionTools(const FramePtr& picture = NoiseFrame(PixFmt::Rgb, kWidth, kHeight))
        : source(picture), editor(picture->Copy(Proc::CopyMode::Deep))
    {
        UseBrush(4);
    }

    void UseBrush(std::uint32_t size, std::int32_t index = kForeground)
    {
        SettingsBrush brush;
        brush.SetSize(size);
        brush.SetIndex(index);
        editor->SetBrushSettings(brush);
    }

    // The settings that come back are the ones the editor uses. A test may still change them
    // before the stroke starts, as the clone stamp test does with its offset.
    template <class Settings>
    Ptr<Settings> Choose(FramePtr preparedMask = nullptr)
    {
        Ptr<Settings> settings = Settings::Create();
        editor->SetPainterSettings(settings, std::move(preparedMask));
        return settings;
    }

    using Points = std::vector<std::pair<int, int>>;

    // Needs at least one point. The first one starts the stroke and the others are painted; the
    // stop adds none, so a single point makes a click.
    void Stroke(const Points& points, bool apply = true)
    {
        auto point = points.begin();
        editor->PaintStart(point->first, point->second);
        while (++point != points.end())
            editor->Paint(point->first, point->second);
        EXPECT_TRUE(editor->PaintStop(kNone, kNone, apply));
    }

    /// Returns when the work that the last stroke left behind is done.
    void Settle()
    {
        // This empty stroke is made for its waiting alone. It is cancelled at once and leaves no
        // step.
        editor->PaintStart(kNone, kNone);
        editor->PaintCancel(true);
    }

    // Null as long as there is no selection.
    FramePtr Mask() const { return editor->GetMaskVideo(kNoIndex); }

    const FramePtr source;
    Editor editor;
};

// Selects with a brush of size 4 and then with a lasso, and compares the number of selected pixels
// with the area drawn over.
TEST_F(SelectionTools, BrushLassoAndWandSelectWhatTheyAreDrawnOver)
{
    Choose<SettingsPainterSelBrush>();
    Stroke({{10, 10}, {20, 10}});
    // A brush of size 4 reaches from 8 to 11 around 10 and from 18 to 21 around 20, which makes a
    // box of 14 by 4 = 56 pixels. The rounded ends leave out four of them.
    EXPECT_EQ(CountIn(Mask(), {8, 22, 8, 12}, kForeground), 52U);
    EXPECT_EQ(CountIn(Mask(), {8, 22, 8, 12}, kForeground), CountBytes(Mask(), kForeground));

    // Clears the brush stroke first, or the counts for the lasso would include it.
    editor->ResetMask(0);
    Choose<SettingsPainterSelLasso>();
    Stroke({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}});
    // The outline itself is selected too, so columns and rows 10 to 50 count: 41 * 41 = 1681.
    EXPECT_EQ(CountIn(Mask(), {10, 51, 10, 51}, kForeground), 1681U);
    EXPECT_EQ(CountBytes(Mask(), 0), kWidth * kHeight - 1681);
}

// The inversion comes in the middle of the stroke. The 52 pixels painted before it end up clear,
// and the other 8000 - 52 = 7948 get the index of the brush.
TEST_F(SelectionTools, InvertingAStrokeSelectsTheRestWithTheStrokesIndex)
{
    Choose<SettingsPainterSelBrush>();
    editor->PaintStart(10, 10);
    editor->Paint(20, 10);
    editor->InvertMask();
    EXPECT_TRUE(editor->PaintStop(kNone, kNone, true));
    EXPECT_EQ(CountIn(Mask(), {8, 22, 8, 12}, 0), 52U);
    EXPECT_EQ(CountBytes(Mask(), kForeground), kWidth * kHeight - 52);
}

// A stroke that comes from far away costs only its part near the picture, and paints what a short one would.
TEST_F(SelectionTools, AStrokeFromFarAwayPaintsWhatAShortOneDoes)
{
    // Large enough that walking along the stroke pixel by pixel would be felt, yet still within 32
    // bits.
    constexpr int kFar = 1'000'000'000;
    // Each long stroke lies on the same straight line as its short partner. The third one, for
    // example, runs down the diagonal through (50, 40), on which (-20, -30) lies as well. In the
    // last pair even the difference of the coordinates no longer fits into an int.
    const std::pair<Points, Points> kStrokes[] = {
        {{{-kFar, 40}, {50, 40}}, {{-20, 40}, {50, 40}}},
        {{{30, kFar}, {30, 20}}, {{30, 100}, {30, 20}}},
        {{{50 - kFar, 40 - kFar}, {50, 40}}, {{-20, -30}, {50, 40}}},
        {{{INT32_MIN, INT32_MIN}, {INT32_MAX - 1, INT32_MAX - 1}}, {{-10, -10}, {90, 90}}},
    };
    Choose<SettingsPainterSelBrush>();
    for (const auto& [far, near] : kStrokes) {
        Stroke(far);
        const FramePtr painted = Mask();
        editor->Undo();
        Stroke(near);
        EXPECT_TRUE(SameFrame(painted, Mask()));
        // Two empty masks would be equal too, so something must have been painted.
        EXPECT_GT(CountBytes(painted, kForeground), 0U);
        editor->Undo();
    }
}

// The last point is not the first one again, so the outline encloses nothing and no mask step is
// recorded.
TEST_F(SelectionTools, AnOpenOutlineSelectsNothing)
{
    Choose<SettingsPainterSelPolygon>();
    Stroke({{10, 10}, {50, 10}, {50, 50}});
    EXPECT_EQ(editor->GetCurrentMaskIndex(), 0U);
}

// A soft outline is blurred only near itself, and gives the bytes that blurring the whole hard mask gives.
TEST_F(SelectionTools, SoftOutlinesAreTheHardOnesBlurred)
{
    struct Case
    {
        const char* Tool;
        Points Outline;
        // The blur of the edge is derived from this. For the lasso it is the distance of the
        // points, 50 - 10 = 40; for the rectangles the pixels are counted, 40 - 3 + 1 = 38 and 79
        // - 70 + 1 = 10.
        double ShorterSide;
    };
    const Case kCases[] = {
        {SettingsPainterOneInputEffectLasso::CLASS_ID, {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}}, 40},
        {SettingsPainterOneInputEffectRectangle::CLASS_ID, {{2, 3}, {60, 40}}, 38},
        {SettingsPainterOneInputEffectRectangle::CLASS_ID, {{90, 70}, {99, 79}}, 10},
    };
    // In thousandths of the shorter side: 40 * 150 / 1000 gives a deviation of 6, 38 gives 5.7 and
    // 10 gives 1.5.
    constexpr std::uint32_t kSmooth = 150;
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.Tool);
        FramePtr masks[2];
        for (const std::uint32_t smooth : {0U, kSmooth}) {
            SettingsBrush brush;
            brush.SetSmooth(smooth);
            editor->SetBrushSettings(brush);
            const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(test.Tool);
            dynamic_cast<SettingsPainterEffectsPackage&>(*settings).SetPackageName("outline");
            editor->SetPainterSettings(settings);
            Stroke(test.Outline, true);
            // The hard mask goes to place 0, the soft one to place 1.
            masks[smooth != 0] = Mask();
            // Without this the soft outline would be added to the hard one already selected.
            editor->Undo();
        }
        Proc::SettingsEffectBlur blur;
        blur.SetDevX(test.ShorterSide * kSmooth / 1000);
        blur.SetDevY(blur.GetDevX());
        ASSERT_TRUE(masks[0] && masks[1]);
        // Makes sure that the smoothing had an effect at all, before it is compared with a blur of
        // the whole mask.
        EXPECT_FALSE(SameFrame(masks[1], masks[0]));
        EXPECT_TRUE(SameFrame(masks[1], Proc::RunEffect(blur, masks[0])));
    }
}

// Left half red, right half blue, with a sharp edge at column 50, so the area that a click should
// select is known exactly.
class HalvesTest : public SelectionTools
{
protected:
    HalvesTest()
        : SelectionTools(MakeFrame(PixFmt::Rgb, kWidth, kHeight,
                                   [](std::uint32_t x, std::uint32_t) { return x < kWidth / 2 ? kRed : kBlue; }))
    {}
};

TEST_F(HalvesTest, TheWandSelectsTheHalfThatItIsClickedIn)
{
    Choose<SettingsPainterSelWand>();
    Stroke({{20, 40}});
    // Half of the picture is 50 * 80 = 4000 pixels. The second count, in the left half alone,
    // finds the same number, so none lie on the right.
    EXPECT_EQ(CountBytes(Mask(), kForeground), 4000U);
    EXPECT_EQ(CountIn(Mask(), {0, 50, 0, kHeight}, kForeground), 4000U);
}

// The pixel is taken from the painted point minus the offset: (50 - 20, 30 + 10) = (30, 40). The
// original picture must keep its own pixel there.
TEST_F(SelectionTools, TheCloneStampCopiesFromTheOffset)
{
    auto settings = Choose<SettingsPainterClone>();
    settings->SetOffsetX(20);
    settings->SetOffsetY(-10);
    Stroke({{50, 30}});
    EXPECT_EQ(editor->GetPixelColor(50, 30), source->GetPixel(30, 40));
    EXPECT_EQ(editor->GetVideoOriginal()->GetPixel(50, 30), source->GetPixel(50, 30));
}

// The host learns which tool to show from the steps that an undo or a redo passes.
TEST_F(SelectionTools, TheCloneStampsStepBringsBackItsTool)
{
    // Notes the tool of each change. It lives on the stack of this test, so it has to be
    // unregistered before the test ends.
    struct : DrawerEventHandler
    {
        void HandleToolIdChange(const DrawerEventToolIdChange& event) override { Tools.push_back(event.Tool); }
        std::vector<IToolsId::Value> Tools;
    } told;
    Choose<SettingsPainterClone>();
    Stroke({{50, 30}});
    editor->ApplyEffect(EffectsOf(Proc::SettingsEffectGrayscale()));
    // Registered after the edits, so that it hears of the undos and the redo alone.
    editor->RegisterDrawerEventHandler(&told);
    editor->Undo();
    editor->Undo();
    editor->Redo();
    editor->UnregisterDrawerEventHandler(&told);
    // The three moves pass the grayscale step, then the clone step back and forth, and each has to
    // name the tool of the clone stamp. An empty list would satisfy this check, which is why the
    // length is checked too.
    EXPECT_THAT(told.Tools, testing::Each(IToolsId::Value::OBJECT_ERASE));
    EXPECT_EQ(told.Tools.size(), 3U);
}

// Works on a red disc of radius 20 around (50, 40), whose outline the segmentation is expected to
// find.
class DiscTest : public SelectionTools
{
protected:
    explicit DiscTest(int blur = 0) : SelectionTools(Disc(blur)) {}

    // Sets only the brush. The tool that fits the index has to be chosen before.
    void Mark(std::uint8_t index, const Points& points)
    {
        UseBrush(6, index);
        Stroke(points);
    }

    /// A stroke on the disc and one round its ground, and the segmentation that they start.
    void MarkDiscAndGround()
    {
        Choose<SettingsPainterSelBrushForegroundRemoveBackground>();
        Mark(kForeground, {{45, 40}, {55, 40}});
        Choose<SettingsPainterSelBrushBackgroundRemoveBackground>();
        Mark(kBackground, {{5, 5}, {90, 5}, {90, 75}});
        // The segmentation may still be running when the last stroke ends. The tests go on only
        // when its result is in the mask.
        editor.WaitForApply();
    }
};

// Compares the mask with the geometry of the disc, pixel by pixel. Pixels that were marked as
// foreground and those that were found both count as part of the object.
TEST_F(DiscTest, MarksOnTheDiscAndItsGroundSelectTheDisc)
{
    MarkDiscAndGround();

    const FramePtr mask = Mask();
    std::uint64_t wrong = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t byte = mask->GetPlane().Row(y)[x];
            const bool object = byte == ILumetraBrush::INDEX_SELECT_FOUND || byte == kForeground;
            // Adds one where the mask and the circle disagree, whichever of the two claims the
            // pixel.
            wrong += object != (std::hypot(x - 50.0, y - 40.0) <= 20);
        }
    // Allows fewer than 60 wrong pixels of 8000, as a segmentation need not hit the rim exactly.
    EXPECT_LT(wrong, 60U) << "of " << kWidth * kHeight;
}

class BlurredDiscTest : public DiscTest
{
protected:
    // Static, because it is passed to the base class before this object exists.
    static constexpr int kBlur = 6;
    BlurredDiscTest() : DiscTest(kBlur) {}
};

TEST_F(BlurredDiscTest, RefiningTheRimGivesAMatteThatFollowsTheBlur)
{
    MarkDiscAndGround();

    Choose<SettingsPainterSelBrushRefineRemoveBackground>();
    const std::uint32_t before = editor->GetCurrentMaskIndex();
    // The stroke runs from inside the disc to outside, across the rim at 50 + 20 = 70.
    Mark(kRefine, {{60, 40}, {80, 40}});
    // The refinement ends on another thread, so neither the step nor the matte can be read before
    // this.
    Settle();
    ASSERT_GT(editor->GetCurrentMaskIndex(), before);

    // Across the rim the matte falls as the red does.
    const FramePtr matte = Mask();
    // Six pixels to either side of the rim, as far as one deviation of the blur. The picture goes
    // from red to blue here, so its red channel falls from high to low just as the matte should,
    // within 40 of 255.
    for (std::uint32_t x = 64; x <= 76; ++x) {
        const int red = editor->GetVideoOriginal()->GetPixel(x, 40).Red;
        EXPECT_NEAR(matte->GetPlane().Row(40)[x], red, 40) << "at " << x;
    }
}

// A stroke is one undo step, the refinement that ends it on another thread too: the lassos that it takes into the
// selection are hidden in the step of the refined mask, not in one of their own before it.
TEST_F(BlurredDiscTest, ARefinementAndTheLassosThatItTakesInAreOneUndoStep)
{
    MarkDiscAndGround();
    ShapeInfo lasso = LassoInfo::Create(IToolsId::Value::NONE);
    // A square inside the disc, so it overlaps the area that the marks have already selected.
    lasso->ToLassoInfo().Rendering.LassoItems.push_back({{{40, 30}, {60, 30}, {60, 50}, {40, 50}}});
    editor->AddShape(lasso, nullptr);
    const std::uint32_t maskIndex = editor->GetCurrentMaskIndex();
    const FramePtr before = Mask();

    Choose<SettingsPainterSelBrushRefineRemoveBackground>();
    Mark(kRefine, {{60, 40}, {80, 40}});
    Settle();
    ASSERT_GT(editor->GetCurrentMaskIndex(), maskIndex);
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::Lasso), 0U);

    // This single undo has to bring back three things together: the visible lasso, the mask step
    // and the bytes of the mask.
    editor->Undo();
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::Lasso), 1U);
    EXPECT_EQ(editor->GetCurrentMaskIndex(), maskIndex);
    EXPECT_TRUE(SameFrame(Mask(), before));
}

/// A host's progress controller that can hold up the work that reports to it.
class Gate final : public Core::ProgressController
{
public:
    // From now on the next thread that asks whether to stop is held. The gate has to be opened
    // again, or that thread stays blocked.
    void Close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }

    // Returns once some work has been caught at the closed gate. The flag is not reset afterwards,
    // so a gate can be waited on in this way for one hold.
    void WaitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }

    // Wakes the held thread. The closed flag is changed under the lock, so the waiting side cannot
    // miss it.
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = false;
        m_changed.notify_all();
    }

    // Called by the work, on its own thread. It first reports that it is held and wakes the test,
    // then waits; waiting gives up the lock, without which Open could not get in. Once let go it
    // answers like the base class, so being held does not cancel the work.
    bool IsStopRequested() const override
    {
        std::unique_lock lock(m_mutex);
        m_held = m_held || m_closed;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
        return ProgressController::IsStopRequested();
    }

private:
    // These are mutable because the question about stopping is const, yet has to lock, wait and
    // take note.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_closed = false;
    mutable bool m_held = false;
};

// The refinement ends on another thread. It is never added on top of a step that it was not made for, and the host
// hears of its end all the same.
TEST_F(BlurredDiscTest, ARefinementWhoseStepHasGoneIsDropped)
{
    const auto gate = MakeRef<Gate>();
    editor->SetProgressController(gate);
    MarkDiscAndGround();
    // Steps back to read the mask as it will be after the later undo, then forward again, so the
    // refinement starts from the complete marks.
    editor->Undo();
    const FramePtr earlier = Mask();
    editor->Redo();

    Choose<SettingsPainterSelBrushRefineRemoveBackground>();
    // Closed only after the marks are done, since a closed gate could also hold the segmentation
    // that they wait for.
    gate->Close();
    Mark(kRefine, {{60, 40}, {80, 40}});
    gate->WaitUntilHeld();
    // Takes away the step for which the held refinement is being made.
    editor->Undo();
    // Drops the events of the undo, so the one awaited below can only come from the end of the
    // refinement.
    editor.Log.Take();
    gate->Open();
    // The host gets its StepAdded event even though the result is thrown away; the mask compared
    // afterwards shows that nothing was added.
    const EventLog::Events events = editor.Log.TakeWhen([](const EventLog::Events& seen) {
        return std::count(seen.Frames.begin(), seen.Frames.end(), ChangeCode::StepAdded) > 0;
    });
    Settle();
    EXPECT_TRUE(SameFrame(Mask(), earlier));
    EXPECT_TRUE(events.Errors.empty());
}

/// On a picture this large the segmentation runs while the host goes on.
class LargeDiscTest : public SelectionTools
{
protected:
    // Large enough for the segmentation to run beside the strokes, while the disc stays around
    // (50, 40).
    static constexpr std::uint32_t kSide = 1025;
    LargeDiscTest() : SelectionTools(Disc(0, kSide, kSide)) {}
};

// Marks of one kind only, and marks made while a segmentation is still running, are kept.
TEST_F(LargeDiscTest, EveryStrokeOfMarksIsKept)
{
    Choose<SettingsPainterSelBrushForegroundRemoveBackground>();
    Stroke({{45, 40}, {55, 40}});
    // Read without waiting: there are no background marks yet, and the foreground marks must be in
    // the mask all the same.
    EXPECT_GT(CountBytes(Mask(), kForeground), 0U);
    Choose<SettingsPainterSelBrushBackgroundRemoveBackground>();
    UseBrush(6, kBackground);
    Stroke({{5, 5}, {90, 5}});
    // Follows the stroke before it directly, so a segmentation started by that one may still be
    // running.
    Stroke({{5, 75}, {90, 75}});
    editor.WaitForApply();
    // The strokes at rows 5 and 75 are looked for separately, so the loss of either one is
    // noticed.
    EXPECT_GT(CountIn(Mask(), {0, kSide, 0, 10}, kBackground), 0U);
    EXPECT_GT(CountIn(Mask(), {0, kSide, 70, 80}, kBackground), 0U);
    EXPECT_GT(CountIn(Mask(), {40, 60, 30, 50}, ILumetraBrush::INDEX_SELECT_FOUND), 0U);
}

// Goes through a missing brush, a brush of size 0, a stamp used as a brush, and prepared masks
// that do not fit the picture.
TEST_F(SelectionTools, ToolsCheckTheirBrushAndTheirPreparedMask)
{
    Choose<SettingsPainterSelBrush>();
    editor->GetBrush() = nullptr;
    EXPECT_THROW(editor->PaintStart(10, 10), LumetraException);
    editor.Log.Take();

    // A brush of size 0 is allowed. Its stroke stops normally but paints nothing, so no mask step
    // is made.
    UseBrush(0);
    Stroke({{10, 10}, {20, 10}}, true);
    EXPECT_EQ(editor->GetCurrentMaskIndex(), 0U);

    const FramePtr stamp = MakeMask(3, 2, {0, 3, 0, 2}, 200);
    editor->ResetBrush(stamp);
    Stroke({{10, 10}});
    // A click puts down the stamp once, with its own byte value: 3 * 2 = 6 pixels of 200.
    EXPECT_EQ(CountBytes(Mask(), 200), 6U);

    // The first mask is one row too short. The second has the right size, but is a colour picture
    // and not a mask.
    for (const FramePtr& prepared : {MakeMask(kWidth, kHeight - 1), NoiseFrame(PixFmt::Rgb, kWidth, kHeight)}) {
        Choose<SettingsPainterSelBrush>(prepared);
        try {
            editor->PaintStart(10, 10);
            ADD_FAILURE() << "a prepared mask that does not fit is used";
        } catch (const LumetraException& error) {
            EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::MaskSizeMismatch);
        }
    }
}

// With a brush made from a stamp there are no brush settings, and before the first stroke no selection.
TEST(BackgroundRemoval, WorksWithTheBrushAloneAndWithoutASelection)
{
    constexpr const char* kTools[] = {
        SettingsPainterSelBrushForegroundRemoveBackground::CLASS_ID,
        SettingsPainterSelBrushRefineRemoveBackground::CLASS_ID,
        SettingsPainterSelSmoothRemoveBackgroundSelect::CLASS_ID,
        SettingsPainterSelEraserRemoveBackground::CLASS_ID,
    };
    for (const char* tool : kTools) {
        SCOPED_TRACE(tool);
        // A new editor for each tool, so that no selection is carried over from the one before.
        Editor editor(Disc());
        editor->ResetBrush(MakeMask(6, 6, {0, 6, 0, 6}, kForeground));
        // These two conditions are the point of the test. If either failed, the strokes below
        // would prove nothing.
        ASSERT_FALSE(editor->GetBrushSettings());
        ASSERT_FALSE(editor->GetMaskVideo(kNoIndex));
        editor->SetPainterSettings(ISettingsPainter::CreatePainterSettings(tool));
        editor->PaintStart(45, 40);
        editor->Paint(55, 40);
        EXPECT_TRUE(editor->PaintStop(kNone, kNone, true));
        // Waits for work that the stroke may have left behind, so that its errors are in the log
        // when it is read.
        editor->PaintStart(kNone, kNone);
        editor->PaintCancel(true);
        EXPECT_TRUE(editor.Log.Take().Errors.empty());
    }
}

// An effect that the host applies during a stroke may change the picture's size. The stroke's mask then fits nothing,
// and stopping the stroke fails under its own name.
TEST_F(SelectionTools, AStrokeOverAPictureThatChangedItsSizeIsRefused)
{
    Choose<SettingsPainterSelBrush>();
    editor->PaintStart(10, 10);
    // Cuts the picture to 50 by 40 while the stroke still holds a mask for 100 by 80.
    editor->ApplyEffect(EffectsOf(Proc::SettingsEffectCrop(0, 0, kWidth / 2, kHeight / 2)));
    // Taken after the crop, because the crop itself may change the mask history.
    const std::uint32_t maskStep = editor->GetCurrentMaskIndex();
    editor.Log.Take();

    // Lets errors through and keeps lesser messages out, whatever the level was before. The old
    // level is put back after the capture.
    const std::int32_t level = std::exchange(FLAGS_minloglevel, google::GLOG_ERROR);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(editor->PaintStop(20, 10, true));
    const std::string logged = testing::internal::GetCapturedStderr();
    FLAGS_minloglevel = level;

    EXPECT_THAT(logged, testing::HasSubstr("PaintStop error"));
    const auto errors = editor.Log.Take().Errors;
    ASSERT_EQ(errors.size(), 1U);
    try {
        // The logged error holds the exception itself. Throwing it again is the way to get at its
        // code.
        std::rethrow_exception(errors[0].Error);
    } catch (const LumetraException& error) {
        EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::MaskSizeMismatch);
    }
    EXPECT_EQ(editor->GetCurrentMaskIndex(), maskStep);
    EXPECT_EQ(editor->GetMaskVideo(kNoIndex), nullptr);
}

// A host may record a selection under a rectangle that covers only a part of it. A painter shows its mask within that
// rectangle and what it paints, and not within what it erases.
TEST_F(SelectionTools, ErasersLeaveTheAreaInWhichTheMaskIsShown)
{
    // Covers only the second, small part of the selection. The bar in columns 8 to 31 is in the
    // mask too, but outside the recorded rectangle.
    constexpr CropInfo kRecorded{68, 72, 58, 62};
    const FramePtr selection = MakeMask(kWidth, kHeight, {8, 32, 8, 12});
    selection->Fill(Color::White(), kRecorded);
    for (const char* tool : {SettingsPainterSelEraser::CLASS_ID, SettingsPainterSelEraserRemoveBackground::CLASS_ID,
                             SettingsPainterEffectBlenderWithErase::CLASS_ID}) {
        SCOPED_TRACE(tool);
        editor->AddMask(selection, {kRecorded, {}});
        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(tool);
        // The blender tool needs an effect to show; the two plain erasers have none to set.
        if (auto* blender = dynamic_cast<SettingsPainterEffectBlenderBase*>(settings.get()))
            blender->GetEffectsSettings() = EffectsOf(Proc::SettingsEffectNegateVideo());
        editor->SetPainterSettings(settings);

        // The brush covers columns 0 to 3 here and the bar begins at 8, so nothing is erased and
        // there is no patch.
        EXPECT_FALSE(editor->PaintStart(2, 10).Frame);
        const FramePtr shown = editor->GetVideoMasked();
        // On its way to column 14 the stroke reaches the bar and erases a part of it, which yields
        // a patch. That part was not shown before, so the masked picture must not change.
        EXPECT_TRUE(editor->Paint(14, 10).Frame);
        EXPECT_TRUE(SameFrame(editor->GetVideoMasked(), shown));
        editor->PaintCancel(true);
        // Clears the selection, so that the next tool meets the same state.
        editor->ResetMask(0);
    }
}

// The touch-up brushes start from the marks of background removal, and from no other selection.
TEST_F(SelectionTools, TouchingUpIsRefusedOnASelectionOfAnotherTool)
{
    Choose<SettingsPainterSelBrush>();
    Stroke({{10, 10}, {20, 10}});
    const FramePtr selection = Mask();
    const std::uint32_t step = editor->GetCurrentMaskIndex();
    editor.Log.Take();
    // One tool of each kind that needs earlier marks: two for smoothing and one for refining the
    // edge.
    for (const char* tool : {SettingsPainterSelSmoothRemoveBackgroundSelect::CLASS_ID,
                             SettingsPainterSelSmoothRemoveBackgroundErase::CLASS_ID,
                             SettingsPainterSelBrushRefineRemoveBackground::CLASS_ID}) {
        SCOPED_TRACE(tool);
        editor->SetPainterSettings(ISettingsPainter::CreatePainterSettings(tool));
        try {
            editor->PaintStart(30, 30);
            ADD_FAILURE() << "the stroke starts";
        } catch (const LumetraException& error) {
            EXPECT_EQ(*boost::get_error_info<TagLumetraErrorCode>(error), LumetraError::InvalidInput);
            EXPECT_THAT(GetDescription(error), testing::HasSubstr("background removal"));
        }
        const EventLog::Events events = editor.Log.Take();
        // The refusal is both thrown and logged, and logged just once.
        ASSERT_EQ(events.Errors.size(), 1U);
        EXPECT_THROW(std::rethrow_exception(events.Errors[0].Error), LumetraException);
        // The start has failed, so there is no stroke to stop. The selection and its step stay as
        // they were.
        EXPECT_FALSE(editor->PaintStop(40, 30, true));
        editor.Log.Take();
        EXPECT_EQ(editor->GetCurrentMaskIndex(), step);
        EXPECT_TRUE(SameFrame(Mask(), selection));
    }
}

// A prepared mask wins over the selection, and the step covers all that it changes.
TEST_F(SelectionTools, UndoRestoresTheSelectionThatAPreparedMaskReplaced)
{
    editor->AddMask(MakeMask(kWidth, kHeight, {0, 30, 0, 30}), {{0, 30, 0, 30}, {}});
    const FramePtr selection = Mask();
    // The prepared mask lies elsewhere and has other bytes (the foreground mark instead of 255),
    // so the counts below tell the two masks apart.
    Choose<SettingsPainterSelEraser>(MakeMask(kWidth, kHeight, {60, 90, 40, 70}, kForeground));
    Stroke({{70, 50}}, true);
    EXPECT_EQ(CountBytes(Mask(), 255), 0U);
    // The eraser takes only a small spot out of the prepared mask. The rest of it has to be there.
    EXPECT_GT(CountBytes(Mask(), kForeground), 0U);
    editor->Undo();
    EXPECT_TRUE(SameFrame(Mask(), selection));
}

// Found by the random host: an eraser over nothing, or a cleared selection that was clear, records no step, and so
// must leave what could be redone.
TEST_F(SelectionTools, WhatRecordsNothingLeavesTheStepsToRedo)
{
    Choose<SettingsPainterSelBrush>();
    Stroke({{10, 10}, {20, 10}}, true);
    const FramePtr selection = Mask();
    // Leaves one step to redo, which the strokes below would destroy if they recorded anything.
    editor->Undo();
    ASSERT_TRUE(editor->CanRedo());

    for (const char* tool : {SettingsPainterSelEraser::CLASS_ID, SettingsPainterSelEraserRemoveBackground::CLASS_ID}) {
        SCOPED_TRACE(tool);
        editor->SetPainterSettings(ISettingsPainter::CreatePainterSettings(tool));
        Stroke({{60, 40}, {70, 40}}, true);
        EXPECT_TRUE(editor->CanRedo());
    }
    // Clears a selection that is already clear, over the whole picture.
    editor->AddMask(nullptr, {{0, kWidth, 0, kHeight}, {}});
    EXPECT_TRUE(editor->CanRedo());
    editor->Redo();
    EXPECT_TRUE(SameFrame(Mask(), selection));
}

TEST_F(SelectionTools, ResizingTheSelectionIsUndoable)
{
    editor->AddMask(MakeMask(kWidth, kHeight, {20, 40, 20, 40}), {{20, 40, 20, 40}, {}});
    const FramePtr selection = Mask()->Copy(Proc::CopyMode::Deep);
    editor->ResizePaintedArea(3);
    // The square of 20 grows by 3 on each side: 20 + 2 * 3 = 26.
    EXPECT_EQ(CountBytes(Mask(), 255), 26U * 26U);
    editor->Undo();
    EXPECT_TRUE(SameFrame(Mask(), selection));
}

// A host learns of each tool once per user; the package tool, which reports through its effects, never.
TEST_F(SelectionTools, EachToolIsReportedOnceForEachUser)
{
    struct Case
    {
        const char* User;
        // What the host itself puts into the event. The tool adds its own name and tab only where
        // the host gave none.
        EventLog::Parameters Own;
        std::size_t Reports;
    };
    // The order matters, since the second case repeats the user of the first and must therefore
    // stay silent. The third shows that names given by the host win, the last that the package
    // tool is left out.
    const Case cases[] = {
        {"", {{"SIZE", "4"}}, 1},
        {"", {{"SIZE", "4"}}, 0}, // The same user and tool again.
        {"other", {{"TOOL_NAME", "mine"}, {"TAB_NAME", "theirs"}}, 1},
        {"third", {{"TOOL_NAME", SettingsPainterEffectsPackageOneInput::CLASS_ID}}, 0},
    };
    const Ptr<SettingsPainterSelBrush> brush = Choose<SettingsPainterSelBrush>();
    editor.Log.Take();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.User);
        StatisticSettings statistics("TOOL_USED", test.Own);
        statistics.SetUserName(test.User);
        brush->SetStatisticSettings(statistics);
        Stroke({{10, 10}, {20, 10}});
        const std::vector<EventLog::Statistic> reports = editor.Log.Take().Statistics;
        ASSERT_EQ(reports.size(), test.Reports);
        if (test.Reports == 0)
            continue;
        EventLog::Parameters expected = test.Own;
        // Does nothing if the key is already there, so the host's values remain in the expected
        // event.
        expected.emplace("TAB_NAME", IToolsId::GetToolName(editor->GetCurrentToolID()));
        expected.emplace("TOOL_NAME", SettingsPainterSelBrush::CLASS_ID);
        EXPECT_EQ(reports[0].Name, "TOOL_USED");
        EXPECT_FALSE(reports[0].Once);
        EXPECT_EQ(reports[0].Values, expected);
    }
}

// Statistics never fail an edit: a value that cannot be read leaves out only its event.
TEST_F(SelectionTools, StatisticsThatCannotBeReadLeaveOutTheirEventButNotTheStroke)
{
    const Ptr<SettingsPainterSelBrush> brush = Choose<SettingsPainterSelBrush>();
    // The first is not a number, and the second is one that does not fit into 32 bits.
    for (const char* fontEffects : {"bold", "99999999999"}) {
        SCOPED_TRACE(fontEffects);
        StatisticSettings statistics("TEXT", {{"FontEffects", fontEffects}});
        // Another user for each value, so that a missing event cannot be explained by a report
        // made earlier for the same user.
        statistics.SetUserName(fontEffects);
        brush->SetStatisticSettings(statistics);
        editor.Log.Take();
        EXPECT_NO_THROW(Stroke({{10, 10}, {20, 10}}));
        const EventLog::Events events = editor.Log.Take();
        EXPECT_TRUE(events.Statistics.empty());
        EXPECT_TRUE(events.Errors.empty());
        EXPECT_TRUE(editor->CanUndo());
    }
}

// Calls the painting functions with no tool set. Only the start throws; painting and stopping
// merely return nothing.
TEST(PaintingEntryPoints, AStrokeWithoutAToolIsReportedAndRefused)
{
    Editor editor(NoiseFrame(PixFmt::Rgb, kWidth, kHeight));
    editor.Log.Take();
    try {
        editor->PaintStart(10, 10);
        ADD_FAILURE() << "a stroke starts without a tool";
    } catch (const LumetraException& error) {
        // This exception carries no error code, unlike those for a wrong mask or selection.
        EXPECT_FALSE(boost::get_error_info<TagLumetraErrorCode>(error));
    }
    EventLog::Events events = editor.Log.Take();
    EXPECT_THAT(events.ErrorNames(), testing::ElementsAre("PAINT_START"));
    EXPECT_THAT(events.Frames, testing::ElementsAre(ChangeCode::Applied));
    EXPECT_EQ(editor->Paint(10, 10).Frame, nullptr);
    EXPECT_FALSE(editor->PaintStop(10, 10, true));

    // Cancelling redraws the picture unless told to be silent, also without a stroke.
    editor->PaintCancel(true);
    EXPECT_TRUE(editor.Log.Take().Temporaries.empty());
    editor->PaintCancel(false);
    events = editor.Log.Take();
    ASSERT_EQ(events.Temporaries.size(), 1U);
    EXPECT_TRUE(SameFrame(events.Temporaries[0], editor->GetVideo()));
}

/// What GetVideoMasked shows when the stroke starts, with every patch of the stroke laid over it, is what it shows
/// at the stroke's end.
class PatchesTest : public SelectionTools, public testing::WithParamInterface<const char*>
{};

TEST_P(PatchesTest, LaidOverTheStartTheyGiveTheEnd)
{
    // Gives the eraser something to erase; the other tools paint over it or beside it.
    editor->AddMask(MakeMask(kWidth, kHeight, {30, 60, 20, 50}, kForeground), {{30, 60, 20, 50}, {}});
    const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(GetParam());
    if (auto* clone = dynamic_cast<SettingsPainterClone*>(settings.get()))
        clone->SetOffsetX(-15);
    editor->SetPainterSettings(settings);
    UseBrush(9);

    // Starts without a point, so that the picture taken next contains nothing of the stroke yet.
    editor->PaintStart(kNone, kNone);
    const FramePtr start = editor->GetVideoMasked();
    FramePtr laid = start->Copy(Proc::CopyMode::Deep);
    // A fixed seed, so a failure can be repeated.
    std::mt19937 random(7);
    // Reaches beyond the picture on all sides, so patches also have to be cut at its edges.
    std::uniform_int_distribution<int> coordinate(-20, 120);
    for (int move = 0; move < 40; ++move) {
        const auto patch = editor->Paint(coordinate(random), coordinate(random));
        // A move that touches nothing in the picture gives no patch.
        if (!patch.Frame)
            continue;
        ASSERT_EQ(patch.Frame->GetPixelFormat(), laid->GetPixelFormat());
        Proc::CopyDataVideo(*patch.Frame, *laid, patch.Rect.Left, patch.Rect.Top);
    }
    // Any pixel that changed without being covered by a patch would differ here.
    EXPECT_TRUE(SameFrame(laid, editor->GetVideoMasked()));
    EXPECT_FALSE(SameFrame(laid, start));
    editor->PaintCancel(true);
}

INSTANTIATE_TEST_SUITE_P(Painters, PatchesTest,
                         testing::Values(SettingsPainterSelBrush::CLASS_ID, SettingsPainterSelEraser::CLASS_ID,
                                         SettingsPainterClone::CLASS_ID, SettingsPainterColorBrush::CLASS_ID),
                         [](const auto& test) { return std::string(test.param); });

/// Strokes of random points, many of them far outside the picture, with random brushes and offsets.
class RandomStrokes : public SelectionTools, public testing::WithParamInterface<const char*>
{
protected:
    RandomStrokes() : SelectionTools(NoiseFrame(PixFmt::Bgra, kWidth, kHeight)) {}

    // What an undo has to bring back, and the two step numbers that tell how far to go.
    struct State
    {
        FramePtr Picture;
        FramePtr Mask;
        std::uint32_t Step;
        std::uint32_t MaskStep;
    };

    State Take() const
    {
        return {editor->GetVideo(), Mask(), editor->GetCurrentIndex(), editor->GetCurrentMaskIndex()};
    }

    // Leaves the step numbers out. A mask that is missing on one side only is a difference;
    // missing on both sides is not.
    void ExpectSame(const State& state) const
    {
        EXPECT_TRUE(SameFrame(editor->GetVideo(), state.Picture));
        const FramePtr mask = Mask();
        if (state.Mask || mask) {
            EXPECT_TRUE(state.Mask && mask && SameFrame(mask, state.Mask));
        }
    }

    // One value in eight lies up to 2^30 away, one comes from nearly the full range of int, and
    // six lie in or near the picture, so that strokes often hit it.
    int Coordinate()
    {
        constexpr int kFar = 1 << 30;
        switch (std::uniform_int_distribution<int>(0, 7)(random)) {
        case 0:
            return std::uniform_int_distribution<int>(-kFar, kFar)(random);
        case 1:
            return std::uniform_int_distribution<int>(INT32_MIN, INT32_MAX - 1)(random);
        default:
            return std::uniform_int_distribution<int>(-30, 130)(random);
        }
    }

    // Leaves the stroke open for the caller to cancel or stop. The inversion comes at the middle
    // point and the clearing at a third of the way; a stroke of one point has neither. Clearing
    // twice also tries it on a mask that is already clear.
    void Draw(const std::vector<std::pair<int, int>>& points, bool invert, bool clear)
    {
        editor->PaintStart(points.front().first, points.front().second);
        for (std::size_t i = 1; i < points.size(); ++i) {
            editor->Paint(points[i].first, points[i].second);
            if (invert && i == points.size() / 2)
                editor->InvertMask();
            if (clear && i == points.size() / 3) {
                editor->ClearMask();
                editor->ClearMask();
            }
        }
    }

    // Seeded with the name of the tool, so each tool gets its own sequence and gets it again on
    // the next run.
    std::mt19937 random{static_cast<unsigned>(std::hash<std::string>()(GetParam()))};
};

// Draws each random stroke twice: first to cancel it, then to stop it. After the stop the history
// is walked back and forth, and both ends must match byte for byte. The twelve strokes build on
// each other, so later ones start from a history that is already filled.
TEST_P(RandomStrokes, UndoingThemOrCancellingThemRestoresEveryByte)
{
    editor->AddMask(MakeMask(kWidth, kHeight, {20, 70, 10, 60}, kForeground), {{20, 70, 10, 60}, {}});
    int changes = 0;
    for (int stroke = 0; stroke < 12; ++stroke) {
        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(GetParam());
        if (auto* clone = dynamic_cast<SettingsPainterClone*>(settings.get())) {
            clone->SetOffsetX(stroke % 3 == 0 ? Coordinate() : std::uniform_int_distribution<int>(-40, 40)(random));
            clone->SetOffsetY(stroke % 3 == 0 ? Coordinate() : std::uniform_int_distribution<int>(-40, 40)(random));
        }
        if (auto* rectangle = dynamic_cast<SettingsPainterOneInputEffectRectangle*>(settings.get()))
            rectangle->SetRadius(std::uniform_int_distribution<int>(-500, 500)(random));
        editor->SetPainterSettings(settings);
        // The strokes take turns with the three marks and 255, so masks with mixed bytes arise.
        constexpr std::int32_t kIndices[] = {kForeground, kBackground, kRefine, 255};
        SettingsBrush brush;
        brush.SetSize(std::uniform_int_distribution<std::uint32_t>(0, 24)(random));
        brush.SetSmooth(std::uniform_int_distribution<std::uint32_t>(0, 4)(random));
        brush.SetIndex(kIndices[stroke % 4]);
        editor->SetBrushSettings(brush);

        std::vector<std::pair<int, int>> points;
        const int count = std::uniform_int_distribution<int>(1, 8)(random);
        for (int i = 0; i < count; ++i)
            points.emplace_back(Coordinate(), Coordinate());
        if (stroke % 2 == 0)
            points.push_back(points.front()); // closes an outline
        // Inverts in strokes 1, 6 and 11 and clears in 3, 7 and 11, so that the last stroke does
        // both.
        const bool invert = stroke % 5 == 1;
        const bool clear = stroke % 4 == 3;

        SCOPED_TRACE(stroke);
        const State before = Take();
        Draw(points, invert, clear);
        editor->PaintCancel(true);
        ExpectSame(before);

        Draw(points, invert, clear);
        // Strokes 0, 3, 6 and 9 are stopped without applying them, which has to leave the same
        // state as a cancel.
        const bool apply = stroke % 3 != 0;
        editor->PaintStop(kNone, kNone, apply);
        // Some tools add their step on another thread after the stop. Reading the state earlier
        // could miss it.
        Settle();
        const State after = Take();
        if (!apply)
            ExpectSame(before);
        changes += after.Step != before.Step || after.MaskStep != before.MaskStep;
        // Far more moves than a stroke makes, so that a history that never reaches the position fails the check
        // after the loop instead of keeping the test waiting.
        constexpr int kMostMoves = 64;
        // One stroke may change the picture, the mask or both, and may take several steps, so this
        // goes on until neither index is above its old value.
        for (int undos = 0; undos < kMostMoves && (editor->GetCurrentIndex() > before.Step ||
                                                   editor->GetCurrentMaskIndex() > before.MaskStep);
             ++undos)
            editor->Undo();
        ExpectSame(before);
        for (int redos = 0; redos < kMostMoves &&
                            (editor->GetCurrentIndex() < after.Step || editor->GetCurrentMaskIndex() < after.MaskStep);
             ++redos)
            editor->Redo();
        ExpectSame(after);
    }
    // Guards against a run in which no stroke hit anything and all the comparisons were between
    // equal states.
    EXPECT_GT(changes, 1);
    EXPECT_TRUE(editor.Log.Take().Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Painters, RandomStrokes,
    testing::Values(SettingsPainterSelBrush::CLASS_ID, SettingsPainterSelEraser::CLASS_ID,
                    SettingsPainterSelLasso::CLASS_ID, SettingsPainterSelPolygon::CLASS_ID,
                    SettingsPainterSelWand::CLASS_ID, SettingsPainterSelBrushForegroundRemoveBackground::CLASS_ID,
                    SettingsPainterSelBrushBackgroundRemoveBackground::CLASS_ID,
                    SettingsPainterSelBrushRefineRemoveBackground::CLASS_ID,
                    SettingsPainterSelEraserRemoveBackground::CLASS_ID,
                    SettingsPainterSelSmoothRemoveBackgroundSelect::CLASS_ID,
                    SettingsPainterSelSmoothRemoveBackgroundErase::CLASS_ID, SettingsPainterClone::CLASS_ID,
                    SettingsPainterColorBrush::CLASS_ID, SettingsPainterOneInputEffectBrush::CLASS_ID,
                    SettingsPainterOneInputEffectEraser::CLASS_ID, SettingsPainterOneInputEffectLasso::CLASS_ID,
                    SettingsPainterOneInputEffectPolygon::CLASS_ID, SettingsPainterOneInputEffectRectangle::CLASS_ID,
                    SettingsPainterOneInputEffectWand::CLASS_ID),
    [](const auto& test) { return std::string(test.param); });

} // namespace
} // namespace Dravik::Test
