#include "Helpers/StatisticsHelper.h"

#include <Lumetra/Effects.h>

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

} // namespace
} // namespace Dravik::Lumetra::Helpers::StatisticsHelper
