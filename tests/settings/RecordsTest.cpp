/*
 * Checks the small records saved beside the painters: tool ids, statistics, mask information,
 * helper settings and brushes. The tests mostly save a record, look at its keys, and load it into
 * another record that may already hold values. They fix which fields are left out of the tree and
 * which old values outlast a load. Equality checks are paired with an inequality where a
 * comparison that ignores fields could pass unnoticed.
 */
#include <Lumetra/Settings/HelperSettings.h>
#include <Lumetra/Settings/SettingsBrush.h>

#include "support/Frames.h"
#include "support/Serialization.h"

#include <Lumetra/Exceptions.h>
#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using testing::ElementsAre;
using Tool = IToolsId::Value;
using Initializer = Blender::IBlender::Initializer;

TEST(ToolsId, NamesMapToToolsAndBack)
{
    // The loop covers the values from -1 to 25, and since each name leads back to its own value,
    // no two tools share a name. The next value, 26, is unknown and is named "NONE".
    for (int value = -1; value <= 25; ++value) {
        const auto tool = static_cast<Tool>(value);
        const std::string& name = IToolsId::GetToolName(tool);
        EXPECT_EQ(IToolsId::GetToolID(name), tool);
        // Tools whose name starts with TILTSHIFT_ begin with the flag cleared, and the others with
        // it set.
        EXPECT_EQ(ToolsId(tool).GetPreserveToolIdOnUndo(), !name.starts_with("TILTSHIFT_")) << name;
    }
    EXPECT_EQ(IToolsId::GetToolID(""), Tool::NONE);
    EXPECT_EQ(IToolsId::GetToolID("text"), Tool::NONE);
    EXPECT_EQ(IToolsId::GetToolName(static_cast<Tool>(26)), "NONE");
}

TEST(ToolsId, ClearedFlagIsSavedAndOutlastsALoadButNotANewTool)
{
    // The flag is written only when it is cleared, so the usual case leaves no key behind.
    EXPECT_THAT(KeysOf(Save(ToolsId(Tool::TEXT))), ElementsAre("ToolName"));
    EXPECT_THAT(KeysOf(Save(ToolsId(Tool::TILTSHIFT_CUSTOM))), ElementsAre("ToolName", "PreserveToolId"));

    ToolsId id(Tool::CROP, false);
    // The saved tree has no flag key, and loading then keeps the cleared flag instead of assuming
    // that it is set.
    Load(Save(ToolsId(Tool::TEXT)), id);
    EXPECT_EQ(id.GetCurrentToolID(), Tool::TEXT);
    EXPECT_FALSE(id.GetPreserveToolIdOnUndo());
    // Choosing a tool works the flag out again from that tool, even when the tool is the current
    // one.
    id.SetCurrentTool(Tool::TEXT);
    EXPECT_TRUE(id.GetPreserveToolIdOnUndo());
}

TEST(StatisticSettings, BoolsBecomeWordsAndLiteralsStayText)
{
    StatisticSettings statistics;
    statistics.AddSetting("a", true);
    statistics.AddSetting("b", false);
    statistics.AddSetting("c", true);
    // A string literal converts to bool more readily than to std::string, so without an overload
    // of its own it would be stored as "YES". Adding a name twice keeps the later value.
    statistics.AddSetting("c", "text");
    EXPECT_EQ(statistics.GetSettings(), (StatisticSettings::Parameters{{"a", "YES"}, {"b", "NO"}, {"c", "text"}}));
}

TEST(MaskInfo, ComesBackWithNewPainterSettingsOfTheSameClass)
{
    const auto painter = ISettingsPainter::CreatePainterSettings("typePaintSelLasso");
    painter->SetDrawingToolName("lasso");
    // The minimum 200 lies above the maximum 6, and such an inverted range must come back without
    // being sorted or clamped.
    const Initializer blender =
        Initializer(Initializer::MaskType::Frame, {1, 2, 3, 4}).SetOpacity(5).SetRangeMin(200).SetRangeMax(6);

    const Core::Property tree = Save(MaskInfo({1, 2, 3, 4}, {painter, blender}));
    EXPECT_THAT(KeysOf(tree), ElementsAre("Left", "Right", "Top", "Bottom", "InfoEx"));
    EXPECT_THAT(KeysOf(tree["InfoEx"]), ElementsAre("Painter", "Blender"));
    EXPECT_THAT(KeysOf(tree["InfoEx"]["Blender"]),
                ElementsAre("keyBlenderSettingsMaskType", "keyBlenderSettingsMaskColor",
                            "keyBlenderSettingsMaskOpacity", "keyBlenderSettingsMaskRangeMin",
                            "keyBlenderSettingsMaskRangeMax"));

    MaskInfo loaded;
    Load(tree, loaded);
    EXPECT_EQ(loaded.Rect, (Proc::CropInfo{1, 2, 3, 4}));
    EXPECT_EQ(loaded.InfoEx.Blender, blender);
    // Makes sure that comparing initializers really looks at the maximum, without which the check
    // above would prove less.
    EXPECT_NE(loaded.InfoEx.Blender, Initializer(blender).SetRangeMax(7));
    ASSERT_TRUE(loaded.InfoEx.Painter);
    EXPECT_EQ(loaded.InfoEx.Painter->GetClassId(), "typePaintSelLasso");
    EXPECT_EQ(loaded.InfoEx.Painter->GetDrawingToolName(), "lasso");
}

TEST(MaskInfo, KeepsItsPainterWhenTheNodeHasNoneOrAnUnknownOne)
{
    const Ptr<const ISettingsPainter> painter = ISettingsPainter::CreatePainterSettings("typePaintSelBrush");
    MaskInfo info({}, {painter, {}});

    // A default MaskInfo has no painter, and loading its tree leaves the held pointer in place.
    Load(Save(MaskInfo()), info);
    EXPECT_EQ(info.InfoEx.Painter, painter);
    Core::Property unknown = Save(MaskInfo({}, {painter, {}}));
    unknown["InfoEx"]["Painter"].SetClassId("typePaintUnknown");
    EXPECT_THROW(Load(unknown, info), LumetraException);
    // The failed load must not have dropped the painter before the error was raised.
    EXPECT_EQ(info.InfoEx.Painter, painter);
}

// Masks that no tool drew, loaded from a file or handed over by a host, carry the settings that all tools share.
TEST(MaskInfo, ReadsBackTheCommonSettingsOfAMaskThatNoToolDrew)
{
    const Ptr<ISettingsPainter> painter = SettingsPainter::Create();
    painter->SetCurrentTool(Tool::OBJECT_ERASE);
    painter->SetDrawingToolName("file");

    MaskInfo loaded;
    Load(Save(MaskInfo({}, {painter, {}})), loaded);
    ASSERT_TRUE(loaded.InfoEx.Painter);
    // Loading creates a new object, so the mask does not share its settings with the one that was
    // saved.
    EXPECT_NE(loaded.InfoEx.Painter, painter);
    EXPECT_EQ(loaded.InfoEx.Painter->GetClassId(), SettingsPainter::CLASS_ID);
    EXPECT_EQ(loaded.InfoEx.Painter->GetCurrentToolID(), Tool::OBJECT_ERASE);
    EXPECT_EQ(loaded.InfoEx.Painter->GetDrawingToolName(), "file");
    // The common class can be read as part of a mask, but the factory for tools refuses its id, so
    // the two paths must stay separate.
    EXPECT_THROW(ISettingsPainter::CreatePainterSettings(SettingsPainter::CLASS_ID), LumetraException)
        << "it is still no tool";
}

TEST(HelperSettings, SavesAllButTheSelectionWhichCopiesShare)
{
    using enum HelperSettings::ApplySettings;
    HelperSettings saved;
    saved.SetUndoSet(true);
    saved.SetFrameIndex(3);
    saved.SetApplyMode(KeepAlpha);
    saved.AddApplyMode(ProcessMask);
    saved.SetMaxWidth(640);
    saved.SetMaxHeight(480);
    const Core::Property tree = Save(saved);
    EXPECT_THAT(KeysOf(tree), ElementsAre("keyEffectSettingsHelperUndoSet", "tagEffectSettingsHelperFrameIndex",
                                          "tagEffectSettingsHelperApplyMode", "tagEffectSettingsHelperMaxWidth",
                                          "tagEffectSettingsHelperMaxHeight"));
    // KeepAlpha and ProcessMask are flags held in one integer: adding the second keeps the first,
    // and together they make 18.
    EXPECT_EQ(tree["tagEffectSettingsHelperApplyMode"].GetInt(), 18);

    const Proc::FramePtr selection = MakeMask(2, 2);
    HelperSettings loaded;
    loaded.SetSelection(selection);
    Load(tree, loaded);
    // An empty node changes none of the values loaded just before.
    Load(Core::Property(), loaded);
    EXPECT_EQ(Save(loaded), tree);
    EXPECT_TRUE(loaded.HasApplyMode(ProcessMask));
    // Asking for several flags demands all of them, so ProcessMask alone is not enough.
    EXPECT_FALSE(loaded.HasApplyMode(ProcessMask | Skip));
    // The selection is not in the tree, outlasts both loads, and is shared by the copy as the same
    // frame.
    EXPECT_EQ(HelperSettings(loaded).GetSelection(), selection);
}

TEST(SettingsBrush, ComesBackEqual)
{
    SettingsBrush brush;
    brush.SetIndex(91);
    brush.SetSize(30);
    brush.SetSmooth(50);
    EXPECT_THAT(KeysOf(Save(brush)), ElementsAre("brushSmooth", "brushIndex", "brushSize"));

    SettingsBrush loaded;
    // A fresh brush must differ from the saved one, otherwise the equality after loading would say
    // nothing.
    EXPECT_NE(loaded, brush);
    Load(Save(brush), loaded);
    EXPECT_EQ(loaded, brush);
}

} // namespace
} // namespace Dravik::Lumetra
