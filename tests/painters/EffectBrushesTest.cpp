/*
 * Drives painter tools that apply effects over a noise picture, and compares pixels, previews and
 * history with frames computed apart from the editor. A test chooses a tool, starts a stroke at a
 * point or without one, sets effects and paints in between, and stops to commit. Strokes within a
 * test share one editor, so a step index includes what earlier strokes added. Where it matters
 * when or how often an effect runs, a probe counts the runs, fails them or holds one up.
 */
#include "painters/EffectStrokes.h"

#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Selection.h>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using Proc::FramePtr;

Proc::SettingsEffectFlip Mirror()
{
    Proc::SettingsEffectFlip flip;
    flip.SetHorizontalFlip(true);
    return flip;
}

class EffectBlender : public EffectStrokes
{
protected:
    template <class Settings = SettingsPainterEffectBlenderWithBrush>
    void ChooseBlender(const EffectsSettings& effects)
    {
        Choose<Settings>()->SetEffectsSettings(effects);
    }
};

TEST_F(EffectBlender, ShowsTheEffectUnderTheStrokeAsOneUndoStep)
{
    ChooseBlender(Negate());
    const auto patch = editor->PaintStart(20, 20);
    EXPECT_EQ(patch.Rect, Dab(20, 20));
    EXPECT_TRUE(SameColors(patch.Frame, Negative(source)->View(patch.Rect)));
    EXPECT_TRUE(Stop());

    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({Dab(20, 20)})));
    // The stroke adds two steps, yet the single Undo below goes back past both and leaves nothing
    // to undo.
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    EXPECT_EQ(PackageOf().GetPackageIndex(), 0U);
    EXPECT_EQ(PackageOf().GetEffectIndex(), 1U);
    EXPECT_EQ(editor->GetMaskInfo(kNoIndex).Rect, Dab(20, 20));

    editor->Undo();
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
}

TEST_F(EffectBlender, LaterStrokesAddAndEraseWithoutRunningTheEffectAgain)
{
    Probe probe;
    ChooseBlender(Probe::Request());
    for (const int x : {10, 40}) {
        editor->PaintStart(x, 20);
        Stop();
    }
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({Dab(10, 20), Dab(40, 20)})));

    ChooseBlender<SettingsPainterEffectBlenderWithErase>(Probe::Request());
    editor->PaintStart(10, 20);
    Stop();
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({Dab(40, 20)})));
    // One run serves all three strokes, the erasing one included. The first stroke adds two steps
    // and the later ones add one each, hence index 4 below.
    EXPECT_EQ(probe.Runs, 1);
    EXPECT_EQ(editor->GetCurrentIndex(), 4U);
}

TEST_F(EffectBlender, CommitsAnEffectThatWasSetBeforeAnythingWasPainted)
{
    ChooseBlender(EffectsOf(Mirror()));
    // This point and the next lie outside the picture, so no pixel is painted before the move to
    // (0, 20). There the square spans columns -5 to 5 and is clipped to 0 to 5.
    editor->PaintStart(-100, -100);
    editor->SetPainterEffect(Negate(), false);
    editor->Paint(-100, 20);
    editor->Paint(0, 20);
    Stop();

    EXPECT_TRUE(editor.Log.Take().Temporaries.empty());
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({Dab(0, 20)})));
}

TEST_F(EffectBlender, WithoutAStartPointItTunesTheStrengthOfTheMaskThatExists)
{
    Probe probe;
    Select(Dab(30, 30));
    ChooseBlender(Probe::Request());
    Start();
    EXPECT_FALSE(editor->Paint(5, 5).Frame);
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));

    const FramePtr gray = Proc::DataVideoFF::Create(PixFmt::Rgb, source->GetFrameInfo(), Proc::Color::Gray(128));
    // The strength is the weight of the source out of 255. At 128 a value of 200 and its negative
    // 55 give (200 * 128 + 55 * 127) / 255, about 128, and other values land within 1 of gray too.
    EXPECT_TRUE(SameColors(Preview(BlendSource(128)), Patched(source, gray, {Dab(30, 30)}), 1));
    EXPECT_NE(events.TemporaryThread, std::this_thread::get_id());
    EXPECT_TRUE(SameColors(Preview(BlendSource(255)), source));
    Stop();

    EXPECT_EQ(probe.Runs, 1);
    // Step 1 holds the pure effect with no source mixed in, step 2 the last strength that was set.
    EXPECT_EQ(PackageOf(1).GetBlendSource(), 0);
    EXPECT_EQ(PackageOf(2).GetBlendSource(), 255);
    const auto& kept = dynamic_cast<SettingsPainterEffectBlenderBase&>(*editor->GetPainterSettings());
    EXPECT_EQ(kept.GetEffectsSettings().PackageSettings().GetBlendSource(), 255);
}

TEST_F(EffectBlender, PaintingGoesOnWhileTheEffectIsRendered)
{
    Probe probe;
    ChooseBlender(EffectsOf(Mirror()));
    editor->PaintStart(20, 20);
    // The hold must be set before the request it is to catch. A Paint that waited for the
    // rendering would hang here. Release comes before Stop because the commit needs the result of
    // the held run.
    probe.HoldNextRun();
    editor->SetPainterEffect(Probe::Request(), false);
    probe.WaitUntilHeld();
    EXPECT_TRUE(editor->Paint(30, 20).Frame);
    probe.Release();
    Stop();

    const FramePtr expected = NegativeIn({{15, 35, 15, 25}});
    // The first preview already contains the dab added during the run: columns 15 to 25 and 25 to
    // 35 join to 15 to 35.
    EXPECT_TRUE(SameColors(editor.Log.Take().Temporaries.at(0), expected));
    EXPECT_TRUE(SameColors(editor->GetVideo(), expected));
    EXPECT_EQ(probe.Runs, 1);
}

// A resize is a step that carries on with no package, so the blender paints over the resized picture, also when the
// host has put another picture in its place.
TEST_F(EffectBlender, PaintsOverThePictureOfTheCurrentStep)
{
    const Proc::SettingsResizer half({kWidth / 2, kHeight / 2}, Proc::SettingsResizer::ResizeMode::Exact);
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        editor->ApplyEffect(EffectsOf(half));
        if (replaced)
            editor->ReplaceCurrent(editor->GetSettings(kNoIndex), NoiseFrame(PixFmt::Rgb, kWidth / 2, kHeight / 2),
                                   nullptr, {});
        const FramePtr picture = editor->GetVideo();
        const std::uint32_t step = editor->GetCurrentIndex();
        ChooseBlender(Negate());
        editor->PaintStart(10, 10);
        EXPECT_EQ(editor->GetVideo()->GetFrameInfo(), picture->GetFrameInfo());
        ASSERT_TRUE(Stop());

        const Proc::CropInfo dab{5, 15, 5, 15};
        EXPECT_TRUE(SameColors(editor->GetVideo(), Patched(picture, Negative(picture), {dab})));
        EXPECT_EQ(editor->GetCurrentIndex(), step + 2);
        EXPECT_EQ(editor->GetMaskInfo(kNoIndex).Rect, dab);
        // The first Undo takes back both steps of the stroke and the second the resize, so the
        // next pass starts from the source again.
        editor->Undo();
        EXPECT_TRUE(SameColors(editor->GetVideo(), picture));
        editor->Undo();
    }
}

using EffectBrush = EffectStrokes;

TEST_F(EffectBrush, EachApplicationBuildsOnTheLastAndAFailureChangesNothing)
{
    Probe probe;
    probe.Fails = true;
    Choose<SettingsPainterEffectBrush>();
    editor->PaintStart(20, 20);
    // The failure reaches the caller, because this tool runs the effect within the call. Stop then
    // has nothing to commit.
    EXPECT_ANY_THROW(editor->SetPainterEffect(Probe::Request(), false));
    Stop();
    EXPECT_FALSE(editor->CanUndo());

    editor->PaintStart(20, 20);
    EXPECT_TRUE(SameColors(Preview(Negate()), Negative(source)));
    EXPECT_EQ(events.TemporaryThread, std::this_thread::get_id());
    Preview(EffectsOf(Mirror()));
    EXPECT_ANY_THROW(editor->SetPainterEffect(Probe::Request(), false));
    Stop();

    EXPECT_TRUE(SameColors(editor->GetVideo(), Proc::RunEffect(Mirror(), Negative(source))));
    EXPECT_TRUE(editor->FindEffectSettings(Proc::SettingsEffectFlip::CLASS_ID));
    EXPECT_EQ(PackageOf().GetPackageName(), kPackage);
    EXPECT_FALSE(editor->GetMaskVideo(kNoIndex));
}

TEST_F(EffectBrush, LocalModeChangesOnlyTheSquareUnderTheBrush)
{
    const auto settings = Choose<SettingsPainterEffectBrush>();
    settings->SetApplyLocal(true);
    settings->SetSingleEffect(true);
    // Shown as they are, the results are the painter's own frames, which later dabs must then leave alone.
    editor->SetColorspaceSettings({PixFmt::Rgb, true});

    Start();
    editor->SetPainterEffect({}, false);
    // No point has been given yet, so there is no square to change.
    EXPECT_TRUE(SameColors(Preview(Negate()), source));
    editor->Paint(2, 1);
    const FramePtr first = Preview(Negate());
    editor->Paint(62, 47);
    Preview(Negate());
    Stop();

    // Compared only after the second dab, since a frame that the painter went on writing to would
    // by now show the other square as well.
    EXPECT_TRUE(SameColors(first, NegativeIn({Dab(2, 1)})));
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({Dab(2, 1), Dab(62, 47)})));
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), source));
}

TEST_F(EffectBrush, AWindowLargerThanThePictureIsPaddedAndSoIsTheMark)
{
    Probe probe;
    Choose<SettingsPainterEffectBrush>()->SetApplyLocal(true);
    editor->ResetBrush(MakeMask(100, 100, {45, 55, 45, 55}));
    editor->PaintStart(30, 20);

    EXPECT_TRUE(SameColors(Preview(Probe::Request()), Negative(source)));
    // The 100 by 100 window around (30, 20) spans columns -20 to 80 and rows -30 to 70. Over 64 by
    // 48 pixels that leaves 20 to pad on the left, 16 on the right, 30 above and 22 below.
    EXPECT_TRUE(SameColors(probe.LastInput, Proc::RunEffect(Proc::SettingsEffectPad({20, 16, 30, 22}), source)));

    const FramePtr filled = Preview(EffectsOf(Proc::SettingsEffectInpaint()));
    EXPECT_FALSE(SameColors(filled, Negative(source)));
    // The mark, 45 to 55 in the window, falls on columns 25 to 35 and rows 15 to 25 of the
    // picture. Only there may the result differ from the negative.
    EXPECT_TRUE(SameColors(filled, Patched(Negative(source), filled, {Dab(30, 20)})));
}

using EdgeRemove = EffectStrokes;

TEST_F(EdgeRemove, SmoothsAlongTheStrokeAndBlendsTheSourceBackInOneUndoStep)
{
    Choose<SettingsPainterEdgeRemove>();
    EXPECT_EQ(editor->PaintStart(20, 20).Rect, Dab(20, 20));
    // A single dab has no length to smooth along, so the preview equals the source even at a
    // weight of 1.
    EXPECT_TRUE(SameColors(Preview(BlendSource(1)), source));
    editor->SetPainterEffect(BlendSource(255), false);
    editor->Paint(40, 20);
    Stop();

    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
    EXPECT_EQ(dynamic_cast<SettingsPainterEdgeRemove&>(*editor->GetPainterSettings()).GetBlendSource(), 255);

    // Without a start point the stroke blends the same two pictures again.
    Start();
    const FramePtr smoothed = Preview(BlendSource(1));
    Stop();
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), smoothed));
    EXPECT_FALSE(SameColors(smoothed, source, 50));
    // The change stays within half a brush of the path from 20 to 40, so within columns 15 to 45.
    EXPECT_TRUE(SameColors(smoothed, Patched(source, smoothed, {{15, 45, 15, 25}})));

    // The first Undo removes the tuning step, the second both steps of the stroke.
    editor->Undo();
    editor->Undo();
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
}

TEST_F(EdgeRemove, ShortMovesAddUpBeforeAnythingIsSmoothed)
{
    Choose<SettingsPainterEdgeRemove>();
    // The moves add up to 4 in the first pass, which smooths nothing, and to 5 in the second,
    // which does. The first leaves the source untouched, so the second can be compared with it
    // too.
    for (const int end : {24, 25}) {
        editor->PaintStart(20, 20);
        editor->Paint(22, 20);
        editor->PaintStop(end, 20, true);
        EXPECT_EQ(static_cast<bool>(SameColors(editor->GetVideo(), source)), end == 24);
    }
}

TEST_F(EdgeRemove, WithNothingToTuneItCommitsNothing)
{
    Choose<SettingsPainterEdgeRemove>()->SetBlendSource(100);
    Start();
    // No stroke came before, so there are no two pictures to blend, and Paint does not make up for
    // the missing start point. Stop still returns true.
    editor->Paint(30, 30);
    editor->SetPainterEffect(BlendSource(50), false);
    EXPECT_TRUE(Stop());
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(editor.Log.Take().Temporaries.empty());
}

} // namespace
} // namespace Dravik::Test
