/*
 * Runs effect strokes on an editor and compares the pictures, step numbers and logged errors with
 * ones worked out from the source picture. A test picks a tool, starts a stroke, hands over
 * effects, then stops it to record the result or cancels it. Effects passed to SetPainterEffect
 * with false are previewed, those passed with true are kept for the stop, and a stop commits
 * either kind. Previews run on another thread, so a Probe holds, fails or counts runs where timing
 * matters. Steps and log entries pile up in the one editor of a test, so the order of strokes and
 * of log reads counts.
 */
#include "painters/EffectStrokes.h"
#include "support/Errors.h"

#include <Dravik/Proc/Settings/Blur.h>
#include <Lumetra/Effects/FacePackage.h>
#include <Lumetra/Settings/SettingsSave.h>

#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Tavrin/FormatHelper.h>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using Proc::CropInfo;
using Proc::FramePtr;

// The same deviation on both axes. Blur(0) serves below as an effect that leaves its input as it
// is, which tells "has an effect" apart from "looks different".
Proc::SettingsEffectBlur Blur(double deviation)
{
    Proc::SettingsEffectBlur blur;
    blur.SetDevX(deviation);
    blur.SetDevY(deviation);
    return blur;
}

using Package = EffectStrokes;

// Checks that strokes of one package do not pile up. The second negate is again worked out from
// the source, since negating the first result would give the source back.
TEST_F(Package, PreviewsOnAnotherThreadAndIsAppliedAnewToTheSamePicture)
{
    Choose<SettingsPainterEffectsPackageOneInput>();
    for (const std::uint32_t stroke : {1U, 2U}) {
        Start();
        EXPECT_TRUE(editor->IsEffectPainter());
        EXPECT_TRUE(SameColors(Preview(Negate()), Negative(source)));
        // The preview must have been reported from a thread other than the one that runs this
        // test.
        EXPECT_NE(events.TemporaryThread, std::this_thread::get_id());
        Stop();
        // Every stop adds a step, so the index is 1 and then 2, although the second picture equals
        // the first.
        EXPECT_EQ(editor->GetCurrentIndex(), stroke);
        EXPECT_TRUE(SameColors(editor->GetVideo(), Negative(source)));
    }

    // The step's effects stay, and all run in the order of their classes.
    Start();
    // Of two effects of one class the last one counts, so the blur of 5 leaves no trace. The
    // negate is not in this request: it comes from the step that the strokes above committed, and
    // it runs after the blur.
    EXPECT_TRUE(SameColors(Preview(EffectsOf(Blur(5), Blur(2))), Negative(Proc::RunEffect(Blur(2), source))));
    editor->PaintCancel(true);

    const auto anew = Choose<SettingsPainterEffectsPackageOneInput>();
    // With this flag the stroke takes the current picture as its new base. That picture is already
    // negative, so another negate yields the source.
    anew->SetResetBasicFrameIndex(true);
    Start();
    EXPECT_TRUE(SameColors(Preview(Negate()), source));
    // The flag serves one stroke. Were it still set, the next stroke with the same settings would
    // drop its base as well.
    EXPECT_FALSE(anew->GetResetBasicFrameIndex());
}

// While one run is held, three more requests arrive. They must not queue up: one further run
// follows, with what the newest request asked for.
TEST_F(Package, RequestsDuringARunBecomeOneMoreWithTheNewestEffects)
{
    Probe probe;
    Choose<SettingsPainterEffectsPackageOneInput>();
    Start();
    // The hold has to be armed before the request, and the wait below makes sure that the run is
    // under way. Otherwise the later requests could be merged into the first one.
    probe.HoldNextRun();
    editor->SetPainterEffect(Probe::Request(), false);
    probe.WaitUntilHeld();

    EffectsSettings request = EffectsOf(Blur(0));
    for (const double deviation : {1, 2, 3}) {
        request.Effects().front()->SetEffectSettings(Blur(deviation));
        editor->SetPainterEffect(request, false);
    }
    // This change is never sent. The preview is expected with a blur of 3, so the editor must not
    // see what the caller does to the list after the call.
    request.Effects().front()->SetEffectSettings(Blur(9));
    // The held run has to be let go before the stroke is cancelled and the log is read, because
    // both previews are expected in that log.
    probe.Release();
    editor->PaintCancel(true);

    const auto previews = editor.Log.Take().Temporaries;
    // One preview of the held run and one for the three requests together. The second still has
    // the negate of the first request, as its blur joins the effects that the stroke already had.
    ASSERT_EQ(previews.size(), 2U);
    EXPECT_TRUE(SameColors(previews.back(), Negative(Proc::RunEffect(Blur(3), source))));
    EXPECT_FALSE(editor->CanUndo());
}

// One run fails, then 200 requests follow in the same stroke. The stroke has to survive the
// failure and answer each of them.
TEST_F(Package, NoRequestIsLostAndAFailedRunEndsOnlyItself)
{
    Probe probe;
    Choose<SettingsPainterEffectsPackageOneInput>();
    Start();
    probe.Fails = true;
    editor->SetPainterEffect(Probe::Request(), false);
    // The error holds the very exception that the worker is still logging. Its count is kept where the thread
    // sanitizer cannot see it, so the test lets go of its copy only after the worker is done with it.
    const EventLog::Events failure =
        editor.Log.TakeWhen([](const EventLog::Events& seen) { return !seen.Errors.empty(); });

    // Each request comes just as the worker is about to go idle.
    probe.Fails = false;
    for (int i = 0; i < 200; ++i)
        Preview(Probe::Request());
    editor->PaintCancel(true);
    // The failed run counts too: 1 + 200 = 201. A lower number would mean that a request was
    // swallowed, a higher one that a request ran twice.
    EXPECT_EQ(probe.Runs, 201);
}

// The stroke stores its blur, then an independent effect is applied and held in the middle of its
// run. Stopping the stroke has to wait for that effect and commit after it.
TEST_F(Package, StoredEffectsAreCommittedAfterAnEffectThatIsStillRunning)
{
    Probe probe;
    Choose<SettingsPainterEffectsPackageOneInput>();
    Start();
    editor->SetPainterEffect(EffectsOf(Blur(2)), true);
    probe.HoldNextRun();
    // This call returns while its effect is still running. If it waited for the end, the test
    // would never reach the release below.
    editor->ApplyEffect(ScriptedEffect::Request(false));
    probe.WaitUntilHeld();
    // Stop waits on this thread for the held effect, so the release has to come from another one.
    // The thread is declared after the probe and is therefore joined before the probe is
    // destroyed.
    const std::jthread releaser([&] { probe.Release(); });
    Stop();

    // One step for the applied effect and one for the stroke.
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), Proc::RunEffect(Blur(2), source)));
    // Effects handed over with true are kept for the stop and give no preview.
    EXPECT_TRUE(editor.Log.Take().Temporaries.empty());
}

// The first stroke records a negate. The second one sends an empty list and then a negate within
// the same stroke, and has to end with the source picture, not with its negative.
TEST_F(Package, OnceEmptiedItIsTakenBack)
{
    Choose<SettingsPainterEffectsPackageOneInput>();
    Start();
    editor->SetPainterEffect(Negate(), true);
    Stop();
    // The selection is made between the two strokes, so the last check can tell whether the second
    // stroke takes it back along with the effects.
    Select(Dab(9, 9));

    Start();
    editor->SetPainterEffect(EffectsSettings(), false);
    editor->SetPainterEffect(Negate(), false);
    Stop();
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
    EXPECT_EQ(editor->GetMaskInfo(kNoIndex).Rect, Dab(9, 9));
}

// A null is no way to ask for a reset: the tool refuses the list, reports nothing, and goes on with what it had.
TEST_F(Package, AListWithANullEffectIsRefusedAndTheToolKeepsItsEffects)
{
    // Puts the null before the blur and then after it, so a check of the first entry alone would
    // not do.
    for (const std::size_t position : {0U, 1U}) {
        SCOPED_TRACE(position);
        Choose<SettingsPainterEffectsPackageOneInput>();
        Start();
        editor->SetPainterEffect(Negate(), true);
        EffectsSettings holey = EffectsOf(Blur(2));
        // At position 1 this inserts at the end of a list of one effect, which insert allows.
        holey.Effects().insert(holey.Effects().begin() + static_cast<std::ptrdiff_t>(position), nullptr);
        EXPECT_EQ(CatchLumetraError([&] { editor->SetPainterEffect(holey, false); }).Code, LumetraError::InvalidInput);
        // The refusal reaches the caller as an exception and is not reported to the host a second
        // time through the log.
        EXPECT_TRUE(editor.Log.Take().Errors.empty());
        Stop();
        // The blur of the refused list must not have been taken over in part: the stop commits the
        // negate stored before it, and nothing else.
        EXPECT_TRUE(SameColors(editor->GetVideo(), Negative(source)));
        // Goes back to the source, so the second position starts from the same picture as the
        // first.
        editor->Undo();
    }

    // The blender brush gets its effects through its own settings, and must refuse a null handed
    // to it during the stroke just the same.
    Choose<SettingsPainterEffectBlenderWithBrush>()->SetEffectsSettings(Negate());
    Start();
    EffectsSettings holey = Negate();
    holey.Effects().push_back(nullptr);
    EXPECT_EQ(CatchLumetraError([&] { editor->SetPainterEffect(holey, false); }).Code, LumetraError::InvalidInput);
    editor->PaintCancel(true);
}

// Stopping such a stroke succeeds, yet there is nothing to undo afterwards. This holds both for a
// fresh package and for one that already has a step.
TEST_F(Package, AStrokeWithoutEffectsRecordsNothing)
{
    for (const char* tool :
         {SettingsPainterEffectsPackageOneInput::CLASS_ID, SettingsPainterEffectsPackageTwoInput::CLASS_ID,
          SettingsPainterEffectsPackageBlendSource::CLASS_ID}) {
        SCOPED_TRACE(tool);
        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(tool);
        // The factory returns the base type. Casting to a reference makes a tool that is not a
        // package tool fail with bad_cast, where a pointer cast would give null.
        dynamic_cast<SettingsPainterEffectsPackage&>(*settings).SetPackageName(kPackage);
        editor->SetPainterSettings(settings);
        Start();
        EXPECT_TRUE(Stop());
        EXPECT_FALSE(editor->CanUndo());
    }

    // Nor does one that carries on with the package's own step without giving it effects.
    for (const char* tool :
         {SettingsPainterEffectsPackageOneInput::CLASS_ID, SettingsPainterEffectsPackageTwoInput::CLASS_ID}) {
        SCOPED_TRACE(tool);
        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(tool);
        dynamic_cast<SettingsPainterEffectsPackage&>(*settings).SetPackageName(kPackage);
        editor->SetPainterSettings(settings);
        Start();
        editor->SetPainterEffect(Negate(), true);
        EXPECT_TRUE(Stop());
        // Read anew for each tool, since the second tool goes on in the history that the first one
        // left behind.
        const std::uint32_t step = editor->GetCurrentIndex();
        Start();
        EXPECT_TRUE(Stop());
        EXPECT_EQ(editor->GetCurrentIndex(), step);
        // A step that was recorded and then undone would leave the index right but show up here as
        // something to redo.
        EXPECT_FALSE(editor->CanRedo());
    }
}

// For each region the test checks the preview and also what the effect was given to work on. A
// preview that merely looks right could still have processed the whole picture.
TEST_F(Package, APreviewProcessesOnlyWhatThePictureHasOfItsRegion)
{
    const CropInfo whole = source->GetRect();
    // Each pair is the region asked for and the one processed, as left, right, top, bottom with
    // right and bottom exclusive. In order: a region inside the picture is kept; one that sticks
    // out is cut at the right and bottom edges; one of the full width is processed as the whole
    // picture, although it names only rows 5 to 24; one whose left (30) lies beyond its right (10)
    // counts as no region.
    const std::pair<CropInfo, CropInfo> cases[] = {
        {{10, 30, 5, 25}, {10, 30, 5, 25}},
        {{50, 90, 40, 60}, {50, kWidth, 40, kHeight}},
        {{0, kWidth, 5, 25}, whole},
        {{30, 10, 5, 25}, whole},
    };
    Probe probe;
    for (const auto& [roi, processed] : cases) {
        Choose<SettingsPainterEffectsPackageOneInput>()->SetROI(roi);
        Start();
        EXPECT_TRUE(SameColors(Preview(Probe::Request()), NegativeIn({processed}))) << roi;
        // The probe keeps the input of its last run, which has to be exactly that part of the
        // source.
        EXPECT_TRUE(SameColors(probe.LastInput, source->View(processed))) << roi;
        editor->PaintCancel(true);
    }
    // Unlike the reversed region, one that lies wholly beside the picture is not widened to the
    // whole: the preview is the untouched source.
    Choose<SettingsPainterEffectsPackageOneInput>()->SetROI({100, 110, 0, 10});
    Start();
    EXPECT_TRUE(SameColors(Preview(Probe::Request()), source));
}

// The selection tells the inpainting what to fill. Both inputs have to be cut with the same
// offset, here 20 to the right and 10 down, or the filling would land beside the selected spot.
TEST_F(Package, TheSecondInputIsTheSelectionCutToTheSameRegion)
{
    Select(Dab(40, 30));
    Choose<SettingsPainterEffectsPackageTwoInput>()->SetROI({20, 60, 10, 46});
    Start();
    const FramePtr filled = Preview(EffectsOf(Proc::SettingsEffectInpaint()));
    // Without this check an effect that did nothing would pass the next one.
    EXPECT_FALSE(SameColors(filled, source));
    // Pastes the filled spot into the source and expects the preview back, so no pixel outside the
    // selection may differ.
    EXPECT_TRUE(SameColors(filled, Patched(source, filled, {Dab(40, 30)})));
}

// Runs its tests for a format without alpha and for one with it, as the parameter decides the
// format of the source picture.
class BlendSourcePackage : public EffectStrokes, public testing::WithParamInterface<PixFmt>
{
protected:
    using MaskMode = SettingsPainterEffectsPackageBlendSource::MaskMode;

    BlendSourcePackage() : EffectStrokes(GetParam()) {}

    // A negate together with the strength at which the source is laid back over it in the
    // selection: 0 leaves the negative as it is, 255 brings the source back in full.
    static EffectsSettings NegateUnderSource(int blendSource)
    {
        EffectsSettings effects = Negate();
        effects.PackageSettings().SetBlendSource(blendSource);
        return effects;
    }
};

// The preview is made with a blend of 0 and the final effects with 255. The two look different, so
// a commit that reused the preview would be found out.
TEST_P(BlendSourcePackage, CommitsTheWholeResultOfTheFinalEffects)
{
    const CropInfo roi{10, 50, 10, 40};
    const auto settings = Choose<SettingsPainterEffectsPackageBlendSource>();
    settings->SetMaskMode(MaskMode::Required);
    settings->SetROI(roi);
    // Has to come before the start, because a tool that requires a selection refuses to start
    // without one.
    Select(Dab(30, 30));

    Start();
    EXPECT_TRUE(SameColors(Preview(NegateUnderSource(0)), NegativeIn({roi})));
    editor->SetPainterEffect(NegateUnderSource(255), true);
    Stop();

    // Negative in the region, except for the selected spot, where the blend of 255 shows the
    // source.
    EXPECT_TRUE(SameColors(editor->GetVideo(), Patched(NegativeIn({roi}), source, {Dab(30, 30)})));
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), source));
    EXPECT_EQ(editor->GetMaskInfo(kNoIndex).Rect, Dab(30, 30));
    EXPECT_EQ(PackageOf().GetBlendSource(), 255);
    // The step keeps the blend strength in its package settings, but the negate is not to be found
    // among its effects.
    EXPECT_FALSE(editor->FindEffectSettings(Proc::SettingsEffectNegateVideo::CLASS_ID));
}

// The tool blends the picture before the package with the one that the package made. Here the
// package's step comes from a plain ApplyEffect that carries the package name, not from a stroke.
TEST_P(BlendSourcePackage, TakesItsTwoPicturesFromTheStepOfItsPackage)
{
    EffectsSettings applied = Negate();
    applied.PackageSettings().SetPackageName(kPackage);
    editor->ApplyEffect(applied);
    Select(Dab(30, 30));

    for (const bool invert : {false, true}) {
        const auto settings = Choose<SettingsPainterEffectsPackageBlendSource>();
        settings->SetMaskMode(MaskMode::Optional);
        // Exchanges the two pictures: normally the source shows in the selected spot of the
        // negative, inverted the negative shows in the spot of the source.
        settings->SetInvertFrames(invert);
        Start();
        editor->SetPainterEffect(BlendSource(255), false);
        Stop();
        EXPECT_TRUE(SameColors(editor->GetVideo(),
                               invert ? NegativeIn({Dab(30, 30)}) : Patched(Negative(source), source, {Dab(30, 30)})));
        // Both strokes still point at steps 0 and 1 as their two pictures. The second one does not
        // build on the result of the first.
        EXPECT_EQ(PackageOf().GetPackageIndex(), 0U);
        EXPECT_EQ(PackageOf().GetEffectIndex(), 1U);
    }
    // A stroke without effects leaves the package's step as it is.
    Start();
    EXPECT_TRUE(Stop());
    // One step of the applied negate and one for each of the two strokes; the empty stroke adds
    // none.
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    // Two undos take back the two strokes and stop at the applied negate.
    editor->Undo();
    editor->Undo();
    EXPECT_TRUE(SameColors(editor->GetVideo(), Negative(source)));
}

// The negate is applied without a package name and the tool has none either. Two missing names
// must not count as a match, so the stroke stops normally and leaves the picture negative.
TEST_P(BlendSourcePackage, WithoutANameItTakesNoPlainStepForItsPackage)
{
    editor->ApplyEffect(Negate());
    Select(Dab(30, 30));
    const auto settings = SettingsPainterEffectsPackageBlendSource::Create();
    settings->SetMaskMode(MaskMode::Optional);
    editor->SetPainterSettings(settings);
    Start();
    editor->SetPainterEffect(BlendSource(255), false);
    EXPECT_TRUE(Stop());
    EXPECT_TRUE(SameColors(editor->GetVideo(), Negative(source)));
}

// A start that is refused leaves no stroke behind. Effects sent later are accepted without an
// exception, but the stop returns false and no step appears.
TEST_P(BlendSourcePackage, RefusesToWorkWithoutARequiredSelection)
{
    Choose<SettingsPainterEffectsPackageBlendSource>()->SetMaskMode(MaskMode::Required);
    EXPECT_THROW(Start(), LumetraException);
    EXPECT_EQ(TakeErrorCode(), LumetraError::InvalidInput);
    // A selection made now gives the stroke that failed to start nothing to go on with.
    Select(Dab(30, 30));
    editor->SetPainterEffect(NegateUnderSource(0), true);
    EXPECT_FALSE(Stop());
    EXPECT_EQ(editor->GetCurrentIndex(), 0U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
}

INSTANTIATE_TEST_SUITE_P(Formats, BlendSourcePackage, testing::Values(PixFmt::Rgb, PixFmt::Bgra),
                         [](const auto& test) { return test.param == PixFmt::Rgb ? "Opaque" : "WithAlpha"; });

// For packages that lay foreground effects over a background through a mask. The brush paints the
// value 255, so that painted pixels take the foreground in full.
class MaskedPackage : public EffectStrokes
{
protected:
    MaskedPackage()
    {
        SettingsBrush brush;
        brush.SetSize(kBrushSize);
        brush.SetIndex(255);
        editor->SetBrushSettings(brush);
    }

    // With an external mask the selection or the painted area decides where the foreground shows;
    // without one the package's own alpha shape does.
    static SettingsEffectMaskBlender Layers(const EffectsSettings& foreground, bool externalMask)
    {
        SettingsEffectMaskBlender package;
        package.SetForegroundEffects(foreground.EffectsConst());
        package.SetUseExternalMask(externalMask);
        return package;
    }
};

TEST_F(MaskedPackage, ADraggedRectangleGetsTheForegroundAndNothingElseChanges)
{
    Choose<SettingsPainterOneInputEffectRectangle>();
    editor->PaintStart(10, 5);
    // The rectangle has just been started and covers nothing yet, so the preview shows no change.
    // The package handed over here is the one that the stop applies.
    EXPECT_TRUE(SameColors(Preview(EffectsOf(Layers(Negate(), true))), source));
    // Both corners belong to the rectangle: from (10, 5) to (29, 24) gives the exclusive bounds 30
    // and 25.
    editor->PaintStop(29, 24, true);
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({{10, 30, 5, 25}})));

    // The next stroke finds the package, its base and its mask in the step.
    editor->PaintStart(20, 20);
    // No effects are handed over in this stroke. The two rectangles overlap in columns 20 to 29
    // and rows 20 to 24, and the overlap stays negative, because the joined mask is applied once
    // to the base and not to the first result.
    editor->PaintStop(49, 39, true);
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({{10, 30, 5, 25}, {20, 50, 20, 40}})));
    // Two strokes take the index to 3, yet the two undos below empty the history, so steps that
    // belong to one stroke are undone together.
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    EXPECT_EQ(PackageOf().GetPackageIndex(), 1U);

    editor->Undo();
    editor->Undo();
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
}

// Nothing is selected or painted, so the shape alone is the mask. Half of the width and height,
// centred, is {16, 48, 12, 36}.
TEST_F(MaskedPackage, TheAlphaShapeDecidesWhenNothingIsPainted)
{
    SettingsEffectMaskBlender package = Layers(Negate(), false);
    Proc::SettingsEffectShapeMask shape = package.GetAlpha();
    shape.SetShape(Proc::SettingsEffectShapeMask::Shape::Rectangle);
    shape.SetWidth(0.5);
    shape.SetHeight(0.5);
    shape.SetThreshold(0);
    package.SetAlpha(shape);

    Choose<SettingsPainterOneInputEffectStub>()->SetROI({30, 60, 2, 20});
    Start();
    // The preview shows the overlap of shape and region: left max(30, 16) = 30, right min(60, 48)
    // = 48, top max(2, 12) = 12, bottom min(20, 36) = 20.
    EXPECT_TRUE(SameColors(Preview(EffectsOf(package)), NegativeIn({{30, 48, 12, 20}})));
    Stop();
    // The region limits the preview only. The stop commits the full shape.
    EXPECT_TRUE(SameColors(editor->GetVideo(), NegativeIn({{16, 48, 12, 36}})));
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
}

// Selection and region overlap in {30, 40, 20, 30}. A mask that was not shifted along with the
// region would show the negative in another place.
TEST_F(MaskedPackage, APreviewOfARegionLinesUpWithTheMaskAndPaintingGoesOnOutsideIt)
{
    Select({10, 40, 10, 30});
    Choose<SettingsPainterOneInputEffectBrush>()->SetROI({30, 60, 20, 40});
    Start();
    SettingsEffectMaskBlender package = Layers(Negate(), true);
    EXPECT_TRUE(SameColors(Preview(EffectsOf(package)), NegativeIn({{30, 40, 20, 30}})));
    // The point lies left of and below the region, and painting there still has to yield a patch.
    EXPECT_TRUE(editor->Paint(5, 42).Frame);

    package.SetSwapFramesIfMaskFound(true);
    // After the swap the foreground fills the region except for the selection: the part to the
    // right of column 40 and the rest below row 30.
    EXPECT_TRUE(SameColors(Preview(EffectsOf(package)), NegativeIn({{40, 60, 20, 40}, {30, 40, 30, 40}})));
}

// The eraser wipes out a selection of 4 by 4 pixels at its first point. With the layers swapped an
// empty mask means foreground everywhere, so the old box must not remain as an exception.
TEST_F(MaskedPackage, AMaskThatIsErasedAgainLeavesNoBox)
{
    Select({28, 32, 28, 32});
    Choose<SettingsPainterOneInputEffectEraser>();
    editor->PaintStart(30, 30);
    SettingsEffectMaskBlender package = Layers(Negate(), true);
    package.SetSwapFramesIfMaskFound(true);
    package.SetBlendingStrength(255);
    EXPECT_TRUE(SameColors(Preview(EffectsOf(package)), Negative(source)));
}

// Counts the runs of the foreground effect over several cancelled strokes. As a cancel records no
// step, a run that is saved can only come from layers kept in between.
TEST_F(MaskedPackage, LayersAreKeptUntilWhatTheyWereMadeFromChanges)
{
    Probe probe;
    SettingsEffectMaskBlender package = Layers(Probe::Request(), true);
    Select(source->GetRect());
    // Captures the package by reference, so each call previews it with the changes made up to
    // then.
    const auto previewAndCancel = [&] {
        Start();
        FramePtr preview = Preview(EffectsOf(package));
        editor->PaintCancel(true);
        return preview;
    };

    Choose<SettingsPainterOneInputEffectStub>();
    previewAndCancel();
    package.SetBackgroundEffect(EffectOf(Blur(2)));
    EXPECT_TRUE(SameColors(previewAndCancel(), Negative(source)));
    // A new background does not touch the foreground, which is therefore not run a second time. It
    // does not show either, since the whole picture is selected.
    EXPECT_EQ(probe.Runs, 1);

    editor->ApplyEffect(Negate());
    EXPECT_TRUE(SameColors(previewAndCancel(), source));
    // The picture below has changed, so the kept foreground is stale and has to be made anew.
    EXPECT_EQ(probe.Runs, 2);

    package.SetOptimizationMode(SettingsEffectMaskBlender::SizeOptimization::Foreground);
    EXPECT_EQ(previewAndCancel()->GetRect(), source->GetRect());
    // In this mode the foreground effect is given a picture 1024 pixels wide, while the preview
    // still comes back in the size of the source.
    EXPECT_EQ(probe.LastInput->GetWidth(), 1024U);
}

// The host has put a smaller picture in the place of the package's step, whose base is of the old size: the stroke
// cannot carry on, and what it had recorded before it found that out is taken back.
TEST_F(MaskedPackage, AStrokeThatFailsHalfWayRecordsNothing)
{
    Select(Dab(30, 30));
    Choose<SettingsPainterOneInputEffectStub>();
    const EffectsSettings package = EffectsOf(Layers(Negate(), true));
    Start();
    editor->SetPainterEffect(package, true);
    ASSERT_TRUE(Stop());

    // Half the size on both sides. The mask that goes with it has the new size as well, so it is
    // the package's base that no longer fits.
    const FramePtr smaller = NoiseFrame(PixFmt::Rgb, kWidth / 2, kHeight / 2);
    editor->ReplaceCurrent(editor->GetSettings(kNoIndex), smaller, MakeMask(kWidth / 2, kHeight / 2, {2, 8, 2, 8}),
                           {{2, 8, 2, 8}, {}});
    const std::uint32_t step = editor->GetCurrentIndex();
    // Empties the log, so that the error read below is the one of the failing stroke.
    editor.Log.Take();
    // A new background makes a step of its own before the result.
    SettingsEffectMaskBlender layers = Layers(Negate(), true);
    layers.SetBackgroundEffects({EffectOf(Blur(1))});
    Start();
    editor->SetPainterEffect(EffectsOf(layers), true);
    EXPECT_FALSE(Stop());
    EXPECT_EQ(TakeErrorCode(), LumetraError::MaskSizeMismatch);
    EXPECT_EQ(editor->GetCurrentIndex(), step);
    // The background step recorded before the failure must be gone for good, not merely undone.
    EXPECT_FALSE(editor->CanRedo());
    EXPECT_TRUE(SameColors(editor->GetVideo(), smaller));
}

TEST_F(MaskedPackage, WithoutEffectsOnlyTheMaskIsRecorded)
{
    const auto settings = Choose<SettingsPainterOneInputEffectRectangle>();
    // The first stroke has no package at all. The second has one with an empty foreground, set at
    // the end of the first pass. Neither may add a picture step.
    for (const std::uint32_t stroke : {1U, 2U}) {
        editor->PaintStart(10, 10);
        editor->PaintStop(10 * static_cast<int>(stroke) + 9, 19, true);
        EXPECT_EQ(editor->GetCurrentIndex(), 0U);
        // The first rectangle ends at 10 * 1 + 9 = 19, so its right bound is 20; the second ends
        // at 29 and widens the mask to 30.
        EXPECT_EQ(editor->GetMaskInfo(kNoIndex).Rect, (CropInfo{10, 10 * stroke + 10, 10, 20}));
        settings->SetInitialEffectSettings(EffectsPackageWithBrushSettings::Create(Layers({}, true)));
    }
}

/// The README's way to run effects inside the selection, word for word: a tool of no package name.
void RunInSelection(ILumetra& editor, const EffectsSettings& effects)
{
    SettingsEffectMaskBlender package;
    package.SetForegroundEffects(effects.EffectsConst());
    package.SetUseExternalMask(true);
    // Stands for "no position": the stroke starts and stops without painting, and the mask remains
    // the selection that was there before.
    constexpr int kNoPoint = ILumetraDrawerPainter::MAX_POS;
    editor.SetPainterSettings(SettingsPainterOneInputEffectStub::Create());
    editor.PaintStart(kNoPoint, kNoPoint);
    editor.SetPainterEffect(EffectsSettings(EffectsPackageWithBrushSettings::Create(package)), true);
    EXPECT_TRUE(editor.PaintStop(kNoPoint, kNoPoint, true));
}

// Without a package name one run is not the step that the next carries on with: each starts from the picture before it.
TEST_F(MaskedPackage, TheReadmeRecipeRunTwiceStartsTheSecondRunFromTheFirstOne)
{
    editor->ApplyEffect(EffectsOf(Blur(1.5)));
    // A copy of its own, so that the expected picture cannot change along with the editor.
    const FramePtr blurred = editor->GetVideo()->Copy(Proc::CopyMode::Deep);
    Select({10, 30, 5, 25});
    RunInSelection(*editor.Object, Negate());
    const FramePtr first = Patched(blurred, Negative(blurred), {{10, 30, 5, 25}});
    ASSERT_TRUE(SameColors(editor->GetVideo(), first));

    Select({20, 50, 20, 40});
    RunInSelection(*editor.Object, Negate());
    // The second run negates the first result, so where the selections overlap the blurred picture
    // comes back. A named package would have started from the blurred picture again.
    EXPECT_TRUE(SameColors(editor->GetVideo(), Patched(first, Negative(first), {{20, 50, 20, 40}})));
    // Two undos after the second run must not reach into the first one.
    editor->Undo();
    editor->Undo();
    EXPECT_TRUE(SameColors(editor->GetVideo(), first));
}

/// An effect inside the selection, as the README shows it, after earlier edits.
struct RecipeCase
{
    const char* Name;
    // No value means that nothing is selected, and the flag for the order then has no effect.
    std::optional<CropInfo> Selection;
    bool SelectFirst;
    bool Resize; ///< To half the size, after the edit and the selection.
};

// Found by googletest through the namespace of the type, so a failing case is printed by its name.
void PrintTo(const RecipeCase& test, std::ostream* out)
{
    *out << test.Name;
}

// Each case makes an edit with or without a selection, runs the recipe, undoes it, and opens the
// saved result again.
class EffectInsideTheSelection : public EffectStrokes, public testing::WithParamInterface<RecipeCase>
{
protected:
    static constexpr int kHalf = 2;

    /// The README's recipe.
    bool ApplyInsideTheSelection(const EffectsSettings& foreground)
    {
        SettingsEffectMaskBlender package;
        package.SetForegroundEffects(foreground.EffectsConst());
        package.SetUseExternalMask(true);
        editor->SetPainterSettings(SettingsPainterOneInputEffectStub::Create());
        editor->PaintStart(kNone, kNone);
        editor->SetPainterEffect(EffectsSettings(EffectsPackageWithBrushSettings::Create(package)), true);
        return editor->PaintStop(kNone, kNone, true);
    }

    /// A picture that is `picture` outside the rectangle and its negative inside, but for soft edges `margin` wide.
    static void ExpectNegatedInside(const FramePtr& result, const FramePtr& picture, const CropInfo& rect,
                                    std::int64_t margin)
    {
        ASSERT_EQ(result->GetFrameInfo(), picture->GetFrameInfo());
        // Without a selection the recipe is expected to change nothing.
        if (rect.IsEmpty()) {
            EXPECT_TRUE(SameColors(result, picture));
            return;
        }
        // A margin of 1 turns {4, 20, 3, 15} into {5, 19, 4, 14}. Inside that the picture must be
        // the exact negative; a selection too small to have such an inside passes.
        const CropInfo inner = rect.Grown(-margin, picture->GetFrameInfo());
        EXPECT_TRUE(inner.IsEmpty() || SameColors(result->View(inner), Negative(picture)->View(inner)));
        // Covers the rectangle and its margin with the original and compares everything, so what
        // is really checked is the area outside. The band of soft pixels between the two
        // rectangles is left unchecked.
        EXPECT_TRUE(SameColors(Patched(result, picture, {rect.Grown(margin, picture->GetFrameInfo())}), picture));
    }
};

TEST_P(EffectInsideTheSelection, KeepsTheEarlierEditsAndSurvivesAProject)
{
    const RecipeCase& test = GetParam();
    if (test.Selection && test.SelectFirst)
        Select(*test.Selection);
    editor->ApplyEffect(test.Selection ? EffectsOf(Proc::SettingsEffectGrayscale()) : EffectsOf(Blur(2)));
    if (test.Selection && !test.SelectFirst)
        Select(*test.Selection);
    CropInfo selected = test.Selection.value_or(CropInfo());
    if (test.Resize) {
        // The selection is not set again after the resize. It has to shrink with the picture, from
        // {8, 40, 6, 30} to {4, 20, 3, 15}.
        editor->ApplyEffect(EffectsOf(
            Proc::SettingsResizer({kWidth / kHalf, kHeight / kHalf}, Proc::SettingsResizer::ResizeMode::Exact)));
        selected = {selected.Left / kHalf, selected.Right / kHalf, selected.Top / kHalf, selected.Bottom / kHalf};
    }
    const FramePtr edited = editor->GetVideo();
    const std::uint32_t editedStep = editor->GetCurrentIndex();
    // Drops what the preparations logged, so the error check below speaks of the recipe alone.
    editor.Log.Take();

    ASSERT_TRUE(ApplyInsideTheSelection(Negate()));
    EXPECT_TRUE(editor.Log.Take().Errors.empty());
    const FramePtr result = editor->GetVideo();
    ExpectNegatedInside(result, edited, selected, test.Resize ? 1 : 0);

    // A project holds the result alone, as its first step.
    const ioPath project = editor.Folder / "recipe.lumetra";
    SettingsSave save;
    save.SetFileName(project.utf8string());
    save.SetFileExt("lumetra");
    save.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(save.GetFileExt(), false).CodecID);
    ASSERT_EQ(editor->GetIO().Save(save), ILumetraIO::SaveStatus::Saved);
    // The recipe may take several steps inside, but one undo has to lead back to the edited
    // picture.
    editor->Undo();
    EXPECT_EQ(editor->GetCurrentIndex(), editedStep) << "one undo step";
    EXPECT_TRUE(SameColors(editor->GetVideo(), edited));

    editor.Setup.File = project;
    // With no initial picture the editor has to take its content from the project file.
    editor.Setup.InitialFrame = nullptr;
    editor.Open();
    EXPECT_TRUE(SameColors(editor->GetVideo(), result));
}

constexpr RecipeCase kRecipeCases[] = {
    {"AnEditThenASelection", CropInfo{8, 40, 6, 30}, false, false},
    {"ASelectionThenAnEdit", CropInfo{8, 40, 6, 30}, true, false},
    {"NoSelection", std::nullopt, false, false},
    {"AResizeThatTheSelectionFollows", CropInfo{8, 40, 6, 30}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Recipe, EffectInsideTheSelection, testing::ValuesIn(kRecipeCases),
                         [](const auto& test) { return test.param.Name; });

// Retouches single faces of one picture, where each stroke is about the face that the settings
// name as the current one.
class FacePackage : public EffectStrokes
{
protected:
    // The three boxes are chosen by their position: the first lies inside the picture, the second
    // sticks out at the top and the right, the third lies wholly to the left of it.
    void StartOnFace(std::uint64_t index)
    {
        const auto face = [](Proc::Face::FramePoints corners) { return Proc::Face({}, {}, {}, {}, {}, corners); };
        const auto settings = Choose<SettingsPainterFace>();
        settings->SetFaces({face({{0, 0}, {20, 20}}), face({{40, -5}, {90, 30}}), face({{-30, 0}, {-10, 20}})});
        settings->SetCurrentFace(index);
        Start();
    }

    bool Retouch(std::uint64_t index, const EffectsSettings& effects)
    {
        StartOnFace(index);
        editor->SetPainterEffect(effects, false);
        return Stop();
    }
};

// The second stroke works on another face, but has to extend the face package of the first instead
// of adding an effect beside it.
TEST_F(FacePackage, ASecondFaceJoinsTheFirstInOneEffect)
{
    Retouch(0, Negate());
    Retouch(1, EffectsOf(Blur(0)));

    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    // The second box, cut to the picture, shows the source, as its blur of 0 changes nothing. The
    // negate of the first face is expected in all the rest, beyond its own box too.
    EXPECT_TRUE(SameColors(editor->GetVideo(), Patched(Negative(source), source, {{40, kWidth, 0, 30}})));
    const EffectList& effects = editor->GetSettings(kNoIndex).SettingsEffects().Effects();
    ASSERT_EQ(effects.size(), 1U);
    const auto& package = dynamic_cast<const SettingsEffectFacePackage&>(effects.front()->GetEffectSettings());
    EXPECT_EQ(package.GetCurrentFace(), 1U);
    ASSERT_EQ(package.GetFaces().size(), 3U);
    EXPECT_TRUE(IEffectSettings::Equals(package.GetFaces()[0].Effect, Negate().Effects().front()));
    EXPECT_TRUE(IEffectSettings::Equals(package.GetFaces()[1].Effect, EffectOf(Blur(0))));
    // The third face was never retouched and has no effect.
    EXPECT_FALSE(package.GetFaces()[2].Effect);

    // An empty list removes the effect of the first face. What is left is the blur of 0, so the
    // source is back.
    Retouch(0, {});
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
}

TEST_F(FacePackage, CopesWithFacesThatAreNotThere)
{
    // Index 3 is one past the last of the three faces. With no package in the history the start
    // goes through, and the stop is what reports the error.
    EXPECT_FALSE(Retouch(3, Negate()));
    EXPECT_EQ(TakeErrorCode(), LumetraError::InvalidInput);
    StartOnFace(0);
    EXPECT_TRUE(Stop());
    EXPECT_FALSE(editor->CanUndo());

    Retouch(0, Negate());
    // Now there is a face package to carry on with, and the same index already fails at the start.
    EXPECT_THROW(StartOnFace(3), LumetraException);
    editor->SetPainterEffect(Negate(), false);
    // This face lies outside the picture. The stroke still succeeds and records a step, but no
    // pixel changes.
    EXPECT_TRUE(Retouch(2, EffectsOf(Blur(0))));
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), Negative(source)));
}

} // namespace
} // namespace Dravik::Test
