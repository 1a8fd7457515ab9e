/*
 * Checks the pictures that an editing object puts together from its steps, its selection, its
 * shapes and a removed background. Most tests open the same noise picture, mark the rectangle
 * `kSelected` in it, and compare the result with a picture that `Inlay` or `View` builds from the
 * same noise. The rest cover what the host is told: error names, tracker values and the steps that
 * undo goes through. Helpers make the selection and the removal request, and small local classes
 * stand in for a host's renderer, picture provider and effect.
 */
#include "support/Editor.h"
#include "support/Serialization.h"

#include <Lumetra/Effects/Cut.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Proc/Settings/Selection.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using namespace Proc;
using testing::Contains;
using testing::ElementsAre;
using testing::Pair;
using Tool = IToolsId::Value;

// The order is left, right, top, bottom, with right and bottom exclusive: 10 pixels wide and 8
// high.
constexpr CropInfo kSelected{10, 20, 4, 12};
constexpr Color kBlue(0, 0, 255);

FramePtr Picture(PixFmt format = PixFmt::Rgb)
{
    return NoiseFrame(format, 40, 30);
}

// The mask has to be as large as the picture. `value` is what the selected pixels hold, and
// queries can later ask for pixels of certain values only.
void Select(const Editor& editor, std::uint8_t value, const CropInfo& rect = kSelected)
{
    editor->AddMask(MakeMask(40, 30, rect, value), MaskInfo(rect, {SettingsPainter::Create(), {}}));
}

/// `inside` in the selected rectangle, `outside` elsewhere.
FramePtr Inlay(const FramePtr& inside, const FramePtr& outside)
{
    // The caller may pass the object's own frame, which must not be painted on.
    FramePtr result = outside->Copy(CopyMode::Deep);
    CopyDataVideo(*inside->View(kSelected), *result, kSelected.Left, kSelected.Top);
    return result;
}

// With an image path the background comes from that file, otherwise it is the plain colour.
SettingsCore Removal(const Color& color, const ioPath& image = {})
{
    SettingsCore step(EffectOf(SettingsEffectRemoveBackground()));
    const auto background = MakeRef<BackgroundSettings>();
    background->SetBgColor(color);
    background->SetBgFileName(image.utf8string());
    step.SetBackgroundSettings(background);
    return step;
}

TEST(Video, ShowsTheSelectionOnlyUnderTheToolThatMadeIt)
{
    Editor editor(Picture());
    Select(editor, ILumetraBrush::INDEX_DEFAULT);
    const FramePtr masked = editor->GetVideoMasked();
    EXPECT_FALSE(SameColors(masked, Picture()));
    // Laying the selected part of the masked picture over the plain one changes nothing, which
    // shows that no pixel outside the selection was tinted.
    EXPECT_TRUE(SameFrame(masked, Inlay(masked, editor->GetVideo())));
    editor->SetCurrentTool(Tool::CROP);
    EXPECT_TRUE(SameColors(editor->GetVideoMasked(), Picture()));
    // The other tool only hides the selection; it is still there.
    EXPECT_FALSE(editor->HasNoMaskOrBackground());
}

TEST(Video, ComposesTheSelectedPixelsWithoutTouchingThePicture)
{
    for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgra}) {
        Editor editor(Picture(format));
        // Without a selection there is nothing to compose, and the answer is null, not an empty
        // frame.
        EXPECT_FALSE(editor->GetVideoCompose({}));
        Select(editor, 90);
        EXPECT_TRUE(SameColors(editor->GetVideoCompose({}), Picture(format)->View(kSelected)));
        // The rectangle is cut to the selection: columns 15 to 500 meet 10 to 20 in 15 to 20, and
        // rows 0 to 500 meet 4 to 12 in 4 to 12.
        EXPECT_TRUE(
            SameColors(editor->GetVideoCompose({.Rect = {15, 500, 0, 500}}), Picture(format)->View({15, 20, 4, 12})));
        // The selection holds 90, so asking for 91 finds nothing.
        EXPECT_FALSE(editor->GetVideoCompose({.MaskValues = {91}}));
        // A mask of another size than the picture is answered with null too.
        EXPECT_FALSE(editor->GetVideoCompose({.Mask = MakeMask(3, 3, {0, 3, 0, 3})}));

        // Two opposite corners span the whole picture while selecting just two pixels, so
        // everything between them has to come out transparent.
        const FramePtr corners = MakeMask(40, 30, {0, 1, 0, 1});
        corners->Fill(Color::White(), {39, 40, 29, 30});
        EXPECT_EQ(editor->GetVideoCompose({.Mask = corners})->GetPixel(5, 5).Alpha, 0);
        EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(format)));

        // A host that takes opaque frames too gets alpha only where the selection makes some.
        editor->SetColorspaceSettings({{PixFmt::Rgb, PixFmt::Bgra}, true});
        // The selected rectangle fills its own bounds, so no transparency is needed and the
        // picture's format is kept. The two corners leave gaps, which only a format with alpha can
        // show.
        EXPECT_EQ(editor->GetVideoCompose({})->GetPixelFormat(), format);
        EXPECT_EQ(editor->GetVideoCompose({.Mask = corners})->GetPixelFormat(), PixFmt::Bgra);
    }
}

TEST(Video, PreviewsThroughTheMaskAndPadsToSize)
{
    using Options = ILumetraVideoProvider::PreviewOptions;
    Editor editor(Picture());
    Select(editor, 255);
    const EffectsSettings negate = EffectsOf(SettingsEffectNegateVideo());
    EXPECT_TRUE(SameColors(editor->GetPreviewWithSettings(negate, {40, 30}, {.WithMask = true}, kNoIndex),
                           Inlay(RunEffect(SettingsEffectNegateVideo(), Picture()), Picture())));
    // No effect is asked for, so only the cropping shows. Taking 20 of 40 columns from the middle
    // leaves 10 on either side, hence columns 10 to 30.
    EXPECT_TRUE(SameColors(editor->GetPreviewWithSettings({}, {20, 30}, {.CropMode = Options::Crop::AfterEffects}, 0),
                           Picture()->View({10, 30, 0, 30})));

    // To fit 16 by 16, the 40 by 30 picture shrinks to 16 by 12. That leaves two rows above and
    // two below for the fill colour, and pixel (8, 0) lies in the upper band.
    const Options padded{.ResizeMode = Options::Resize::Pad, .FillColor = Color::Transparent()};
    const FramePtr square = editor->GetPreviewWithSettings(negate, {16, 16}, padded, kNoIndex);
    EXPECT_EQ(square->GetRect(), (CropInfo{0, 16, 0, 16}));
    EXPECT_EQ(square->GetPixel(8, 0).Alpha, 0);
    // No scripted effect is registered in this test, so the request cannot be carried out, and the
    // preview falls back to the unchanged picture.
    EXPECT_TRUE(SameColors(editor->GetPreviewWithSettings(ScriptedEffect::Request(true), {40, 30}, {}, 0), Picture()));
}

TEST(Video, PreviewsTheStepAskedForAsItIsNow)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const FramePtr negated = RunEffect(SettingsEffectNegateVideo(), Picture());
    // Without effects a preview is just the picture of the step, here at its full size.
    const auto preview = [&](std::uint32_t step) { return editor->GetPreviewWithSettings({}, {40, 30}, {}, step); };
    EXPECT_TRUE(SameColors(preview(kNoIndex), negated));
    EXPECT_TRUE(SameColors(preview(1), negated));
    EXPECT_TRUE(SameColors(preview(0), Picture()));

    // Within a transaction the history tells nobody of its changes until the end, so the preview of step 1, which is
    // kept, must be seen to be of another picture by itself.
    IUndoTransactionManager& transactions = editor->GetUndoTransactionManager();
    transactions.BeginTransaction();
    editor->Undo();
    EXPECT_TRUE(SameColors(preview(kNoIndex), Picture()));
    editor->ApplyEffect(EffectsOf(SettingsEffectGrayscale()));
    // Step 1 was the negated picture when it was previewed above and is the grey one now. The
    // index and the size are the same, so neither can tell that the kept preview is out of date.
    EXPECT_TRUE(SameColors(preview(1), RunEffect(SettingsEffectGrayscale(), Picture())));
    transactions.CommitTransaction();
}

TEST(Video, AProviderWithoutAPictureFailsTheSave)
{
    // Stands in for a host that cannot render its scene. It is declared before the editor because
    // the object is given only a pointer to it.
    struct : IFullVideoProvider
    {
        FramePtr GetVideoFull(const CropInfo&) override { return nullptr; }
    } provider;
    Editor editor(Picture());
    editor->SetFullVideoProvider(&provider);
    EXPECT_EQ(editor->GetIO().Save(editor->GetIO().GetSettingsSave()), ILumetraIO::SaveStatus::Failed);
    // Why there is no picture, and that the save has written nothing.
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("SCENE_RENDERING", "SAVE"));
}

TEST(Selection, ContourQueriesTakeEmptyAndOutsideInput)
{
    Editor editor(Picture());
    // With no selection there is still an object to ask; it just has no contours.
    EXPECT_TRUE(editor->GetMaskContours({90})->GetContours(0, 0, 0).empty());
    EXPECT_FALSE(editor->GetRectangleContours({3, 3, 8, 8}));
    EXPECT_FALSE(editor->GetRectangleContours({50, 60, 0, 5}));
    // No width but some height still gives a column one pixel wide, here column 4, and the bottom
    // is cut from 900 to the 30 rows of the picture.
    EXPECT_TRUE(
        SameColors(editor->GetRectangleContours({5, 5, 7, 900})->GetMaskedFrame(), Picture()->View({4, 5, 7, 30})));
    // None of these encloses an area: no points at all, an upright line and a slanting one.
    for (const IMaskContours::Contour& none : {IMaskContours::Contour(), {{3, 1}, {3, 9}}, {{1, 1}, {2, 2}}})
        EXPECT_FALSE(editor->GetPolygonContours(none));
    const auto triangle = editor->GetPolygonContours({{0, 0}, {20, 0}, {0, 20}});
    // The long side runs where x + y = 20. Points on the edge count as inside, so (10, 10) is in,
    // while (12, 12) with a sum of 24 is out.
    EXPECT_TRUE(triangle->Contains({0, 0}) && triangle->Contains({10, 10}) && !triangle->Contains({12, 12}));
}

TEST(Selection, GrowsAndShrinksUndoably)
{
    Editor editor(Picture());
    editor->ResizePaintedArea(1);
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("RESIZE_MASK"));
    Select(editor, 90);
    // Each side moves out by 2, so columns 10 to 20 become 8 to 22 and rows 4 to 12 become 2 to
    // 14.
    editor->ResizePaintedArea(2);
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), MakeMask(40, 30, {8, 22, 2, 14}, 90)));
    // The smallest value has no positive counterpart in 32 bits, so code that simply changed its
    // sign would overflow. The result must be a selection shrunk to nothing.
    editor->ResizePaintedArea(INT32_MIN);
    EXPECT_FALSE(editor->HasMaskPixels({}));
    // One undo for the shrinking and one for the growing lead back to the selection as it was
    // made.
    editor->Undo();
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), MakeMask(40, 30, kSelected, 90)));

    editor->GetDebug().SetDebugValue(0, "");
    editor->GetDebug().DebugResetMask("");
    EXPECT_FALSE(editor->HasMaskPixels({}));
}

TEST(CopyPaste, CutsTheRegionOutOfThePicture)
{
    Editor editor(Picture());
    // Settings without a region are thrown back at the caller and change nothing that the cut
    // below relies on.
    EXPECT_THROW(editor->CopyPaste(CutSettings::CreateBase()), LumetraException);
    editor->CopyPaste(CutSettings::Create(editor->GetRectangleContours(kSelected)));
    // The cut pixels become transparent although the picture was opened in a format without alpha.
    // Pixel (10, 4) is the first one of the region, and (9, 4) is its untouched neighbour.
    EXPECT_EQ(editor->GetPixelColor(10, 4).Alpha, 0);
    EXPECT_EQ(editor->GetPixelColor(9, 4), Picture()->GetPixel(9, 4));

    // This selection lies entirely within the region that has just been cut out.
    Select(editor, 90, {12, 14, 6, 8});
    EXPECT_FALSE(editor->HasSelection({90}));
    EXPECT_TRUE(editor->HasSelection({}));
    // A value that the caller has already set is kept; the tracker adds only its own.
    ILumetraTracker::Parameters facts{{"EDITED", "mine"}};
    editor->GetTracker().TrackFileSaved(facts);
    EXPECT_THAT(
        facts, testing::IsSupersetOf({Pair("ACT_AFTER_SELECT", "YES"), Pair("CROPPED", "NO"), Pair("EDITED", "mine")}));
}

TEST(CopyPaste, APasteThatGrowsThePictureAndAResetKeepShapesOverTheirPixels)
{
    Editor editor(Picture());
    ShapeInfo line = LineInfo::Create(Tool::NONE);
    line->MoveTo({0.5, 0.5});
    ShapeInfo pasted = PixmapInfo::Create(Tool::NONE);
    pasted->MoveTo({-0.5, 0.5});
    editor->AddShapes({line, pasted});
    const auto lineX = [&] { return editor->GetShapeInfo(0, kNoIndex)->Position.PositionX; };

    editor->Paste(editor->GetShapes(ShapeType::Pixmap).at(0), NoiseFrame(PixFmt::Rgb, 80, 30));
    // The pasted shape has become part of the picture, so only the line is left.
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::All), 1U);
    // The picture grows from 40 to 80 columns on its left, which moves the old pixels 40 to the
    // right. The line was at 0.5 * 40 = 20 and is now at 60.
    EXPECT_DOUBLE_EQ(lineX(), 60 / 80.0);
    EXPECT_EQ(editor.Log.Take().Statistics.at(0).Name, "PASTE_APPLIED");

    editor->Reset(ResetSettings(0));
    // The 40 wide picture is taken as the middle of the 80 wide one, with 20 columns off each
    // side. The line goes from 60 to 40, which is the right edge.
    EXPECT_DOUBLE_EQ(lineX(), 40 / 40.0);
    EXPECT_EQ(editor->GetEffectiveIndex(kNoIndex), 0U);
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::All), 2U);
    EXPECT_DOUBLE_EQ(lineX(), 0.5);
}

TEST(CopyPaste, AppliedShapesLeaveNeitherTintNorATraceInTheEarlierStep)
{
    struct : IShapeRenderer
    {
        RenderResult RenderShape(FramePtr picture, const ShapeInfo& shape) override
        {
            // An empty result says that the shape was not drawn. The object then keeps it as a
            // shape, which is why the arrow is still there after the call.
            if (!shape->In(ShapeType::Line))
                return {};
            // Paints straight into the frame it is given. If that were the earlier step's own
            // frame, the blue pixel would still show after the undo below.
            picture->Fill(kBlue, {0, 1, 0, 1});
            return {picture, {0, 0, 1, 1}};
        }
    } renderer;
    Editor editor(Picture());
    editor->SetColorspaceSettings({PixFmt::Rgb, true});
    // This selection would tint the masked picture, so it shows whether the renderer is handed the
    // plain one.
    Select(editor, ILumetraBrush::INDEX_DEFAULT);
    editor->AddShapes({ArrowInfo::Create(Tool::NONE), LineInfo::Create(Tool::NONE)});
    editor->ApplyShapes(renderer);

    const FramePtr expected = Picture();
    expected->Fill(kBlue, {0, 1, 0, 1});
    EXPECT_TRUE(SameFrame(editor->GetVideo(), expected));
    EXPECT_EQ(editor->GetVisibleShapes(ShapeType::All).at(0)->GetShapeType(), ShapeType::Arrow);
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), Picture()));
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::All), 2U);
}

// The host tells the failures apart by these names, and none of them may reach it as an exception.
TEST(CopyPaste, FailuresAreReportedUnderTheirOwnNames)
{
    struct : IShapeRenderer
    {
        RenderResult RenderShape(FramePtr, const ShapeInfo&) override { throw std::runtime_error("no font"); }
    } renderer;
    Editor editor(Picture());
    editor->AddShape(LineInfo::Create(Tool::NONE), nullptr);
    const std::uint32_t steps = editor->GetCurrentIndex();

    // The missing picture is reported as an event, and the same goes for the exception that the
    // renderer throws next.
    editor->Paste(editor->GetShapes(ShapeType::All).at(0), nullptr);
    editor->ApplyShapes(renderer);
    const EventLog::Events events = editor.Log.Take();
    EXPECT_THAT(events.ErrorNames(), ElementsAre("COPYPASTE", "APPLY_SHAPE"));
    EXPECT_TRUE(events.Statistics.empty());
    EXPECT_EQ(editor->GetCurrentIndex(), steps);
}

TEST(Tracker, AGroupsTextsStayOutOfTheStatistics)
{
    Editor editor(Picture());
    ShapeInfo text = TextInfo::Create(Tool::TEXT);
    // The text sits inside a group, where a check of the outer shape's type alone would not find
    // it.
    text->ToTextInfo().Rendering.Text = "private";
    ShapeInfo group = GroupInfo::Create(Tool::NONE);
    group->ToGroupInfo().Rendering.Items.push_back(text);
    group->PresetID = "fancy";
    editor->AddShape(group, nullptr);

    ILumetraTracker::Parameters parameters;
    EXPECT_EQ(editor->GetTracker().GetPresetParameters(editor->GetShapeInfo(0, kNoIndex), parameters), "SHAPE_GROUPED");
    EXPECT_THAT(parameters, Contains(Pair("PRESET_ID", "fancy")));
    // Looks for the text under any name, not just the expected ones.
    EXPECT_THAT(parameters, testing::Not(Contains(Pair(testing::_, "private"))));
}

TEST(Background, RemovalGivesAMovableCutOutThatMergesAndUndoes)
{
    Editor editor(Picture());
    Select(editor, 255);
    editor->ApplyEffect(Removal(kBlue));
    const FramePtr ground = DataVideoFF::Create(PixFmt::Rgb, {40, 30}, kBlue);
    // The picture is now only the background. The cut-out has become a shape on top of it, and
    // `GetVideoWithAlpha` shows the two together.
    EXPECT_TRUE(SameColors(editor->GetVideo(), ground));
    EXPECT_TRUE(SameColors(editor->GetVideoWithAlpha(), Inlay(Picture(), ground)));

    const std::uint32_t pixels = editor->GetShapeFrameIndex(0, kNoIndex);
    editor->ApplyEffect(Removal(kBlue)); // Nothing has changed, so the cut-out is kept.
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
    EXPECT_EQ(editor->GetShapeFrameIndex(0, kNoIndex), pixels);

    ShapeInfo cutOut = editor->GetShapeInfo(0, kNoIndex).GetImpl();
    // Puts the middle of the 10 by 8 cut-out at (40, 4), so it covers columns 35 to 45 and rows 0
    // to 8. The right half falls outside, which leaves columns 10 to 15 of the original to
    // compare.
    cutOut->MoveTo({1, 4 / 30.0});
    // Adding a shape that the object already has replaces it; there is still a single cut-out to
    // merge.
    editor->AddShape(cutOut, nullptr);
    editor->GetBackground().MergeForeground();
    EXPECT_TRUE(SameColors(editor->GetVideo()->View({35, 40, 0, 8}), Picture()->View({10, 15, 4, 12})));
    EXPECT_EQ(editor->GetPixelColor(34, 0), kBlue);
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::Foreground), 0U);
    editor->Undo();
    EXPECT_EQ(editor->GetVisibleShapeCount(ShapeType::Foreground), 1U);
}

TEST(Background, TheCutOutShrinksIntoASmallImageAndBadInputIsReported)
{
    Editor editor(Picture());
    editor->SetCurrentTool(Tool::BACKGROUND_ERASE);
    // Nothing is selected yet, so there is nothing to keep, and the removal is reported as an
    // error.
    editor->ApplyEffect(Removal(kBlue));
    Select(editor, 255);
    const ioPath image = editor.Folder / "ground.pgm";
    // The image does not exist at this point, which gives the second error. It is written below,
    // and the same request then succeeds.
    editor->ApplyEffect(Removal({}, image));
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("BACKGROUND_ERASE", "OPEN"));

    editor->GetIO().SaveMask(image, MakeMask(6, 20));
    editor->ApplyEffect(Removal({}, image));
    // The picture takes the size of the background image, and the 10 wide cut-out is halved to fit
    // its 6 columns.
    EXPECT_EQ(editor->GetVideoInfo(kNoIndex), (Conf::FrameInfo{6, 20}));
    EXPECT_DOUBLE_EQ(editor->GetShapeInfo(0, kNoIndex)->RenderingSettings().Scale.x, 5 / 10.0);
}

// A removal that a host has implemented, and that finds nothing to cut out: the cut-out that the history holds is then
// moved into a new image background, and shrunk to fit it.
TEST(Background, ANewImageBackgroundTakesInTheCutOutThatIsKept)
{
    // Finds nothing by returning no frame. `GetSettings` needs an earlier `SetSettings`, which
    // keeps a copy of its own because the caller's settings may not last.
    struct FindsNothing final : IVarInputEffectVideo, RefCountImpl
    {
        void SetSettings(const Proc::Settings& settings) override { Parameters = settings.Clone(); }
        const Proc::Settings& GetSettings() const override { return *Parameters; }
        void SetProgressController(const Ptr<Core::IProgressController>&) override {}
        FramePtr Process(const std::vector<FramePtr>&) override { return nullptr; }

        std::unique_ptr<Proc::Settings> Parameters;
    };
    constexpr char kName[] = "FindsNothing";
    IEffectFactory& factory = *Core::CoreManager::Instance().GetEffectFactory();
    factory.Register(EffectInputs::Variable, SettingsEffectRemoveBackground::CLASS_ID, kName,
                     [] { return MakeRef<FindsNothing>(); });

    Editor editor(Picture());
    Select(editor, 255);
    // This removal names no implementation, so the usual one runs and makes the cut-out that is to
    // be kept.
    editor->ApplyEffect(Removal(kBlue));
    const std::uint32_t pixels = editor->GetShapeFrameIndex(0, kNoIndex);
    const ioPath image = editor.Folder / "ground.pgm";
    editor->GetIO().SaveMask(image, MakeMask(6, 20));

    SettingsCore step = Removal({}, image);
    const Ptr<IEffectSettings>& removal = step.SettingsEffects().Effects().at(0);
    // The implementation is chosen by writing the settings out, adding its name and reading them
    // back. `removal` refers to the effect inside `step`, so the request itself is changed.
    Core::Property stored = Save(*removal);
    stored.SetChild("implName", kName);
    Load(stored, *removal);
    editor->ApplyEffect(step);
    // The factory is shared by the whole process, so the entry must not be left for other tests.
    factory.Unregister(EffectInputs::Variable, SettingsEffectRemoveBackground::CLASS_ID, kName);

    // The 10 by 8 cut-out is wider than the background, so it is centred across and halved. Moving with the shapes to
    // the middle of the larger picture took its top above the background, so it comes down to touch the top edge.
    EXPECT_EQ(editor->GetVideoInfo(kNoIndex), (Conf::FrameInfo{6, 20}));
    const ShapeInfo fitted = editor->GetShapeInfo(0, kNoIndex);
    EXPECT_EQ(fitted->Position.PositionX, 0.5);
    // The middle is at row 8 of 30. Centring 20 rows in 30 takes 5 off, which gives row 3 and puts
    // the top of the 8 high cut-out at -1. One row down brings the middle to 4.
    EXPECT_DOUBLE_EQ(fitted->Position.PositionY, 4 / 20.0);
    EXPECT_DOUBLE_EQ(fitted->RenderingSettings().Scale.x, 5 / 10.0);
    // The same stored pixels are used as before; only the place and the scale have changed.
    EXPECT_EQ(editor->GetShapeFrameIndex(0, kNoIndex), pixels);
    editor->Undo();
    // The fitting must not have touched the shape that belongs to the earlier step.
    EXPECT_EQ(editor->GetShapeInfo(0, kNoIndex)->RenderingSettings().Scale.x, 1);
}

} // namespace
} // namespace Dravik::Lumetra
