// What a restored session keeps of the history: every kind of step, and transactions rolled back.

#include "editor/SaveSupport.h"

namespace Dravik::Lumetra {
namespace {

using namespace Saving;
using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

/// What a host sees of the history at its position.
struct Sight
{
    // The step and mask step are compared along with the pixels, so two places in the history that
    // happen to look alike still count as different.
    std::uint32_t Step = 0;
    std::uint32_t MaskStep = 0;
    FramePtr Picture;
    FramePtr Mask;
    std::vector<std::pair<ShapeType, double>> Shapes; ///< Kind and place of each visible one.
};

// Pictures and masks are kept as the pointers the editor returns, with no copy of their pixels
// made here. Only visible shapes are gathered, in the order the editor lists them, and that order
// counts in the comparison.
Sight SightOf(const Editor& editor)
{
    Sight sight{editor->GetCurrentIndex(),
                editor->GetCurrentMaskIndex(),
                editor->GetVideo(),
                editor->GetMaskVideo(kNoIndex),
                {}};
    for (const ShapeInfo& shape : editor->GetVisibleShapes(ShapeType::All))
        sight.Shapes.emplace_back(shape->GetShapeType(), shape->Position.PositionX);
    return sight;
}

// The cheap checks come first, so that a failure names the step, shapes or mask at fault before
// any picture is compared. Places are compared as exact doubles: a session has to give back the
// very same number.
testing::AssertionResult Same(const Sight& a, const Sight& b)
{
    if (a.Step != b.Step || a.MaskStep != b.MaskStep)
        return testing::AssertionFailure()
               << "at step " << a.Step << "." << a.MaskStep << ", not " << b.Step << "." << b.MaskStep;
    if (a.Shapes != b.Shapes)
        return testing::AssertionFailure() << "other shapes";
    // Negating both pointers asks only whether one side has a mask and the other does not. Past
    // this line either both are set or both are null, so checking a.Mask alone is enough below.
    if (!a.Mask != !b.Mask)
        return testing::AssertionFailure() << (a.Mask ? "a mask" : "no mask") << " where the other has none";
    if (a.Mask && !SameFrame(a.Mask, b.Mask))
        return testing::AssertionFailure() << "another mask";
    return SameFrame(a.Picture, b.Picture);
}

/// Draws a blue pixel for each line.
struct LineRenderer final : IShapeRenderer
{
    RenderResult RenderShape(FramePtr picture, const ShapeInfo& shape) override
    {
        // Any shape that is not a line gets an empty result, and the picture stays untouched.
        if (!shape->In(ShapeType::Line))
            return {};
        picture->Fill(Color(0, 0, 255), {0, 1, 0, 1});
        return {picture, {0, 0, 1, 1}};
    }
};

/// One kind of public call that records a step, and what comes before it.
struct Recording
{
    const char* Name;
    // Runs before the first sight is taken, so whatever it does is not taken for the work of
    // Record.
    std::function<void(Editor&)> Prepare;
    // Has to change something a Sight shows. The test stops if the sights before and after it are
    // the same.
    std::function<void(Editor&)> Record;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Recording. Without it, a failing case would print the bytes of the struct instead of its name.
void PrintTo(const Recording& recording, std::ostream* out)
{
    *out << recording.Name;
}

constexpr CropInfo kRegion{5, 25, 4, 20};

// The painter may be null, which the row without a painter relies on. The mask and its info are
// given the same region and must go on agreeing.
void SelectRegion(Editor& editor, const Ptr<ISettingsPainter>& painter)
{
    editor->AddMask(MakeMask(40, 30, kRegion, 90), MaskInfo(kRegion, {painter, {}}));
}

// Only x varies, because x is the one coordinate a Sight keeps. A line moved only up or down would
// look unmoved to the shape comparison.
ShapeInfo LineAt(double x)
{
    ShapeInfo line = LineInfo::Create(IToolsId::Value::NONE);
    line->MoveTo({x, 0.5});
    return line;
}

// The blue is set even when an image is named, so the rows with and without an image differ only
// in the file name.
SettingsCore RemovalOnBlue(const ioPath& image = {})
{
    SettingsCore step(EffectOf(SettingsEffectRemoveBackground()));
    const auto background = MakeRef<BackgroundSettings>();
    background->SetBgColor(Color(0, 0, 255));
    background->SetBgFileName(image.utf8string());
    step.SetBackgroundSettings(background);
    return step;
}

// The turn is set by a call on the object, so it needs a named variable and cannot be written
// inline in EffectsOf as the other effects are.
SettingsEffectTranspose QuarterTurn()
{
    SettingsEffectTranspose turn;
    turn.AddAngle90();
    return turn;
}

// For calls that need nothing but the opened picture.
const auto kNothing = [](Editor&) {};

const auto kNegate = [](Editor& editor) { editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo())); };

const auto kSelectByTool = [](Editor& editor) { SelectRegion(editor, SettingsPainterSelLasso::Create()); };

const auto kLine = [](Editor& editor) { editor->AddShape(LineAt(0.5), nullptr); };

// Each records a step through another public call; every painter's stroke is tried likewise with the painter tests.
const Recording kRecordings[] = {
    {"Effect", kNothing, kNegate},
    {"GenericEffect", kNothing,
     [](Editor& e) {
         e->ApplyEffect(EffectsSettings(EffectSettingsSimple::Create(std::make_shared<SettingsEffectBlur>())));
     }},
    {"EffectOfTheHost", kNothing,
     [](Editor& e) {
         // The scripted effect is a local and is gone once Record returns. The undo, the redo and
         // the restored session that follow have to do without it.
         const ScriptedEffect effect([](FramePtr& frame, Core::IProgressController&) {
             frame = RunEffect(SettingsEffectNegateVideo(), frame);
         });
         e->ApplyEffect(ScriptedEffect::Request(true));
     }},
    {"Tiles", kNothing,
     [](Editor& e) {
         const auto tiles = TileSettings::Create(2, 1);
         // Only one of the two tiles is given an effect; the other is left as Create made it.
         tiles->Effect(1, 0) = {EffectOf(SettingsEffectNegateVideo())};
         e->ApplyEffect(EffectsSettings(tiles));
     }},
    {"EffectsOfStepsOfTheirOwn", kNothing,
     [](Editor& e) {
         EffectsSettings two = EffectsOf(SettingsEffectNegateVideo(), SettingsEffectBlur());
         // Only the first of the two effects is marked, so this single call mixes both ways of
         // applying. It may therefore move the history by more than one step, which the test
         // allows for.
         two.Effects()[0]->HelperSetting().SetApplyMode(HelperSettings::ApplySettings::OwnStep);
         e->ApplyEffect(two);
     }},
    {"EffectReplacingTheStep", kNegate,
     [](Editor& e) {
         EffectsSettings replacing = EffectsOf(SettingsEffectBlur());
         // There must be a step to replace, hence the negative made by Prepare.
         replacing.Effects()[0]->HelperSetting().SetUndoSet(true);
         e->ApplyEffect(replacing);
     }},
    {"Crop", kSelectByTool, [](Editor& e) { e->ApplyEffect(EffectsOf(SettingsEffectCrop(2, 3, 30, 20))); }},
    {"QuarterTurn", kSelectByTool, [](Editor& e) { e->ApplyEffect(EffectsOf(QuarterTurn())); }},
    {"Rotation", kLine, [](Editor& e) { e->ApplyEffect(EffectsOf(SettingsEffectRotate({}, 10, Color()))); }},
    {"Resize", kSelectByTool,
     [](Editor& e) {
         // Half of the 40 by 30 selection mask in each direction, so the selection made beforehand
         // meets a picture of another size.
         e->ApplyEffect(EffectsOf(SettingsResizer({20, 15}, SettingsResizer::ResizeMode::Exact)));
     }},
    {"BackgroundRemoval", kSelectByTool, [](Editor& e) { e->ApplyEffect(RemovalOnBlue()); }},
    {"ImageBackground", kSelectByTool,
     [](Editor& e) {
         // The image is written to the editor's own folder before the removal that names it. At 6
         // by 20 it has other proportions than the 40 by 30 mask.
         const ioPath image = e.Folder / "ground.pgm";
         e->GetIO().SaveMask(image, MakeMask(6, 20));
         e->ApplyEffect(RemovalOnBlue(image));
     }},
    {"MergedForeground",
     [](Editor& e) {
         // Merging needs a removed background, and the removal is given a selection. Both belong
         // to Prepare, so that only the merge is measured.
         kSelectByTool(e);
         e->ApplyEffect(RemovalOnBlue());
     },
     [](Editor& e) { e->GetBackground().MergeForeground(); }},
    {"SelectionOfATool", kNothing, kSelectByTool},
    {"SelectionOfTheHost", kNothing, [](Editor& e) { SelectRegion(e, SettingsPainter::Create()); }},
    {"SelectionWithoutPainter", kNothing, [](Editor& e) { SelectRegion(e, nullptr); }},
    {"SelectionFromAFile", kNothing,
     [](Editor& e) {
         const ioPath file = e.Folder / "mask.pgm";
         e->GetIO().SaveMask(file, MakeMask(40, 30, kRegion, 90));
         e->GetIO().LoadMask(file);
     }},
    {"GrownSelection", kSelectByTool, [](Editor& e) { e->ResizePaintedArea(2); }},
    {"SelectionTakenBack", kSelectByTool, [](Editor& e) { e->ResetMask(0); }},
    {"Shape", kNothing, kLine},
    {"Shapes", kNothing,
     [](Editor& e) {
         e->AddShapes({LineAt(0.2), ArrowInfo::Create(IToolsId::Value::NONE)});
     }},
    {"ShapeWithPixels", kNothing,
     [](Editor& e) { e->AddShape(PixmapInfo::Create(IToolsId::Value::NONE), NoiseFrame(PixFmt::Bgra, 8, 6)); }},
    {"MovedShape", kLine,
     [](Editor& e) {
         ShapeInfo line(e->GetShapeInfo(0, kNoIndex).GetImpl());
         // The line starts at x 0.5 and ends at 0.7, a change the shapes of a Sight show.
         line->MoveTo({0.7, 0.5});
         e->ChangeShape(line);
     }},
    {"RemovedShapes", kLine, [](Editor& e) { e->RemoveShapes(ShapeType::All); }},
    {"Paste", [](Editor& e) { e->AddShape(PixmapInfo::Create(IToolsId::Value::NONE), nullptr); },
     [](Editor& e) { e->Paste(e->GetShapes(ShapeType::Pixmap).at(0), NoiseFrame(PixFmt::Rgb, 60, 30)); }},
    {"AppliedShapes", kLine,
     [](Editor& e) {
         LineRenderer renderer;
         e->ApplyShapes(renderer);
     }},
    {"Cut", kNothing, [](Editor& e) { e->CopyPaste(CutSettings::Create(e->GetRectangleContours(kRegion))); }},
    {"ResetToTheOpenedImage", kNegate, [](Editor& e) { e->Reset(ResetSettings(kNoIndex)); }},
    {"ResetKeepingTheMasks",
     [](Editor& e) {
         // The selection is made before the negative here and after it in the next row, so the two
         // resets meet masks at different places in the history.
         SelectRegion(e, SettingsPainter::Create());
         kNegate(e);
     },
     [](Editor& e) {
         ResetSettings reset(0);
         reset.SetKeepSrcMask(true);
         e->Reset(reset);
     }},
    {"ResetKeepingTheCurrentMask",
     [](Editor& e) {
         kNegate(e);
         kSelectByTool(e);
     },
     [](Editor& e) {
         ResetSettings reset(0);
         reset.SetKeepCurrentMask(true);
         reset.SetToolId(ToolsId(IToolsId::Value::CROP));
         e->Reset(reset);
     }},
    {"Transaction", kNothing,
     [](Editor& e) {
         // Three different kinds of change are committed as one transaction. The test then undoes
         // once and expects the restored session to undo to the same sight.
         IUndoTransactionManager& transaction = e->GetUndoTransactionManager();
         transaction.BeginTransaction();
         SelectRegion(e, SettingsPainter::Create());
         kLine(e);
         kNegate(e);
         transaction.CommitTransaction();
     }},
    {"AddedStep", kNothing,
     [](Editor& e) {
         // The settings name a negative but the picture handed over is noise. Running the settings
         // again would not give this picture, so the session has to bring back the frame itself.
         e->AddSettings(SettingsCore(EffectOf(SettingsEffectNegateVideo())), NoiseFrame(PixFmt::Rgb, 40, 30, 7),
                        MakeMask(40, 30, kRegion, 90), MaskInfo(kRegion, {SettingsPainter::Create(), {}}));
     }},
    {"ReplacedStep", kNegate,
     [](Editor& e) {
         e->ReplaceCurrent(SettingsCore(EffectOf(SettingsEffectNegateVideo())), NoiseFrame(PixFmt::Rgb, 40, 30, 7),
                           MakeMask(40, 30, kRegion, 90), MaskInfo(kRegion, {SettingsPainter::Create(), {}}));
     }},
};

class EveryRecording : public testing::TestWithParam<Recording>
{};

// The live editor sets the standard: its sights after the call and after one undo are what the
// restored session must show. The undone sight is not compared with the one before, since a call
// may record several steps or replace one.
TEST_P(EveryRecording, IsRestoredWithItsSessionAndStillUndoes)
{
    Editor editor(Picture());
    GetParam().Prepare(editor);
    const Sight before = SightOf(editor);
    GetParam().Record(editor);
    const Sight recorded = SightOf(editor);
    ASSERT_FALSE(Same(recorded, before)) << "the call records nothing";
    editor->Undo();
    const Sight undone = SightOf(editor);
    editor->Redo();
    // Fatal, because a redo that already fails in the live editor would make the comparison with
    // the session meaningless.
    ASSERT_TRUE(Same(SightOf(editor), recorded));
    ASSERT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());

    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_TRUE(Same(SightOf(editor), recorded));
    // Undo and redo are both tried after the restore, so the steps on either side of the position
    // are checked and not just the current picture.
    editor->Undo();
    EXPECT_TRUE(Same(SightOf(editor), undone));
    editor->Redo();
    EXPECT_TRUE(Same(SightOf(editor), recorded));
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
}

// GoogleTest takes only unique names of letters, digits and underscores here, so a new row must be
// named accordingly.
INSTANTIATE_TEST_SUITE_P(Session, EveryRecording, testing::ValuesIn(kRecordings),
                         [](const auto& test) { return test.param.Name; });

// A dialog that rolls back its transaction leaves the history as it found it, and so does the session saved after.
// The copy holds the line on the negative: the line on the opened picture was never saved, before or after a restore.
TEST(Save, AnUndoFromTheSavedStateIsUnsavedAndTheRedoSavedAgain)
{
    Editor editor(Picture());
    editor->AddShape(LineAt(0.5), nullptr);
    kNegate(editor);
    ioPath copy;
    ASSERT_EQ(editor->GetIO().SaveCopy(copy), ILumetraIO::SaveStatus::Saved);
    // The first round tests the live editor, the second a restored one. Each round ends with a
    // redo back to the saved state, so the second saves its session from there.
    for (const bool restored : {false, true}) {
        if (restored) {
            editor->GetIO().SaveSession();
            editor.Open();
        }
        EXPECT_TRUE(editor->GetIO().IsSaved()) << restored;
        editor->Undo();
        EXPECT_FALSE(editor->GetIO().IsSaved()) << restored;
        editor->Redo();
        EXPECT_TRUE(editor->GetIO().IsSaved()) << restored;
    }
}

TEST(Session, KeepsWhatCouldBeRedoneBeforeATransactionThatWasRolledBack)
{
    const std::pair<const char*, std::function<void(Editor&)>> changes[] = {
        {"crop", [](Editor& e) { e->ApplyEffect(EffectsOf(SettingsEffectCrop(2, 3, 30, 20))); }},
        {"shape", kLine},
        {"mask", kSelectByTool},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each change gets a fresh editor, so one that spoils the history cannot affect the next.
        Editor editor(Picture());
        kNegate(editor);
        const Sight negated = SightOf(editor);
        // Leaves one step to redo. A change made at this point is what could discard it, and the
        // rollback has to bring it back.
        editor->Undo();
        const Sight opened = SightOf(editor);

        IUndoTransactionManager& transaction = editor->GetUndoTransactionManager();
        transaction.BeginTransaction();
        change(editor);
        transaction.RollbackTransaction();
        EXPECT_TRUE(Same(SightOf(editor), opened));
        // Asked separately, as a Sight shows only the current position and not what lies ahead of
        // it.
        EXPECT_TRUE(editor->CanRedo());

        editor->GetIO().SaveSession();
        editor.Open();
        EXPECT_TRUE(Same(SightOf(editor), opened));
        // Shows that the step itself survived with its picture, not just the possibility of a
        // redo.
        editor->Redo();
        EXPECT_TRUE(Same(SightOf(editor), negated));
        EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    }
}

// An undo and a reset within a transaction that is rolled back: both go, in the object and in the session saved after,
// and the undo can still be made.
TEST(Session, KeepsTheHistoryOfATransactionWhoseUndoAndResetWereRolledBack)
{
    Editor editor(Picture());
    kNegate(editor);
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(2, 3, 30, 20)));
    kNegate(editor);
    const Sight last = SightOf(editor);

    IUndoTransactionManager& transaction = editor->GetUndoTransactionManager();
    transaction.BeginTransaction();
    editor->Undo();
    // Taken inside the transaction, while the history stands at step 2. It is used at the end to
    // check the undo made after the restore.
    const Sight undone = SightOf(editor);
    ResetSettings reset(1);
    reset.SetKeepSrcMask(true);
    reset.SetKeepCurrentMask(true);
    editor->Reset(reset);
    transaction.RollbackTransaction();
    EXPECT_TRUE(Same(SightOf(editor), last));
    // Negative, crop and negative make steps 1, 2 and 3. The undo went to 2 and the reset
    // followed, and the rollback must return to 3.
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    // The undo was rolled back as well, so step 3 is the last again and must not also be offered
    // as a redo.
    EXPECT_FALSE(editor->CanRedo());

    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_THAT(editor.Log.Take().ErrorNames(), IsEmpty());
    EXPECT_EQ(editor->GetCurrentIndex(), 3U);
    EXPECT_TRUE(Same(SightOf(editor), last));
    editor->Undo();
    EXPECT_TRUE(Same(SightOf(editor), undone));
}

} // namespace
} // namespace Dravik::Lumetra
