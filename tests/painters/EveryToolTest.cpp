#include "painters/EffectStrokes.h"

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using Proc::FramePtr;

constexpr const char* kTools[] = {
    "typePaintPaintClone",
    "typePaintColorBrush",
    "typePaintEdgeRemove",
    "typePaintEffectBlenderWithBrush",
    "typePaintEffectBlenderWithErase",
    "typePaintEffectBrush",
    "typePaintEffectsPackageBlendSource",
    "typePaintEffectsPackage",
    "typePaintEffectsPackageTwoInput",
    "typePaintFace",
    "typePaintEffectsPackageBrush",
    "typePaintEffectsPackageEraser",
    "typePaintEffectsPackageLasso",
    "typePaintEffectsPackagePolygon",
    "typePaintEffectsPackageStub",
    "typePaintEffectsPackageRectangle",
    "typePaintEffectsPackageWand",
    "typePaintSelBrush",
    "typePaintSelBrushBackground",
    "typePaintSelBrushForeground",
    "typePaintSelBrushRefine",
    "typePaintSelEraser",
    "typePaintSelEraserBackground",
    "typePaintSelLasso",
    "typePaintSelPolygon",
    "typePaintSelSmoothRemoveBackgroundErase",
    "typePaintSelSmoothRemoveBackgroundSelect",
    "typePaintSelWand",
};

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

class EveryTool : public EffectStrokes, public testing::WithParamInterface<const char*>
{
protected:
    EveryTool() : EffectStrokes(PixFmt::Bgra)
    {
        SettingsBrush brush;
        brush.SetSize(kBrushSize);
        editor->SetBrushSettings(brush);
        Select({5, 25, 5, 25});

        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(GetParam());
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
    if (step > 0) {
        EXPECT_TRUE(SameColors(host.LastDrawn, result));
    }
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), source));

    editor->GetIO().SaveSession();
    editor.Open();
    EXPECT_EQ(editor->GetCurrentIndex(), step);
    EXPECT_EQ(editor->GetPainterSettings()->GetClassId(), GetParam());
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

INSTANTIATE_TEST_SUITE_P(Painters, EveryTool, testing::ValuesIn(kTools), [](const auto& test) { return test.param; });

} // namespace
} // namespace Dravik::Test
