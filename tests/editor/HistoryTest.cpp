#include "support/Editor.h"

#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using Proc::FramePtr;
using testing::ElementsAreArray;

constexpr std::uint32_t kWidth = 40;
constexpr std::uint32_t kHeight = 30;

FramePtr Picture(unsigned seed = 1)
{
    return NoiseFrame(PixFmt::Bgra, kWidth, kHeight, seed);
}

/// The settings of an edit that a host recorded itself, with the resolution that it gives the picture, if any.
SettingsCore Edit(double resolution = PassThroughSettings::kUnsetResolution)
{
    SettingsCore settings;
    settings.SettingsEffects() = EffectsOf(Proc::SettingsEffectBlur());
    settings.SettingsPassThrough().SetResolution(resolution);
    return settings;
}

MaskInfo::MaskInfoEx SoftBrush()
{
    Blender::IBlender::Initializer blender(Blender::IBlender::Initializer::MaskType::Frame, Proc::Color(10, 40, 200));
    blender.SetOpacity(128).SetRangeMin(10).SetRangeMax(255);
    return {SettingsPainterSelBrush::Create(), blender};
}

/// What a host sees of one position of the history.
struct Sight
{
    std::uint32_t Step = 0;
    std::uint32_t MaskStep = 0;
    FramePtr Picture;
    FramePtr Mask;
    std::vector<std::pair<std::int32_t, double>> Shapes; ///< The visible ones: index and place.

    bool operator==(const Sight& other) const
    {
        return Step == other.Step && MaskStep == other.MaskStep && Shapes == other.Shapes &&
               SameFrame(Picture, other.Picture) && !Mask == !other.Mask && (!Mask || SameFrame(Mask, other.Mask));
    }
};

void PrintTo(const Sight& sight, std::ostream* out)
{
    *out << "step " << sight.Step << "." << sight.MaskStep << " with " << sight.Shapes.size() << " shapes"
         << (sight.Mask ? " and a mask" : "");
}

Sight SightOf(ILumetra& editor)
{
    Sight sight{editor.GetCurrentIndex(), editor.GetCurrentMaskIndex(), editor.GetVideo(),
                editor.GetMaskVideo(kNoIndex)};
    for (const ShapeInfo& shape : editor.GetVisibleShapes(ShapeType::All))
        sight.Shapes.emplace_back(shape->Index, shape->Position.PositionX);
    return sight;
}

/// Every position from the present one back to where undo stops, the present one first. Stays there.
std::vector<Sight> WalkBack(ILumetra& editor)
{
    std::vector<Sight> sights{SightOf(editor)};
    for (std::size_t moves = 0; editor.CanUndo() && moves < 20; ++moves) {
        editor.Undo();
        sights.push_back(SightOf(editor));
    }
    return sights;
}

using HostCall = std::function<void(ILumetra&)>;

const HostCall kStep = [](ILumetra& e) { e.AddSettings(Edit(), Picture(5), nullptr, {}); };
const HostCall kMaskStep = [](ILumetra& e) {
    e.AddMask(MakeMask(kWidth, kHeight, {2, 9, 3, 8}), {{2, 9, 3, 8}, SoftBrush()});
};
const HostCall kShape = [](ILumetra& e) {
    ShapeInfo shape = ArrowInfo::Create(IToolsId::Value::SHAPE_ARROW);
    shape->Position.PositionX = 0.25;
    e.AddShape(shape, nullptr);
};

struct OpenPart
{
    const char* Name;
    std::vector<HostCall> Calls;
};

const OpenPart kOpenParts[] = {
    {"a step and a mask step", {kStep, kMaskStep}},
    {"a step", {kStep}},
    {"a shape", {kShape}},
    {"a mask step", {kMaskStep}},
    {"an undo and a step", {[](ILumetra& e) { e.Undo(); }, kStep}},
};

void PrintTo(const OpenPart& part, std::ostream* out)
{
    *out << part.Name;
}

class SessionInTransaction : public testing::TestWithParam<OpenPart>
{};

// A session saved while a transaction is open holds what is open as the step that its commit would make: restored, it
// walks back over that step and every one before it to the opened picture, as the saving object does once committed.
TEST_P(SessionInTransaction, IsRestoredAsTheCommitWouldLeaveIt)
{
    Editor editor(Picture());
    editor->AddSettings(Edit(), Picture(2), nullptr, {});
    editor->AddSettings(Edit(), Picture(3), nullptr, {});
    IUndoTransactionManager& transactions = editor->GetUndoTransactionManager();
    transactions.BeginTransaction();
    for (const HostCall& call : GetParam().Calls)
        call(*editor.Object);
    editor->GetIO().SaveSession();
    const TempDir elsewhere;
    ILumetra::Initializer copy = editor.Setup;
    copy.SessionFolder = elsewhere / "work";
    std::filesystem::copy(editor.Setup.SessionFolder.c_str(), copy.SessionFolder.c_str());
    transactions.CommitTransaction();

    const Ptr<ILumetra> restored = ILumetra::Create(copy);
    restored->GetIO().FinishSessionRestore();
    EXPECT_EQ(restored->CanRedo(), editor->CanRedo());
    const std::vector<Sight> expected = WalkBack(*editor.Object);
    EXPECT_THAT(WalkBack(*restored), ElementsAreArray(expected));
    EXPECT_TRUE(SameColors(restored->GetVideo(), Picture())) << "back at the opened picture";
}

INSTANTIATE_TEST_SUITE_P(OpenParts, SessionInTransaction, testing::ValuesIn(kOpenParts), [](const auto& test) {
    std::string name = test.param.Name;
    std::ranges::replace_if(
        name, [](char c) { return !std::isalnum(c); }, '_');
    return name;
});

// A reset to a step is that step's picture again, with the resolution that it had, and a copy saved there says so.
TEST(HistorySteps, AResetToAStepHasThatStepsResolution)
{
    Editor editor(Picture());
    const double opened = editor->GetSettings(0).SettingsPassThrough().GetResolution();
    editor->AddSettings(Edit(300), Picture(2), nullptr, {});
    editor->AddSettings(Edit(), Picture(3), nullptr, {});
    for (const std::uint32_t step : {1U, 0U, 2U}) {
        editor->Reset(ResetSettings(step));
        EXPECT_EQ(editor->GetEffectiveIndex(kNoIndex), step);
        EXPECT_EQ(editor->GetSettings(kNoIndex).SettingsPassThrough().GetResolution(),
                  editor->GetSettings(step).SettingsPassThrough().GetResolution())
            << "reset to step " << step;
    }
    editor->Reset(ResetSettings(kNoIndex));
    EXPECT_EQ(editor->GetSettings(kNoIndex).SettingsPassThrough().GetResolution(), opened);
}

// The step that a reset names is the one whose picture it shows, also once that step has been replaced under it.
TEST(HistorySteps, ARedoneResetShowsThePictureOfTheStepThatItNames)
{
    Editor editor(Picture());
    editor->AddSettings(Edit(), Picture(2), nullptr, {});
    editor->AddSettings(Edit(), Picture(3), nullptr, {});
    editor->Reset(ResetSettings(1));
    editor->Undo();
    editor->Undo();
    editor->ReplaceCurrent(Edit(), Picture(4), nullptr, {});
    editor->Redo();
    editor->Redo();
    ASSERT_EQ(editor->GetCurrentIndex(), 3U);

    const FramePtr shown = editor->GetVideo();
    const std::uint32_t named = editor->GetEffectiveIndex(kNoIndex);
    for (std::uint32_t step = 3; step > named; --step)
        editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), shown)) << "step " << named << " shows another picture";
    EXPECT_FALSE(editor->IsModified() && named == 0);
}

// A reset that takes over the selection history of the step that it goes back to brings that selection back on a
// redo, also once that step has been replaced without one: what could be redone stays.
TEST(HistorySteps, AResetThatTakesOverTheSelectionBringsItBackOnRedo)
{
    Editor editor(Picture());
    editor->AddSettings(Edit(), Picture(2), nullptr, {});
    editor->AddMask(MakeMask(kWidth, kHeight, {5, 20, 5, 20}, 128), MaskInfo({5, 20, 5, 20}, SoftBrush()));
    editor->AddSettings(Edit(), Picture(3), nullptr, {});
    ResetSettings settings(1);
    settings.SetKeepSrcMask(true);
    editor->Reset(settings);
    ASSERT_EQ(editor->GetCurrentMaskIndex(), 1U);
    const FramePtr kept = editor->GetMaskVideo(kNoIndex);
    ASSERT_TRUE(kept);

    editor->Undo();
    editor->Undo();
    ASSERT_EQ(editor->GetCurrentIndex(), 1U);
    editor->ReplaceCurrent(Edit(), Picture(4), nullptr, {});
    while (editor->CanRedo())
        editor->Redo();
    ASSERT_EQ(editor->GetCurrentIndex(), 3U);
    EXPECT_EQ(editor->GetCurrentMaskIndex(), 1U);
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), kept));
}

// An effect that keeps the selection keeps what it is: the painter that made it and the blender that shows it.
TEST(HistorySteps, AnEffectKeepsThePainterAndBlenderOfTheSelectionThatItKeeps)
{
    const EffectsSettings kEffects[] = {
        EffectsOf(Proc::SettingsEffectNegateVideo()),
        EffectsOf(Proc::SettingsEffectBlur(), Proc::SettingsEffectNegateVideo()),
    };
    for (const EffectsSettings& effects : kEffects) {
        Editor editor(Picture());
        editor->AddMask(MakeMask(kWidth, kHeight, {2, 9, 3, 8}), {{2, 9, 3, 8}, SoftBrush()});
        const FramePtr selection = editor->GetMaskVideo(kNoIndex);
        editor->ApplyEffect(effects);
        editor.WaitForApply();
        ASSERT_EQ(editor->GetCurrentIndex(), 1U);
        ASSERT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), selection));
        const MaskInfo& kept = editor->GetMaskInfo(kNoIndex);
        ASSERT_TRUE(kept.InfoEx.Painter);
        EXPECT_EQ(kept.InfoEx.Painter->GetClassId(), SettingsPainterSelBrush::CLASS_ID);
        EXPECT_TRUE(kept.InfoEx.Blender == SoftBrush().Blender) << "opacity " << int(kept.InfoEx.Blender.Opacity);
    }
}

// A reset to a picture of another size cannot know where one lies in the other: the shapes move as if the middle of
// the larger picture had been cut out, here as if the crop had been of the middle.
TEST(HistorySteps, AResetToAnotherSizeMovesTheShapesAsForACropOfTheMiddle)
{
    Editor editor(Picture());
    ShapeInfo shape = ArrowInfo::Create(IToolsId::Value::SHAPE_ARROW);
    shape->Position.PositionX = 0.75;
    editor->AddShape(shape, nullptr);
    editor->ApplyEffect(EffectsOf(Proc::SettingsEffectCrop(kWidth / 2, 0, kWidth / 2, kHeight)));
    editor.WaitForApply();
    ASSERT_EQ(editor->GetVideoInfo(kNoIndex).Width, kWidth / 2);
    ASSERT_DOUBLE_EQ(editor->GetVisibleShapes(ShapeType::All).at(0)->Position.PositionX, 0.5);

    editor->Reset(ResetSettings(0));
    EXPECT_EQ(editor->GetVideoInfo(kNoIndex).Width, kWidth);
    EXPECT_DOUBLE_EQ(editor->GetVisibleShapes(ShapeType::All).at(0)->Position.PositionX, 0.5);
}

/// The records in a session folder that its dump does not name.
std::vector<std::string> UnnamedRecords(const Editor& editor)
{
    const ioPath folder = editor->GetIO().GetSessionFolder();
    const Core::Property dump =
        Core::PropertySerializer::FromJson(ReadText(folder / (editor.Setup.SessionName + ".json")));
    std::set<std::string> named;
    for (const Core::Property& item : dump["Undo"]["Frames"]["StorageItems"])
        named.insert(item["StorageItem"]["FileName"].GetString());
    std::vector<std::string> unnamed;
    for (const std::string& file : ListFolder(folder))
        if (const std::string extension = ioPath(file).extension().utf8string();
            extension != ".json" && extension != ".records" && !named.contains(file))
            unnamed.push_back(file);
    return unnamed;
}

// The records of a step that a redo cut drops go once a later session is saved, also when frames that stay lie above
// the step's: a background decoded after it, for one.
TEST(HistorySession, ASavedSessionsFolderKeepsNoRecordOfAStepThatIsGone)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(Proc::SettingsEffectNegateVideo()));
    editor->GetIO().SaveSession();
    editor.Open();
    WriteText(editor.Folder / "sky.pgm", "P5 2 2 255\n" + std::string(4, '\x40'));
    ASSERT_TRUE(editor->GetBackground().GetBackgroundVideo(editor.Folder / "sky.pgm"));
    editor->Undo();
    editor->ApplyEffect(EffectsOf(Proc::SettingsEffectBlur()));
    editor->GetIO().SaveSession();
    EXPECT_THAT(UnnamedRecords(editor), testing::IsEmpty());
}

} // namespace
} // namespace Dravik::Lumetra
