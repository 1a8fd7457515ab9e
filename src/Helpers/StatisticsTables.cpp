/*
 * Supplies the tables that turn class ids, numeric codes and saved property keys into words of the
 * statistics. Every function builds a new map and returns it by value, and StatisticsHelper.cpp
 * keeps these maps in its rules. Lookups need an exact match and let unknown text through, so a
 * tool, unit or style that lacks an entry here is reported under its raw id or number.
 */
#include "Helpers/StatisticsTables.h"

#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/StatisticsVocabulary.h>

namespace Dravik::Lumetra::Helpers::StatisticsHelper {

namespace {

using Words = StatisticsVocabulary;

// The keys are the style's number as decimal text, the form in which it arrives: "1" is reported
// as dashes.
NameTable LineStyleNames()
{
    return {
        {"0", Words::VAL_SHAPE_LINE_STYLE_SOLID},      {"1", Words::VAL_SHAPE_LINE_STYLE_DASH},
        {"2", Words::VAL_SHAPE_LINE_STYLE_DOT},        {"3", Words::VAL_SHAPE_LINE_STYLE_DASHDOT},
        {"4", Words::VAL_SHAPE_LINE_STYLE_DASHDOTDOT},
    };
}

// Turns the meaning round, since the property says that a shape is visible and the report says
// that it was deleted: yes becomes no.
NameTable VisibleToDeleted()
{
    return {{Words::VAL_YES, Words::VAL_NO}, {Words::VAL_NO, Words::VAL_YES}};
}

} // namespace

// Used for both the resize event and the resizer's saved settings, so the two must number their
// units alike.
NameTable UnitNames()
{
    return {
        {"0", Words::VAL_RESIZE_UNITS_PIXELS}, {"1", Words::VAL_RESIZE_UNITS_PERCENTS},
        {"2", Words::VAL_RESIZE_UNITS_CM},     {"3", Words::VAL_RESIZE_UNITS_INCHES},
        {"4", Words::VAL_RESIZE_UNITS_MM},     {"5", Words::VAL_RESIZE_UNITS_POINTS},
    };
}

// Serves the object removal event, which is why the clone painter is listed among the selection
// tools.
NameTable SelectionToolNames()
{
    return {
        {SettingsPainterSelBrush::CLASS_ID, Words::VAL_TOOL_NAME_BRUSH},
        {SettingsPainterSelEraser::CLASS_ID, Words::VAL_TOOL_NAME_ERASER},
        {SettingsPainterSelLasso::CLASS_ID, Words::VAL_TOOL_NAME_LASSO},
        {SettingsPainterSelPolygon::CLASS_ID, Words::VAL_TOOL_NAME_POLIGONAL_LASSO},
        {SettingsPainterSelWand::CLASS_ID, Words::VAL_TOOL_NAME_MAGIC_WAND},
        {SettingsPainterClone::CLASS_ID, Words::VAL_TOOL_NAME_STAMP},
    };
}

// Both steps of background removal use this one table, so it has to cover the tools of either.
NameTable BackgroundToolNames()
{
    return {
        {SettingsPainterSelBrushForegroundRemoveBackground::CLASS_ID, Words::VAL_BACKGROUND_RM_TOOL_NAME_BRUSH_OBJECT},
        {SettingsPainterSelBrushBackgroundRemoveBackground::CLASS_ID, Words::VAL_BACKGROUND_RM_TOOL_NAME_BRUSH_BG},
        {SettingsPainterSelEraserRemoveBackground::CLASS_ID, Words::VAL_TOOL_NAME_ERASER},
        {SettingsPainterSelSmoothRemoveBackgroundSelect::CLASS_ID, Words::VAL_BACKGROUND_RM_TOOL_NAME_ADD_MASK_BRUSH},
        {SettingsPainterSelSmoothRemoveBackgroundErase::CLASS_ID, Words::VAL_BACKGROUND_RM_TOOL_NAME_ERASE_MASK_BRUSH},
        {SettingsPainterSelBrushRefineRemoveBackground::CLASS_ID, Words::VAL_BACKGROUND_RM_TOOL_NAME_HAIR_TOOL},
    };
}

// Two painter classes share the word for brush, so the report does not tell them apart.
NameTable EffectBrushToolNames()
{
    return {
        {SettingsPainterEffectBrush::CLASS_ID, Words::VAL_TOOL_NAME_BRUSH},
        {SettingsPainterEffectBlenderWithBrush::CLASS_ID, Words::VAL_TOOL_NAME_BRUSH},
        {SettingsPainterEffectBlenderWithErase::CLASS_ID, Words::VAL_TOOL_NAME_ERASER},
    };
}

// The rectangle borrows its word from the selection types, not from the tool names as the others
// do.
NameTable EffectsPackageToolNames()
{
    return {
        {SettingsPainterOneInputEffectBrush::CLASS_ID, Words::VAL_TOOL_NAME_BRUSH},
        {SettingsPainterOneInputEffectEraser::CLASS_ID, Words::VAL_TOOL_NAME_ERASER},
        {SettingsPainterOneInputEffectLasso::CLASS_ID, Words::VAL_TOOL_NAME_LASSO},
        {SettingsPainterOneInputEffectPolygon::CLASS_ID, Words::VAL_TOOL_NAME_POLIGONAL_LASSO},
        {SettingsPainterOneInputEffectRectangle::CLASS_ID, Words::VAL_SELECTON_TOOL_TYPE_FRAME},
        {SettingsPainterOneInputEffectWand::CLASS_ID, Words::VAL_TOOL_NAME_MAGIC_WAND},
    };
}

// Only keys change here; the values pass as they come. PastePreprocess has already removed the
// shadow offsets and added an entry for the angle.
PropertyTable PastePropertyEvents()
{
    return {
        {"Shadow", {Words::KEY_PASTE_SHADOW}},
        {"ShadowColor", {Words::KEY_PASTE_SHADOW_COLOUR_CHANGE}},
        {"RoundingRadius", {Words::KEY_PASTE_ROUNDED_CORNERS}},
        {"ShadowIntensity", {Words::KEY_PASTE_SHADOW_BLUR_CHANGE}},
        {"OutlineThickness", {Words::KEY_PASTE_OUTLINE}},
        {"OutlineColor", {Words::KEY_PASTE_OUTLINE_COLOUR_CHANGE}},
    };
}

// Shared by arrows, lines, balloons, frames and highlighters. An entry has no effect where the
// shape's rule drops the key first, as for a balloon's colours. Style and visibility have their
// values translated too.
PropertyTable LinePropertyEvents()
{
    return {
        {"Color", {Words::KEY_SHAPE_COLOR_CHANGE}},
        {"OutlineColor", {Words::KEY_SHAPE_OUTLINE_COLOR_CHANGE}},
        {"Length", {Words::KEY_SHAPE_LENGTH_CHANGE}},
        {"OutlineThickness", {Words::KEY_SHAPE_OUTLINE_WIDTH_CHANGE}},
        {"Thickness", {Words::KEY_SHAPE_WIDTH_CHANGE}},
        {"Style", {Words::KEY_SHAPE_LINE_STYLE, LineStyleNames()}},
        {"Visible", {Words::KEY_SHAPE_DELETED, VisibleToDeleted()}},
    };
}

// "FontEffects" needs no value table, because TextPreprocess has already turned its bits into
// names. "OutlineSize" is reported under the same key as "OutlineThickness" of the line shapes.
PropertyTable TextPropertyEvents()
{
    return {
        {"Color", {Words::KEY_SHAPE_COLOR_CHANGE}},
        {"OutlineColor", {Words::KEY_SHAPE_OUTLINE_COLOR_CHANGE}},
        {"FontSize", {Words::KEY_SHAPE_TEXT_SIZE_CHANGE}},
        {"Font", {Words::KEY_SHAPE_TEXT_FONT}},
        {"FontEffects", {Words::KEY_SHAPE_TEXT_FONT_STYLE}},
        {"TextAlignment", {Words::KEY_SHAPE_TEXT_ALIGNMENT_CHANGE}},
        {"OutlineSize", {Words::KEY_SHAPE_OUTLINE_WIDTH_CHANGE}},
        {"BorderSize", {Words::KEY_SHAPE_TEXT_BORDER_SIZE_CHANGE}},
        {"Visible", {Words::KEY_SHAPE_DELETED, VisibleToDeleted()}},
    };
}

} // namespace Dravik::Lumetra::Helpers::StatisticsHelper
