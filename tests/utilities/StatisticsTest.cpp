#include "Helpers/StatisticsHelper.h"
#include "Helpers/StatisticsTables.h"

#include <Lumetra/Effects.h>
#include <Lumetra/ILumetraDrawer.h>
#include <Lumetra/IStatisticsEventHandler.h>

#include <gmock/gmock.h>

namespace Dravik::Lumetra::Helpers::StatisticsHelper {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::Key;
using testing::Not;
using testing::Pair;

TEST(Statistics, EventsAreReshapedByTheirRules)
{
    const std::tuple<const char*, Parameters, Parameters> cases[] = {
        {"RESIZE", {{"UNITS", "3"}, {"WIDTH", "3"}, {"implName", "X"}}, {{"UNITS", "inches"}, {"WIDTH", "3"}}},
        {"RESIZE", {{"UNITS", "9"}}, {{"UNITS", "9"}}},
        {"SELECTION_TOOL_SELECTED", {{"TOOL_NAME", "typePaintEffectsPackageStub"}}, {{"TOOL_NAME", "FRAME"}}},
        {"OBJECT_RM_TOOL_APPLIED", {{"TOOL_NAME", "typePaintSelPolygon"}}, {{"TOOL_NAME", "POLIGONAL_LASSO"}}},
        {"ARROW",
         {{"PositionX", "YES"}, {"RotationAngle", "NO"}, {"Color", "YES"}, {"ArrowShape", "1"}},
         {{"COLOR_CHANGE", "YES"}, {"LOCATION_CHANGE", "YES"}, {"PRESET_ID_STYLE", "TAPERED"}}},
        {"LINE",
         {{"Style", "3"}, {"Visible", "NO"}},
         {{"LINE_STYLE", "DASH-DOT"}, {"DELETED", "YES"}, {"PRESET_ID_STYLE", "BASIC"}}},
        {"TEXT_BALLOON", {{"Color", "YES"}, {"PositionY", "NO"}}, {{"LOCATION_CHANGE", "NO"}}},
        {"HIGHLIGHTER", {{"OutlineColor", "YES"}, {"Height", "YES"}}, {{"RESIZE", "YES"}}},
        {"FRAME", {{"COLOR_CHANGE", "first"}, {"Color", "second"}}, {{"COLOR_CHANGE", "first"}}},
        {"TEXT", {{"FontEffects", "0"}}, {{"FONT_STYLE", "NONE"}}},
        {"TEXT", {{"FontEffects", "6"}}, {{"FONT_STYLE", "ITALIC&UNDERLINE"}}},
        {"PASTE_APPLIED", {{"ShadowOffsetX", "NO"}, {"Scale", "NO"}}, {{"SHADOW_ANGLE_CHANGE", "YES"}}},
        {"PASTE_APPLIED", {{"ShadowOffsetX", "NO"}, {"ShadowOffsetY", "NO"}}, {{"SHADOW_ANGLE_CHANGE", "NO"}}},
        {"BORDER",
         {{"Color", "red"}, {"OutlineColor", "4278190602"}},
         {{"Color", "red"}, {"OutlineColor", "#0A0200FF"}}},
        {"BORDER", {{"Color", "4294967296"}}, {{"Color", "4294967296"}}},
        {"WITHOUT_RULE", {{"implName", "X"}}, {{"implName", "X"}}},
    };
    for (const auto& [name, given, expected] : cases) {
        Parameters parameters{{"replaced", ""}};
        EXPECT_TRUE(MakeEventParams(name, given, parameters));
        EXPECT_EQ(parameters, expected) << name;
    }
}

TEST(Statistics, SomeThingsAreNeverReported)
{
    Parameters parameters{{"kept", ""}};
    EXPECT_FALSE(MakeEventParams("EFFECT_CLICK_APPLIED", {}, parameters));
    EXPECT_FALSE(MakeSettingsParams("SettingsEffectRemoveBackground_APPLIED", *FlipSettings::CreateBase(), parameters));
    EXPECT_EQ(parameters, (Parameters{{"kept", ""}}));

    EXPECT_FALSE(IsPainterTracked("typePaintEffectsPackage"));
    EXPECT_TRUE(IsPainterTracked("typePaintEffectsPackageBrush"));
}

TEST(Statistics, SettingsAreFlattenedAndReshapedByTheRuleOfTheirClass)
{
    Parameters parameters{{"HorizontalFlip", "kept"}};
    EXPECT_TRUE(MakeSettingsParams("FLIP", *FlipSettings::CreateBase(), parameters));
    EXPECT_EQ(parameters, (Parameters{{"HorizontalFlip", "kept"}, {"VerticalFlip", "NO"}}));

    const auto resize = ResizeSettings::Create({{800, 600}, Proc::SettingsResizer::ResizeMode::Exact});
    resize->SetUOM(ResizeSettings::SizeUOM::Centimeters);
    MakeSettingsParams("RESIZE", *resize, parameters);
    EXPECT_THAT(parameters,
                AllOf(Contains(Pair("UOM", "cm")), Contains(Pair("Width", "800")), Not(Contains(Key("resizeMode")))));

    MakeSettingsParams("ALIGN", *IEffectSettings::CreateEffectSettings(Proc::SettingsEffectDeepAligner::CLASS_ID),
                       parameters);
    EXPECT_TRUE(parameters.empty());
}

// Collected statistics are grouped by these texts, so each is compared with what reports have always carried.
TEST(StatisticsTables, TranslateToolsAndValuesIntoTheReportedWords)
{
    const std::pair<NameTable, NameTable> cases[] = {
        {SelectionToolNames(),
         {{"typePaintSelBrush", "BRUSH"},
          {"typePaintSelEraser", "ERASER"},
          {"typePaintSelLasso", "LASSO"},
          {"typePaintSelPolygon", "POLIGONAL_LASSO"},
          {"typePaintSelWand", "MAGIC_WAND"},
          {"typePaintPaintClone", "STAMP"}}},
        {BackgroundToolNames(),
         {{"typePaintSelBrushForeground", "BRUSH_OBJECT"},
          {"typePaintSelBrushBackground", "BRUSH_BG"},
          {"typePaintSelEraserBackground", "ERASER"},
          {"typePaintSelSmoothRemoveBackgroundSelect", "ADD_MASK_BRUSH"},
          {"typePaintSelSmoothRemoveBackgroundErase", "ERASE_MASK_BRUSH"},
          {"typePaintSelBrushRefine", "HAIR_TOOL"}}},
        {EffectBrushToolNames(),
         {{"typePaintEffectBrush", "BRUSH"},
          {"typePaintEffectBlenderWithBrush", "BRUSH"},
          {"typePaintEffectBlenderWithErase", "ERASER"}}},
        {EffectsPackageToolNames(),
         {{"typePaintEffectsPackageBrush", "BRUSH"},
          {"typePaintEffectsPackageEraser", "ERASER"},
          {"typePaintEffectsPackageLasso", "LASSO"},
          {"typePaintEffectsPackagePolygon", "POLIGONAL_LASSO"},
          {"typePaintEffectsPackageStub", "FRAME"},
          {"typePaintEffectsPackageWand", "MAGIC_WAND"}}},
        {UnitNames(), {{"0", "pixels"}, {"1", "percent"}, {"2", "cm"}, {"3", "inches"}, {"4", "mm"}, {"5", "points"}}},
        {LinePropertyEvents().at("Style").Values,
         {{"0", "SOLID"}, {"1", "DASH"}, {"2", "DOT"}, {"3", "DASH-DOT"}, {"4", "DASH-DOT-DOT"}}},
        {TextPropertyEvents().at("Visible").Values, {{"YES", "NO"}, {"NO", "YES"}}},
    };
    for (const auto& [table, expected] : cases)
        EXPECT_EQ(table, expected);
}

TEST(StatisticsTables, NameTheEventOfEachShapeProperty)
{
    const auto eventsOf = [](const PropertyTable& table) {
        NameTable events;
        for (const auto& [key, property] : table)
            events.emplace(key, property.Event);
        return events;
    };
    EXPECT_EQ(eventsOf(PastePropertyEvents()), (NameTable{{"Shadow", "SHADOW"},
                                                          {"ShadowColor", "SHADOW_COLOUR_CHANGE"},
                                                          {"RoundingRadius", "ROUNDED_CORNERS"},
                                                          {"ShadowIntensity", "SHADOW_BLUR_CHANGE"},
                                                          {"OutlineThickness", "OUTLINE"},
                                                          {"OutlineColor", "OUTLINE_COLOUR_CHANGE"}}));
    EXPECT_EQ(eventsOf(LinePropertyEvents()), (NameTable{{"Color", "COLOR_CHANGE"},
                                                         {"OutlineColor", "OUTLINE_COLOR_CHANGE"},
                                                         {"Length", "LENGTH_CHANGE"},
                                                         {"OutlineThickness", "OUTLINE_WIDTH_CHANGE"},
                                                         {"Thickness", "WIDTH_CHANGE"},
                                                         {"Style", "LINE_STYLE"},
                                                         {"Visible", "DELETED"}}));
    EXPECT_EQ(eventsOf(TextPropertyEvents()), (NameTable{{"Color", "COLOR_CHANGE"},
                                                         {"OutlineColor", "OUTLINE_COLOR_CHANGE"},
                                                         {"FontSize", "SIZE_CHANGE"},
                                                         {"Font", "FONT"},
                                                         {"FontEffects", "FONT_STYLE"},
                                                         {"TextAlignment", "ALIGNMENT_CHANGE"},
                                                         {"OutlineSize", "OUTLINE_WIDTH_CHANGE"},
                                                         {"BorderSize", "BORDER_SIZE_CHANGE"},
                                                         {"Visible", "DELETED"}}));
    EXPECT_EQ(LinePropertyEvents().at("Visible").Values, TextPropertyEvents().at("Visible").Values);
    EXPECT_TRUE(PastePropertyEvents().at("Shadow").Values.empty());
}

TEST(StatisticsVocabulary, KeepsTheTextsThatHostsAndReportsRelyOn)
{
    using Words = IStatisticsEventHandler;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {Words::NAME_SAVING_IMAGE, "FILE_SAVED"},
        {Words::NAME_FILE_OPEN_ERROR, "OPEN"},
        {Words::NAME_SELECTON_TOOL_APPLIED, "SELECTON_TOOL_APPLIED"},
        {Words::KEY_LAUNCH_MODE, "LAUNCH_TYPE"},
        {Words::KEY_SAVING_IMAGE_ADDED_PIXMAPS, "PIXMAP_TEXTS"},
        {Words::VAL_SELECT_FOUND_PHOTO_TYPE_BROWSE, "MANUAL"},
        {Words::VAL_LAUNCH_MODE_TREE_ITEM_DOUBLE_CLICK, "VAL_LAUNCH_MODE_TREE_ITEM_DOUBLE_CLICK"},
        {Words::VAL_HINT_NAME_BACKGROUND_RM_STEP2, Words::NAME_BACKGROUND_RM_STEP2},
        {Words::VAL_HINT_NAME_FAST_ENHANCE, Words::NAME_FAST_ENHANCE},
        {Words::KEY_SHAPE_RESIZE, Words::NAME_RESIZE},
        {Words::NAME_RESIZE, SerializeNames::ToolsName::RESIZE},
        {Words::VAL_SELECTON_TOOL_TYPE_FRAME, Words::NAME_SHAPE_FRAME},
        {Words::SUFFIX_APPLIED, "_APPLIED"},
        {Words::SUFFIX_CANCELED, "_CANCELED"},
        {SerializeNames::ToolsName::AUTO_RESTORER, "AUTO_RESTORER"},
        {ILumetraDrawer::VAL_EFFECT_SETTINGS_PACKAGE_NAME_NONE, ""},
        {ILumetraDrawer::VAL_EFFECT_SETTINGS_PACKAGE_NAME_COPYPASTE, "valEffectSettingsPackageNameCopyPaste"},
        {ILumetraDrawer::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET, "valEffectSettingsPackageNameReset"},
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(word, text);
}

} // namespace
} // namespace Dravik::Lumetra::Helpers::StatisticsHelper
