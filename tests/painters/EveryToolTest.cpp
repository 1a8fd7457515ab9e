#include "painters/EffectStrokes.h"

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
};

constexpr Tool kTools[] = {
    {"typePaintPaintClone", 1, 0},
    {"typePaintColorBrush", 1, 0},
    {"typePaintEdgeRemove", 2, 0},
    {"typePaintEffectBlenderWithBrush", 2, 1},
    {"typePaintEffectBlenderWithErase", 2, 1},
    {"typePaintEffectBrush", 1, 0},
    {"typePaintEffectsPackageBlendSource", 1, 0},
    {"typePaintEffectsPackage", 1, 0},
    {"typePaintEffectsPackageTwoInput", 1, 0},
    {"typePaintFace", 1, 0},
    {"typePaintEffectsPackageBrush", 2, 0},
    {"typePaintEffectsPackageEraser", 2, 0},
    {"typePaintEffectsPackageLasso", 2, 0},
    {"typePaintEffectsPackagePolygon", 2, 0},
    {"typePaintEffectsPackageStub", 2, 0},
    {"typePaintEffectsPackageRectangle", 2, 0},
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

void PrintTo(const Tool& tool, std::ostream* out)
{
    *out << tool.Key;
}

/// What the host draws, unless it asks for another format.
constexpr PixFmt kDisplayFormat = PixFmt::Argb;

/// Asks for the picture at every event, as a host that redraws does.
struct Redrawer : DrawerEventHandler
{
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
        effects.PackageSettings().SetBlendSource(60);
        editor->SetPainterSettings(settings);
    }

    /// A closed outline, with previews running all the while.
    void Draw()
    {
        editor->PaintStart(10, 10);
        for (const auto& [x, y] : {std::pair{50, 12}, {70, 40}, {12, 35}, {10, 10}}) {
            editor->SetPainterEffect(effects, false);
            editor->Paint(x, y);
            editor->GetVideo();
        }
    }

    EffectsSettings effects = Negate();
};

TEST_P(EveryTool, LeavesTheHistoryIntactAndRestorable)
{
    Redrawer host;
    host.Object = editor.Object.get();
    editor->RegisterDrawerEventHandler(&host);

    Draw();
    editor->PaintCancel(false);
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
    EXPECT_EQ(editor->GetCurrentIndex(), 0U);

    Draw();
    EXPECT_TRUE(Stop());
    // Another stroke starts only when the work of this one is done.
    Start();
    editor->PaintCancel(true);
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
    while (editor->GetCurrentIndex() > 0 || editor->GetCurrentMaskIndex() > 1)
        editor->Undo();
    EXPECT_TRUE(SameColors(editor->GetVideo(), source));
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), MakeMask(kWidth, kHeight, {5, 25, 5, 25})));
}

TEST_P(EveryTool, TheObjectCanBeReleasedDuringAPreview)
{
    Draw();
    editor->InvertMask();
    editor->SetPainterEffect(effects, false);
    editor.Object = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Painters, EveryTool, testing::ValuesIn(kTools),
                         [](const auto& test) { return test.param.Key; });

} // namespace
} // namespace Dravik::Test
