/*
 * Puts the painter tools of one table through the same tests: commit, reload and undo, strokes
 * that are not applied, a start without a brush, a stroke that fails, and release during a
 * preview. The fixture makes a selection and creates the tool from its key, and the drawn outline
 * requests previews along the way. Where nothing may change, a snapshot of steps, redo, picture
 * and mask is compared with a later one. The step numbers in the table hold only for that starting
 * selection.
 */
#include "painters/EffectStrokes.h"

#include <Dravik/Proc/Settings/Geometry.h>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using Proc::FramePtr;

/// A tool, and the step and mask step that one stroke of it makes current. Picture tools add one step or two, and the
/// effect blenders keep their mask in the last; selection tools add a mask step to the selection that each test starts
/// with.
struct Tool
{
    const char* Key;
    std::uint32_t Step;
    std::uint32_t MaskStep;
    bool NeedsBrush = true; ///< To start at a point.
};

// The starting selection is mask step 1 of picture step 0, so a selection tool ends at mask step
// 2. A mask step of 0 means that the new picture step has no mask.
constexpr Tool kTools[] = {
    {"typePaintPaintClone", 1, 0},
    {"typePaintColorBrush", 1, 0},
    {"typePaintEdgeRemove", 2, 0},
    {"typePaintEffectBlenderWithBrush", 2, 1},
    {"typePaintEffectBlenderWithErase", 2, 1},
    {"typePaintEffectBrush", 1, 0},
    {"typePaintEffectsPackageBlendSource", 1, 0, false},
    {"typePaintEffectsPackage", 1, 0, false},
    {"typePaintEffectsPackageTwoInput", 1, 0, false},
    {"typePaintFace", 1, 0, false},
    {"typePaintEffectsPackageBrush", 2, 0},
    {"typePaintEffectsPackageEraser", 2, 0},
    {"typePaintEffectsPackageLasso", 2, 0, false},
    {"typePaintEffectsPackagePolygon", 2, 0, false},
    {"typePaintEffectsPackageStub", 2, 0, false},
    {"typePaintEffectsPackageRectangle", 2, 0, false},
    {"typePaintEffectsPackageWand", 2, 0},
    {"typePaintSelBrush", 0, 2},
    {"typePaintSelBrushBackground", 0, 2},
    {"typePaintSelBrushForeground", 0, 2},
    {"typePaintSelBrushRefine", 0, 2},
    {"typePaintSelEraser", 0, 2},
    {"typePaintSelEraserBackground", 0, 2},
    {"typePaintSelLasso", 0, 2},
    {"typePaintSelPolygon", 0, 2},
    {"typePaintSelSmoothRemoveBackgroundErase", 0, 2},
    {"typePaintSelSmoothRemoveBackgroundSelect", 0, 2},
    {"typePaintSelWand", 0, 2},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Tool.
// Without it a failure would print the raw bytes of the row.
void PrintTo(const Tool& tool, std::ostream* out)
{
    *out << tool.Key;
}

/// What the host draws, unless it asks for another format.
constexpr PixFmt kDisplayFormat = PixFmt::Argb;

/// Asks for the picture at every event, as a host that redraws does.
struct Redrawer : DrawerEventHandler
{
    // Calls back into the editor from within its own event, so Object must be set before the
    // handler is registered. The last frame drawn has to match the final picture.
    void HandleFrame(const DrawerEventFrame&) override { LastDrawn = Object->GetVideo(); }
    void HandleFrameTemporary(const DrawerEventFrameTemporary&) override { Object->GetVideo(); }

    ILumetra* Object = nullptr;
    FramePtr LastDrawn;
};

class EveryTool : public EffectStrokes, public testing::WithParamInterface<Tool>
{
protected:
    EveryTool() : EffectStrokes(PixFmt::Bgra)
    {
        SettingsBrush brush;
        brush.SetSize(kBrushSize);
        editor->SetBrushSettings(brush);
        Select({5, 25, 5, 25});

        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(GetParam().Key);
        if (auto* face = dynamic_cast<SettingsPainterFace*>(settings.get()))
            face->SetFaces({Proc::Face()});
        if (dynamic_cast<SettingsPainterEffectsPackageWithBrush*>(settings.get())) {
            SettingsEffectMaskBlender package;
            package.SetForegroundEffects(effects.EffectsConst());
            package.SetUseExternalMask(true);
            effects = EffectsOf(package);
        }
        // Set after the wrapping above, which replaces the whole object and with it any strength
        // set before.
        effects.PackageSettings().SetBlendSource(60);
        editor->SetPainterSettings(settings);
    }

    /// A closed outline, with previews running all the while.
    void Draw()
    {
        editor->PaintStart(10, 10);
        for (const auto& [x, y] : {std::pair{50, 12}, {70, 40}, {12, 35}, {10, 10}}) {
            // Nothing waits for the preview, so Paint and GetVideo can overlap with it.
            editor->SetPainterEffect(effects, false);
            editor->Paint(x, y);
            editor->GetVideo();
        }
    }

    /// What a stroke may change.
    struct Recorded
    {
        std::uint32_t Step;
        std::uint32_t MaskStep;
        bool CanRedo;
        FramePtr Picture;
        FramePtr Mask;
    };

    Recorded Record() const
    {
        // Pending work could change the values while they are read, so it has to end first.
        editor.WaitForApply();
        return {editor->GetCurrentIndex(), editor->GetCurrentMaskIndex(), editor->CanRedo(), editor->GetVideo(),
                editor->GetMaskVideo(kNoIndex)};
    }

    void ExpectUnchanged(const Recorded& before) const
    {
        const Recorded now = Record();
        EXPECT_EQ(now.Step, before.Step);
        EXPECT_EQ(now.MaskStep, before.MaskStep);
        EXPECT_EQ(now.CanRedo, before.CanRedo);
        EXPECT_TRUE(SameColors(now.Picture, before.Picture));
        // A mask that was missing has to stay missing, and is not passed on for comparison.
        EXPECT_TRUE(before.Mask ? SameFrame(now.Mask, before.Mask) : !now.Mask);
    }

    // Initialized before the constructor body runs, which may already wrap it into a package.
    EffectsSettings effects = Negate();
};

TEST_P(EveryTool, LeavesTheHistoryIntactAndRestorable)
{
    Redrawer host;
    host.Object = editor.Object.get();
    editor->RegisterDrawerEventHandler(&host);

    Draw();
    // A canceled stroke adds no step, so the second Draw starts from the same state and the steps
    // in the table count from 0.
    editor->PaintCancel(false);
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
    EXPECT_EQ(editor->GetCurrentIndex(), 0U);

    Draw();
    EXPECT_TRUE(Stop());
    // Another stroke starts only when the work of this one is done.
    Start();
    editor->PaintCancel(true);
    // The host lives on the stack, so it is unregistered before an ASSERT below can leave the test
    // early.
    editor->UnregisterDrawerEventHandler(&host);
    const EventLog::Events told = editor.Log.Take();
    EXPECT_TRUE(told.Errors.empty());
    for (const FramePtr& shown : told.Temporaries)
        EXPECT_EQ(shown->GetPixelFormat(), kDisplayFormat);

    const FramePtr result = editor->GetVideo();
    const std::uint32_t step = editor->GetCurrentIndex();
    ASSERT_EQ(step, GetParam().Step);
    ASSERT_EQ(editor->GetCurrentMaskIndex(), GetParam().MaskStep);
    EXPECT_TRUE(SameColors(host.LastDrawn, result));
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), source));

    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_EQ(editor->GetCurrentIndex(), step);
    EXPECT_EQ(editor->GetPainterSettings()->GetClassId(), GetParam().Key);
    EXPECT_TRUE(SameColors(editor->GetVideo(), result));
    // Far more undos than the stroke made, so that a history that never reaches the first mask step fails below
    // instead of keeping the test waiting.
    constexpr int kMostUndos = 64;
    // Stops at mask step 1 and not 0, because the selection made by the fixture has to remain for
    // the last check.
    for (int undos = 0; undos < kMostUndos && (editor->GetCurrentIndex() > 0 || editor->GetCurrentMaskIndex() > 1);
         ++undos)
        editor->Undo();
    ASSERT_EQ(editor->GetCurrentIndex(), 0U);
    ASSERT_EQ(editor->GetCurrentMaskIndex(), 1U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), MakeMask(kWidth, kHeight, {5, 25, 5, 25})));
}

TEST_P(EveryTool, AStrokeThatIsNotAppliedRecordsNothing)
{
    const Recorded before = Record();
    Draw();
    EXPECT_TRUE(editor->PaintStop(10, 10, false));
    ExpectUnchanged(before);

    // Nor does one that the next stroke ends.
    Draw();
    // Starting again ends the open stroke without applying it. The cancel then closes the stroke
    // that this call began.
    Start();
    editor->PaintCancel(true);
    ExpectUnchanged(before);
    EXPECT_TRUE(editor.Log.Take().Errors.empty());
}

TEST_P(EveryTool, AStartThatFailsStartsNothing)
{
    editor->GetBrush() = nullptr;
    const Recorded before = Record();
    // Emptied so that the one error expected below can only come from this start.
    editor.Log.Take();
    try {
        editor->PaintStart(10, 10);
        EXPECT_FALSE(GetParam().NeedsBrush) << "a stroke starts without a brush";
        editor->PaintCancel(true);
        return;
    } catch (const LumetraException& error) {
        EXPECT_TRUE(GetParam().NeedsBrush) << error.what();
        const auto* code = boost::get_error_info<TagLumetraErrorCode>(error);
        EXPECT_TRUE(code && *code == LumetraError::InvalidInput) << error.what();
    }
    EXPECT_THAT(editor.Log.Take().ErrorNames(), testing::ElementsAre("PAINT_START"));

    // Nothing is left to go on with.
    EXPECT_FALSE(editor->IsEffectPainter());
    // After the failed start these calls find no stroke to work on: they must not throw, record
    // anything or report an error.
    editor->InvertMask();
    editor->SetPainterEffect(effects, false);
    EXPECT_FALSE(editor->Paint(20, 20).Frame);
    EXPECT_FALSE(editor->PaintStop(kNone, kNone, true));
    ExpectUnchanged(before);
    EXPECT_TRUE(editor.Log.Take().Errors.empty());
}

TEST_P(EveryTool, AStrokeThatFailsChangesNothing)
{
    Draw();
    // The stroke was painted over a picture that is gone.
    const Proc::SettingsResizer half({kWidth / 2, kHeight / 2}, Proc::SettingsResizer::ResizeMode::Exact);
    editor->ApplyEffect(EffectsOf(half));
    Recorded before = Record();
    // Computed from the source and not taken from the editor, so a trace of the stroke in the
    // resized picture would show up.
    before.Picture = Proc::RunEffect(half, source);
    ASSERT_EQ(before.Step, 1U);
    editor.Log.Take();

    // The stroke was made at 64 by 48 and the picture is now 32 by 24. Stop returns false instead
    // of throwing, and the reason arrives as an event.
    EXPECT_FALSE(Stop());
    ExpectUnchanged(before);
    const EventLog::Events told = editor.Log.Take();
    EXPECT_THAT(told.ErrorNames(), testing::ElementsAre("PAINT_STOP"));
    EXPECT_EQ(ErrorCodeOf(told), LumetraError::MaskSizeMismatch);
}

TEST_P(EveryTool, TheObjectCanBeReleasedDuringAPreview)
{
    Draw();
    editor->InvertMask();
    editor->SetPainterEffect(effects, false);
    // There is no Stop and no wait before this, so previews may still be running. Nothing is
    // asserted: the test passes if the release neither crashes nor hangs.
    editor.Object = nullptr;
}

// The key becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Painters, EveryTool, testing::ValuesIn(kTools),
                         [](const auto& test) { return test.param.Key; });

} // namespace
} // namespace Dravik::Test
