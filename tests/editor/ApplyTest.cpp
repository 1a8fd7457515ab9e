/*
 * Runs effects, resets, strokes and transactions on an editing object and checks what each leaves
 * behind: the picture, the current step, the shapes and the events. An `Editor` holds the object
 * and a log of its events, and taking the log empties it, so a test sees what came since the last
 * take. Expected pictures come from running the same effect directly with `RunEffect` on the same
 * input. The thread tests hold an effect open with a `Gate`: they wait until it has been entered,
 * act on the object, and then open the gate or have the run stopped.
 */
#include "support/Editor.h"
#include "support/Errors.h"

#include <Lumetra/Effects/PackageWithBrush.h>
#include <Lumetra/Effects/Simple.h>
#include <Lumetra/Effects/Tile.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/Settings/HelperSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using namespace Proc;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using NotifyEvent = Core::IProgressController::NotifyEvent;

const SettingsEffectNegateVideo kNegate;

// Gives the same noise on each call, so tests call it again for the expected picture instead of
// keeping a copy. Its sides differ, which lets a turn show in the size: 40 by 30 becomes 30 by 40.
FramePtr Picture()
{
    return NoiseFrame(PixFmt::Rgb, 40, 30);
}

SettingsEffectTranspose QuarterTurn()
{
    SettingsEffectTranspose turn;
    turn.AddAngle90();
    return turn;
}

// Records the notifications in the order they come. The list has no lock, so tests read it only
// when the run is over.
struct Controller final : Core::ProgressController
{
    void Notify(NotifyEvent event) override
    {
        // The base class still has to see the event, since the tests also rely on its own state,
        // such as the fraction done and the stop request.
        ProgressController::Notify(event);
        Events.push_back(event);
    }

    std::vector<NotifyEvent> Events;
};

/// An effect that says when it runs, and goes on until it is told to end or to stop.
struct Gate
{
    // Serves one run only, because a second `set_value` on the same promise would throw.
    void Run(FramePtr& frame, const Core::IProgressController& progress)
    {
        Entered.set_value();
        while (!Open && !progress.IsStopRequested())
            std::this_thread::yield();
        // A result is made even after a stop, so it is up to the object to throw it away.
        frame = RunEffect(kNegate, frame);
    }

    std::promise<void> Entered;
    std::atomic<bool> Open{false};
    // Declared last, so that the promise and the flag exist before an effect can run and outlive
    // its registration. The lambda keeps `this`, so a gate has to stay where it was made.
    ScriptedEffect Effect{[this](FramePtr& frame, auto& progress) { Run(frame, progress); }};
};

// Hands each frame event to a function, which then runs inside the object's own notification. The
// object is given a plain pointer, so the handler must live until it is unregistered or the object
// is gone.
struct OnFrame final : DrawerEventHandler
{
    explicit OnFrame(std::function<void(ChangeCode)> act) : Act(std::move(act)) {}
    void HandleFrame(const DrawerEventFrame& event) override { Act(event.Code); }
    std::function<void(ChangeCode)> Act;
};

TEST(Apply, BlursAJpegAndUndoesAndRedoesExactly)
{
    Editor editor(Picture());
    SettingsSave jpeg;
    jpeg.SetFileName((editor.Folder / "photo.jpg").utf8string());
    jpeg.SetCodecID(Conf::IFormatCodecVideo::CODEC_ID_MJPEG);
    ASSERT_EQ(editor->GetIO().Save(jpeg), ILumetraIO::SaveStatus::Saved);
    // From here the picture has to come from the file, so the initial frame is taken away before
    // the object is opened again.
    editor.Setup.File = jpeg.GetFileName();
    editor.Setup.InitialFrame = nullptr;
    editor.Open();
    const auto controller = MakeRef<Controller>();
    editor->SetProgressController(controller);
    // JPEG does not keep noise exactly, so the expected results start from the picture as it was
    // decoded, not from `Picture()`.
    const FramePtr original = editor->GetVideo();
    EXPECT_EQ(original->GetPixelFormat(), PixFmt::Argb);

    EffectsSettings blur = EffectsOf(SettingsEffectBlur());
    // The `$` is left out of the name that is reported and `_APPLIED` is added, which gives
    // `SOFTEN_APPLIED` below. The caller's own value is sent along with those that the object
    // adds.
    blur.StatisticsSettings() = StatisticSettings("SOFT$EN", {{"OWN", "1"}});
    editor->ApplyEffect(blur);
    const FramePtr blurred = editor->GetVideo();
    EXPECT_TRUE(SameFrame(blurred, RunEffect(SettingsEffectBlur(), original)));
    EXPECT_TRUE(editor->IsModified() && !editor->GetIO().IsSaved());
    EXPECT_THAT(controller->Events, ElementsAre(NotifyEvent::Started, NotifyEvent::Finished));
    EXPECT_EQ(controller->GetFraction(), 1.0);

    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), original));
    // Being saved belongs to a step and not to the last action: going back to the picture as it
    // was opened makes the object saved again.
    EXPECT_TRUE(editor->GetIO().IsSaved());
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));

    const auto events = editor.Log.Take();
    // A run gives two frame events, one when its step is added and one when it is done, while an
    // undo and a redo give one each.
    EXPECT_THAT(events.Frames,
                ElementsAre(ChangeCode::StepAdded, ChangeCode::Applied, ChangeCode::Undone, ChangeCode::Redone));
    ASSERT_EQ(events.Statistics.size(), 1U);
    EXPECT_EQ(events.Statistics[0].Name, "SOFTEN_APPLIED");
    EXPECT_THAT(events.Statistics[0].Values,
                testing::IsSupersetOf({Pair("EFFECTS", "SettingsEffectBlur"), Pair("DevX", "2"), Pair("OWN", "1")}));
}

TEST(Apply, AStopLeavesNoStepNoMovedShapeAndNoStopBehind)
{
    Editor editor(Picture());
    editor->AddShape(LineInfo::Create(IToolsId::Value::NONE), nullptr);
    const ShapeInfo line = editor->GetShapeInfo(0, kNoIndex).GetImpl();
    const auto controller = MakeRef<Controller>();
    editor->SetProgressController(controller);
    // Drops what the setup has logged, so that the checks below see the events of this run alone.
    editor.Log.Take();

    Gate gate;
    EffectsSettings request = ScriptedEffect::Request(false);
    // The turn goes first and is complete when the stop arrives in the second effect. Its change
    // to the shapes must therefore be taken back too, and not just the picture.
    request.Effects().insert(request.Effects().begin(), EffectOf(QuarterTurn()));
    request.StatisticsSettings().SetName("SLOW");
    // Keeps the statistics from being sent as an event. They can still be asked for, and carry
    // `_CANCELED` after the stop.
    request.StatisticsSettings().SetSendByCore(false);
    editor->ApplyEffect(request);
    // Only once the effect has been entered is the stop sure to hit a running effect. The gate is
    // never opened here, so nothing but the stop ends the loop.
    gate.Entered.get_future().wait();
    editor->ApplyEffect(EffectsOf(kNegate)); // Dropped.
    controller->RequestStop();
    editor.WaitForApply();

    const auto events = editor.Log.Take();
    EXPECT_EQ(events.Frames.back(), ChangeCode::Stopped);
    EXPECT_THAT(events.Statistics, IsEmpty());
    EXPECT_EQ(editor->GetApplyStatistics().Name, "SLOW_CANCELED");
    EXPECT_EQ(controller->Events.back(), NotifyEvent::Stopped);
    EXPECT_EQ(editor->GetCurrentIndex(), 0U);
    EXPECT_EQ(editor->GetShapeInfo(0, kNoIndex), line);

    // The same controller is still set, so a stop request left over from the last run would cut
    // this one short. It works on the caller's frames and should give the complete result.
    std::vector<FramePtr> frames{Picture()};
    editor->ApplyEffect(frames, EffectOf(kNegate), ILumetraDrawer::ApplyEffectMode::Raw);
    EXPECT_TRUE(SameFrame(frames[0], RunEffect(kNegate, Picture())));
}

TEST(Apply, AFailureIsOneErrorEventAndNoStep)
{
    Editor editor(Picture());
    editor->SetCurrentTool(IToolsId::Value::CROP);
    // The arguments are left, top, width and height, so this asks for 5 by 5 pixels at (100, 100),
    // well outside the 40 by 30 picture.
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(100, 100, 5, 5)));

    const auto events = editor.Log.Take();
    EXPECT_THAT(events.Frames, ElementsAre(ChangeCode::Failed));
    ASSERT_THAT(events.ErrorNames(), ElementsAre("CROP"));
    EXPECT_THAT(events.Errors[0].Parameters, Contains(Pair("WIDTH", "40")));
    // The event carries the exception itself, so a host can rethrow it to learn more than the name
    // tells.
    EXPECT_THROW(std::rethrow_exception(events.Errors[0].Error), LumetraException);
    EXPECT_FALSE(editor->CanUndo());
}

TEST(Apply, EveryStepNamesTheStepWhosePictureItShows)
{
    Editor editor(Picture());
    EXPECT_EQ(editor->GetEffectiveIndex(kNoIndex), 0U) << "the opened image shows itself";
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    // A reset does not go back in the history but adds a step, whose effective index is that of
    // the step whose picture it repeats. The last one here is step 4 and shows 1, although step 3
    // before it shows 0.
    editor->Reset(ResetSettings(0));
    editor->Reset(ResetSettings(kNoIndex));
    editor->Reset(ResetSettings(1));

    // Step by step: the opened image, the negated one, two resets to the first and one to the negated picture.
    constexpr std::uint32_t kShown[] = {0, 1, 0, 0, 1};
    for (std::uint32_t step = 0; step < std::size(kShown); ++step)
        EXPECT_EQ(editor->GetEffectiveIndex(step), kShown[step]) << "step " << step;
}

TEST(Apply, AResetToAStepLeftToRedoNamesAStepThatStays)
{
    // The reset drops what could be redone, the step gone back to as well.
    struct Case
    {
        std::uint32_t Undos, Source, Shown;
    };
    // Before the undos, step 1 is the negated picture and step 2 a reset that shows step 0. After
    // one or two undos, a reset to 2 loses step 2 but can name step 0, which stays. After two
    // undos, a reset to 1 loses the negated step as well, so the new step 1 holds that picture and
    // names itself.
    for (const auto [undos, source, shown] : {Case{1, 2, 0}, Case{2, 2, 0}, Case{2, 1, 1}}) {
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->Reset(ResetSettings(0));
        // The reset below drops the step that this picture belongs to, so the expected pixels are
        // kept in a frame of their own.
        const FramePtr picture = editor->GetVideo()->Copy(CopyMode::Deep);
        for (std::uint32_t i = 0; i < undos; ++i)
            editor->Undo();
        editor->Reset(ResetSettings(source));
        EXPECT_EQ(editor->GetEffectiveIndex(kNoIndex), shown) << undos << " undos, reset to " << source;
        // The picture was taken at step 2, so it says nothing about a reset to the negated step 1.
        if (source == 2) {
            EXPECT_TRUE(SameFrame(editor->GetVideo(), picture));
        }
    }
}

TEST(Apply, AListWithANullEffectIsRefusedBeforeAnythingRuns)
{
    Editor editor(Picture());
    // A good effect comes before the null one. Were the list checked only as it runs, the negation
    // would already have changed the frame when the null was found.
    EffectsSettings holey = EffectsOf(kNegate);
    holey.Effects().push_back(nullptr);
    SettingsCore step;
    step.SettingsEffects().Effects() = holey.Effects();
    std::vector<FramePtr> frames{Picture()};
    const std::function<void()> calls[] = {
        [&] { editor->ApplyEffect(holey); },
        [&] { editor->ApplyEffect(step); },
        [&] { editor->ApplyEffect(frames, holey, ILumetraDrawer::ApplyEffectMode::Raw); },
        [&] { editor->ApplyEffect(frames, step, ILumetraDrawer::ApplyEffectMode::Raw); },
        // A single effect that is null is such a list too, not an empty one that runs nothing.
        [&] { editor->ApplyEffect(frames, Ptr<const IEffectSettings>(), ILumetraDrawer::ApplyEffectMode::Raw); },
    };
    // A refused list is thrown back at the caller, unlike an effect that fails while it runs,
    // which becomes an error event. That is why the log below has to be empty.
    for (const auto& call : calls)
        EXPECT_EQ(CatchLumetraError(call).Code, LumetraError::InvalidInput);

    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(SameFrame(frames[0], Picture()));
    const auto events = editor.Log.Take();
    EXPECT_THAT(events.Frames, IsEmpty());
    EXPECT_THAT(events.Errors, IsEmpty());
}

// The history compares the requests of one package on one step, and a generic wrapper must not break that.
TEST(Apply, APackageMayFollowTypedSettingsWithTheGenericWrapperOfTheSameEffect)
{
    Editor editor(Picture());
    // Both requests carry the same package name and index, which makes them two settings of one
    // package rather than two separate effects.
    const auto adjust = [&](const Ptr<IEffectSettings>& effect) {
        EffectsSettings request(effect);
        request.PackageSettings().SetPackageName(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_ADJUST);
        request.PackageSettings().SetPackageIndex(0);
        editor->ApplyEffect(request);
    };
    adjust(EffectOf(SettingsEffectBlur()));
    adjust(EffectSettingsSimple::Create(std::make_shared<SettingsEffectBlur>()));

    EXPECT_THAT(editor.Log.Take().Errors, IsEmpty());
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    // Blurred once, not twice: the second request starts from the picture before the package,
    // although it adds a step of its own.
    EXPECT_TRUE(SameColors(editor->GetVideo(), RunEffect(SettingsEffectBlur(), Picture())));
}

// A crop to the whole picture changes nothing, and is passed over on its own.
TEST(Apply, ACropThatChangesNothingIsSkippedAndTheRestOfTheListRuns)
{
    const SettingsEffectCrop whole(0, 0, 40, 30);
    const SettingsEffectBlur blur;
    // The crop is tried before the blur, after it and alone. Alone it leaves nothing to run, so no
    // step is added, and that is no error either.
    const struct
    {
        EffectsSettings Request;
        std::uint32_t Steps;
    } cases[] = {{EffectsOf(whole, blur), 1}, {EffectsOf(blur, whole), 1}, {EffectsOf(whole), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Editor editor(Picture());
        editor->ApplyEffect(c.Request);
        EXPECT_EQ(editor->GetCurrentIndex(), c.Steps);
        EXPECT_TRUE(SameColors(editor->GetVideo(), c.Steps ? RunEffect(blur, Picture()) : Picture()));
        EXPECT_THAT(editor.Log.Take().Errors, IsEmpty());
    }
}

TEST(Apply, AnotherStrengthBlendsTheStoredResultWithoutRunningAgain)
{
    Editor editor(Picture());
    int runs = 0;
    const ScriptedEffect effect([&](FramePtr& frame, auto&) {
        ++runs;
        frame = RunEffect(kNegate, frame);
    });
    EffectsSettings request = ScriptedEffect::Request(true);
    request.PackageSettings().SetPackageIndex(0);
    // The blend source is the share of the original picture out of 255: 255 gives the original and
    // 0 the full effect. The package index stays the same, which lets the object find the result
    // it has stored.
    const auto applyAt = [&](int blendSource) {
        request.PackageSettings().SetBlendSource(blendSource);
        editor->ApplyEffect(request);
        return editor->GetVideo();
    };

    // Negation turns a value p into 255 - p, so the mix is (128p + 127(255 - p)) / 255 = 127 + p /
    // 255. Whatever the noise, that lies between 127 and 128, hence one grey with a tolerance of
    // 1.
    EXPECT_TRUE(SameColors(applyAt(128), DataVideoFF::Create(PixFmt::Rgb, {40, 30}, Color::Gray(128)), 1));
    EXPECT_TRUE(SameColors(applyAt(255), Picture()));
    EXPECT_TRUE(SameColors(applyAt(0), RunEffect(kNegate, Picture())));
    // Asking again for the strength that is already shown does not run the effect either.
    EXPECT_TRUE(SameColors(applyAt(0), RunEffect(kNegate, Picture())));
    EXPECT_EQ(runs, 1);
    for (int i = 0; i < 4; ++i)
        editor->Undo();
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture()));
}

TEST(Apply, SelectionAndShapesFollowEveryGeometryEffectOfAList)
{
    Editor editor(Picture());
    editor->AddMask(MakeMask(40, 30, {10, 20, 0, 5}, 90), MaskInfo({10, 20, 0, 5}, {}));
    ShapeInfo line = LineInfo::Create(IToolsId::Value::NONE);
    // Positions are fractions of the picture and name the middle of the shape, here pixel (20, 15)
    // of 40 by 30.
    line->MoveTo({0.5, 0.5});
    editor->AddShape(line, nullptr);

    // Given in the wrong order, and put right by the order map.
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(20, 0, 10, 20), QuarterTurn()),
                        {{SettingsEffectTranspose::CLASS_ID, 1}, {SettingsEffectCrop::CLASS_ID, 2}});
    // The crop is taken from the turned picture, which is 30 by 40: columns 20 to 30 and rows 0 to
    // 20.
    EXPECT_TRUE(SameColors(editor->GetVideo(), RunEffect(QuarterTurn(), Picture())->View({20, 30, 0, 20})));
    // The turn is clockwise, so a point (x, y) goes to (30 - y, x). Columns 10 to 20 and rows 0 to
    // 5 become columns 25 to 30 and rows 10 to 20, and the crop then takes 20 off the columns.
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), MakeMask(10, 20, {5, 10, 10, 20}, 90)));
    EXPECT_NEAR(editor->GetShapeInfo(0, kNoIndex)->Position.PositionX, (15 - 20) / 10.0, 1e-9);
    EXPECT_NEAR(editor->GetShapeInfo(0, kNoIndex)->Position.PositionY, 20 / 20.0, 1e-9);

    editor->Undo();
    EXPECT_EQ(editor->GetVideoInfo(kNoIndex).Width, 40U);
    EXPECT_EQ(editor->GetShapeInfo(0, kNoIndex)->Position.PositionX, 0.5);
}

TEST(Apply, HelperSettingsReplaceTheStepOrMakeStepsOfTheirOwn)
{
    Editor editor(Picture());
    EffectsSettings two = EffectsOf(kNegate, SettingsEffectBlur());
    // Setting this on the first of the two effects is enough to split the list into two steps.
    two.Effects()[0]->HelperSetting().SetApplyMode(HelperSettings::ApplySettings::OwnStep);
    editor->ApplyEffect(two);
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);

    const FramePtr before = editor->GetVideo();
    EffectsSettings replacing = EffectsOf(kNegate);
    // The effect runs on the picture of the current step and its result takes that step's place,
    // so the index stays at 2.
    replacing.Effects()[0]->HelperSetting().SetUndoSet(true);
    editor->ApplyEffect(replacing);
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    EXPECT_TRUE(SameFrame(editor->GetVideo(), RunEffect(kNegate, before)));
    // One undo goes past step 1 too, right back to the opened picture.
    editor->Undo();
    EXPECT_EQ(editor->GetCurrentIndex(), 0U);
}

TEST(Apply, TilesRunEachCellsEffectsOnACopy)
{
    // With a single colour, each pixel tells which cell it came from and whether it was negated.
    Editor editor(DataVideoFF::Create(PixFmt::Rgb, {40, 30}, Color(200, 100, 0)));
    const auto tiles = TileSettings::Create(2, 1);
    // With two columns over 40 pixels, the right cell starts at column 20. Turning its 20 by 30
    // pixels would swap its sides, yet the picture must keep its size and the cell must stay
    // covered down to its lowest row.
    tiles->Effect(1, 0) = {EffectOf(kNegate), EffectOf(QuarterTurn())};
    editor->ApplyEffect(EffectsSettings(tiles));
    EXPECT_EQ(editor->GetVideoInfo(kNoIndex), (Conf::FrameInfo{40, 30}));
    EXPECT_EQ(editor->GetPixelColor(19, 29), Color(200, 100, 0));
    EXPECT_EQ(editor->GetPixelColor(20, 29), Color(55, 155, 255));

    // A grid without cells is reported as a failed run and is not thrown.
    editor->ApplyEffect(EffectsSettings(TileSettings::Create(0, 0)));
    EXPECT_EQ(editor.Log.Take().Frames.back(), ChangeCode::Failed);
}

TEST(Threads, UndoWaitsForTheRunningEffect)
{
    Editor editor(Picture());
    Gate gate;
    editor->ApplyEffect(ScriptedEffect::Request(false));
    gate.Entered.get_future().wait();
    // Reading does not wait for the run, and shows the picture from before it.
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture()));
    // The gate must be opened before the undo. The undo blocks until the run has ended, so the
    // other order would never finish.
    gate.Open = true;
    editor->Undo();
    EXPECT_THAT(editor.Log.Take().Frames, ElementsAre(ChangeCode::StepAdded, ChangeCode::Applied, ChangeCode::Undone));
}

TEST(Threads, ARequestDuringARunIsDroppedAndSaysSo)
{
    Editor editor(Picture());
    Gate gate;
    editor->ApplyEffect(ScriptedEffect::Request(false));
    gate.Entered.get_future().wait();
    // Waiting here would hang the test, because the gate is still closed.
    editor->ApplyEffect(EffectsOf(kNegate)); // It asks to wait, and does not.
    const auto dropped = editor.Log.Take();
    // A dropped request gives an error event with the code `Busy` and no frame event, so a host
    // can tell it from a run that was started and failed.
    ASSERT_EQ(dropped.Errors.size(), 1U);
    EXPECT_THAT(dropped.Frames, IsEmpty());
    try {
        std::rethrow_exception(dropped.Errors[0].Error);
    } catch (const LumetraException& error) {
        EXPECT_THAT(boost::get_error_info<TagLumetraErrorCode>(error), testing::Pointee(LumetraError::Busy));
    }

    gate.Open = true;
    editor.WaitForApply();
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
    EXPECT_THAT(editor.Log.Take().Frames, ElementsAre(ChangeCode::StepAdded, ChangeCode::Applied));
}

TEST(Threads, AHandlerMayReadStartTheNextEffectAndThrow)
{
    Editor editor(Picture());
    OnFrame handler([&](ChangeCode code) {
        EXPECT_TRUE(editor->GetVideo());
        // The next effect is started at step 1 only. Its own `Applied` event comes at step 2,
        // which ends the chain.
        if (code == ChangeCode::Applied && editor->GetCurrentIndex() == 1)
            editor->ApplyEffect(EffectsOf(kNegate));
        throw std::runtime_error("handler");
    });
    editor->RegisterDrawerEventHandler(&handler);
    editor->ApplyEffect(EffectsOf(kNegate));
    // The handler is destroyed before the editor, so the object must forget its pointer first.
    editor->UnregisterDrawerEventHandler(&handler);
    // The effect that the handler started is complete as well by now, and two negations give back
    // the original colours.
    EXPECT_EQ(editor->GetCurrentIndex(), 2U);
    EXPECT_TRUE(SameColors(editor->GetVideo(), Picture()));
    EXPECT_THAT(editor.Log.Take().Errors, IsEmpty());
}

TEST(Threads, ReleasingDuringARunStopsIt)
{
    Editor editor(Picture());
    Gate gate;
    editor->ApplyEffect(ScriptedEffect::Request(false));
    gate.Entered.get_future().wait();
    // Lets go of the object with the gate still closed, so the run can end only if the release
    // asks it to stop. The log belongs to the editor and can be read afterwards.
    editor.Object = nullptr;
    EXPECT_THAT(editor.Log.Take().Frames, ElementsAre(ChangeCode::Stopped));
}

TEST(Threads, AHandlerMayDropTheLastReference)
{
    // The name generator is among the last things that the object lets go of.
    auto gone = std::make_shared<std::promise<void>>();
    const std::future<void> destroyed = gone->get_future();
    Ptr<ILumetra> object = ILumetra::Create({.NameGenerator = [gone] { return "name"; }, .InitialFrame = Picture()});
    // Leaves the object holding the last copies of the promise. When they are destroyed the
    // promise is broken, which makes the future ready.
    gone.reset();

    Gate gate;
    OnFrame handler([&](ChangeCode code) {
        if (code == ChangeCode::Applied)
            object = nullptr;
    });
    object->RegisterDrawerEventHandler(&handler);
    object->ApplyEffect(ScriptedEffect::Request(false));
    // Opened only after `ApplyEffect` has returned. The handler clears `object` from another
    // thread, and must not do so while this one still uses it.
    gate.Open = true;
    // A broken promise also ends `wait`; only `get` would throw. Waiting here also keeps the gate
    // and the handler alive until the object is gone.
    destroyed.wait();
}

// A rollback takes back an undo or a redo made within its transaction, and a run that fails meanwhile keeps what the
// move left to redo, as it does outside a transaction.
TEST(Transactions, ARollbackTakesBackAnUndoOrARedoAndAFailedRunKeepsTheRedo)
{
    SettingsEffectFlip flip;
    flip.SetHorizontalFlip(true);
    // The crop moves the shapes, then pop art finds the cropped picture too small.
    const EffectsSettings failing = EffectsOf(SettingsEffectCrop(1, 1, 7, 5), SettingsEffectPopArt());
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        Editor editor(NoiseFrame(PixFmt::Rgb, 12, 10));
        editor->AddShape(RectangleInfo::Create(IToolsId::Value::NONE), nullptr);
        editor->ApplyEffect(EffectsOf(kNegate));
        editor->ApplyEffect(EffectsOf(flip));
        if (redo)
            editor->Undo();
        const std::uint32_t step = editor->GetCurrentIndex();
        const FramePtr picture = editor->GetVideo();
        const bool couldRedo = editor->CanRedo();

        IUndoTransactionManager& transaction = editor->GetUndoTransactionManager();
        transaction.BeginTransaction();
        // Either move flips the answer of `CanRedo`. An undo from step 2 leaves something to redo
        // where there was nothing, and a redo from step 1 uses up the only step left.
        redo ? editor->Redo() : editor->Undo();
        ASSERT_NE(editor->CanRedo(), couldRedo);
        editor->ApplyEffect(failing);
        EXPECT_EQ(editor.Log.Take().Errors.size(), 1U) << "the run fails";
        // The failed run must not cut the redo part as a successful one would, and must not put it
        // back as it was before the move.
        EXPECT_NE(editor->CanRedo(), couldRedo) << "after the failed run";
        transaction.RollbackTransaction();

        EXPECT_EQ(editor->GetCurrentIndex(), step);
        EXPECT_TRUE(SameColors(editor->GetVideo(), picture));
        EXPECT_EQ(editor->CanRedo(), couldRedo);
        EXPECT_TRUE(editor->CanUndo());
    }
}

// A stroke within a transaction after an undo cuts the redo part; undoing the stroke and adding a mask step there,
// then rolling back, once left a step that pointed past the end of the frame store, and CanRedo threw a container
// error instead of answering.
TEST(Transactions, ARollbackAfterAnUndoneStrokeLeavesAHistoryThatCanBeAsked)
{
    Editor editor(NoiseFrame(PixFmt::Rgb, 97, 61));
    ShapeInfo shape = RectangleInfo::Create(IToolsId::Value::NONE);
    shape->MoveTo({0.44, 0.92});
    editor->AddShape(shape, nullptr);
    editor->ApplyEffect(EffectsOf(kNegate));
    // Leaves the negation to redo, so that the stroke below has something to cut.
    editor->Undo();

    editor->GetUndoTransactionManager().BeginTransaction();
    editor->SetPainterSettings(ISettingsPainter::CreatePainterSettings("typePaintColorBrush"));
    SettingsBrush brush;
    brush.SetSize(3);
    editor->SetBrushSettings(brush);
    editor->PaintStart(79, 39);
    // Column 102 is outside the 97 wide picture, and row 70 further down is outside its 61 rows.
    editor->Paint(102, 47);
    editor->ClearMask();
    editor->Paint(87, 70);
    constexpr int kNoPoint = ILumetraDrawerPainter::MAX_POS;
    ASSERT_TRUE(editor->PaintStop(kNoPoint, kNoPoint, true));
    // The stroke's result may still be worked on, and the undo is meant to take back the finished
    // step.
    editor.WaitForApply();
    editor->Undo();
    FramePtr mask = editor->CreateEmptyMask();
    mask->Fill(Color(255, 255, 255), {6, 30, 34, 40});
    editor->AddMask(mask, {{6, 30, 34, 40}, {}});
    editor.WaitForApply();
    editor->GetUndoTransactionManager().RollbackTransaction();

    ASSERT_NO_THROW((void)editor->CanRedo());
    ASSERT_NO_THROW((void)editor->CanUndo());
    // The limit of 100 turns a history that never reaches its end into a failed check instead of
    // an endless loop.
    for (std::size_t n = 0; n < 100 && editor->CanUndo(); ++n)
        editor->Undo();
    EXPECT_FALSE(editor->CanUndo());
    // Goes forward again over each step that is left, since a broken one may show only when it is
    // visited.
    for (std::size_t n = 0; n < 100 && editor->CanRedo(); ++n)
        ASSERT_NO_THROW(editor->Redo());
    EXPECT_FALSE(editor->CanRedo());
    EXPECT_THAT(editor.Log.Take().Errors, IsEmpty());
}

} // namespace
} // namespace Dravik::Lumetra
