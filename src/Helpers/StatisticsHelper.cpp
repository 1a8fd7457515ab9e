/*
 * Turns settings objects and raw event parameters into the keys and words of the statistics,
 * guided by one table of rules. Both Make functions first turn away refused events, then gather
 * the entries, look up a rule by class id or event name, and let ApplyRule reshape them. Settings
 * go through ApplyRule even without a rule, which strips their internal keys; an event without a
 * rule passes unchanged. The table is built on first use and only read afterwards, so threads can
 * share it.
 */
#include "Helpers/StatisticsHelper.h"

#include "Helpers/StatisticsTables.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Conf/Preset.h>
#include <Dravik/Proc/Settings/Neural.h>
#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Effects/Resize.h>
#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/StatisticsVocabulary.h>

#include <boost/format.hpp>

#include <initializer_list>
#include <vector>

namespace Dravik::Lumetra::Helpers::StatisticsHelper {

namespace {

using Words = StatisticsVocabulary;
using Keys = std::initializer_list<const char*>;

/// How the parameters of one event or one settings class are reshaped. The members apply in this order.
struct StatisticsRule
{
    // Sees the keys as they were saved, before any is renamed; null skips this stage.
    void (*Preprocess)(Parameters&) = nullptr;
    std::vector<std::string> ExcludedKeys{};
    // Applied last, so its keys must be those that Preprocess leaves, not the reported ones.
    PropertyTable KeyRules{};
};

const char* YesOrNo(bool yes)
{
    return yes ? Words::VAL_YES : Words::VAL_NO;
}

// A missing key holds no value, so the answer is false for it.
bool Holds(const Parameters& parameters, const char* key, const char* value)
{
    const auto found = parameters.find(key);
    return found != parameters.end() && found->second == value;
}

void EraseKeys(Keys keys, Parameters& parameters)
{
    for (const char* key : keys)
        parameters.erase(key);
}

/// Replaces those of the keys that are present by one that tells whether any of them was "YES".
void CollapseKeys(const char* newKey, Keys keys, Parameters& parameters)
{
    bool present = false;
    bool yes = false;
    for (const char* key : keys) {
        // The value has to be read before the next line erases it. "NO" for PositionX and "YES"
        // for RotationAngle end as a single "YES".
        yes |= Holds(parameters, key, Words::VAL_YES);
        present |= parameters.erase(key) != 0;
    }
    // With none of the keys present nothing is added, so "NO" means that a flag was there and not
    // set. An entry that already has the new key is kept.
    if (present)
        parameters.emplace(newKey, YesOrNo(yes));
}

// Expects flags rather than coordinates: anything but an exact "YES" counts as no change.
void CollapseLocation(Parameters& parameters)
{
    CollapseKeys(Words::KEY_SHAPE_LOCATION_CHANGE, {"PositionX", "PositionY", "RotationAngle", "PositionDefault"},
                 parameters);
}

// The lowest bit is bold, the next italic, the third underline; higher bits are ignored. 5 gives
// "BOLD&UNDERLINE".
std::string FontEffectsToText(int bits)
{
    if (bits == 0)
        return "NONE";
    std::string text;
    for (const char* name : {"BOLD", "ITALIC", "UNDERLINE"}) {
        if (bits & 1)
            text.append(text.empty() ? "" : "&").append(name);
        bits >>= 1;
    }
    return text;
}

/// "#RRGGBBAA" for a packed colour in decimal; any other text as it is.
std::string ColorToText(const std::string& text)
{
    try {
        // 4294967295 is the largest number taken for a colour and gives "#FFFFFFFF"; 4294967296
        // stays as text.
        if (const unsigned long long packed = std::stoull(text); packed <= UINT32_MAX) {
            const auto color = Proc::Color::FromRGBA(static_cast<std::uint32_t>(packed));
            // The classic locale keeps the user's regional number formatting out of the digits.
            boost::format hex("#%02X%02X%02X%02X", std::locale::classic());
            // The unary plus widens each channel to int; boost::format would print a byte as a
            // character.
            return (hex % +color.Red % +color.Green % +color.Blue % +color.Alpha).str();
        }
    } catch (const std::logic_error&) { // No number, or far too large a one.
    }
    return text;
}

// Serves plain lines too. The presence of "ArrowShape" decides the style, whatever its value, and
// the key itself is not reported.
void ArrowPreprocess(Parameters& parameters)
{
    CollapseLocation(parameters);
    const bool tapered = parameters.erase("ArrowShape") != 0;
    parameters.emplace(Words::KEY_SHAPE_PRESET_ID_STYLE,
                       tapered ? Words::VAL_SHAPE_PRESET_ID_STYLE_TAPERED : Words::VAL_SHAPE_PRESET_ID_STYLE_BASIC);
}

void BalloonPreprocess(Parameters& parameters)
{
    CollapseLocation(parameters);
    // The two colours must go here, since the table for lines would otherwise rename and report
    // them.
    EraseKeys({"Color", "OutlineColor", "Width", "Height"}, parameters);
}

void FramePreprocess(Parameters& parameters)
{
    CollapseLocation(parameters);
    // A change of either side or of both is reported as one resize.
    CollapseKeys(Words::KEY_SHAPE_RESIZE, {"Width", "Height"}, parameters);
}

void TextPreprocess(Parameters& parameters)
{
    CollapseLocation(parameters);
    if (const auto effects = parameters.find("FontEffects"); effects != parameters.end())
        effects->second = FontEffectsToText(std::stoi(effects->second));
}

void PastePreprocess(Parameters& parameters)
{
    CollapseLocation(parameters);
    // Both offsets must be present and "NO" for the angle to count as unchanged; one that is
    // missing makes it a change.
    const bool sameAngle =
        Holds(parameters, "ShadowOffsetX", Words::VAL_NO) && Holds(parameters, "ShadowOffsetY", Words::VAL_NO);
    parameters.emplace(Words::KEY_PASTE_SHADOW_ANGLE_CHANGE, YesOrNo(!sameAngle));
    // Comes after the test above, which still needs the two offsets.
    EraseKeys({"Visible", "Color", "Scale", "Style", "Thickness", "RoundingEnabled", "ShadowOffsetX", "ShadowOffsetY"},
              parameters);
}

// Here the colour entries hold packed colours, not flags that tell of a change, so they are made
// readable.
void BorderPreprocess(Parameters& parameters)
{
    for (const char* key : {"Color", "OutlineColor"}) {
        if (const auto color = parameters.find(key); color != parameters.end())
            color->second = ColorToText(color->second);
    }
}

// Leaves the event without parameters; it is still reported, as the caller returns true.
void ClearAll(Parameters& parameters)
{
    parameters.clear();
}

PropertyTable ValuesOf(const char* key, NameTable values)
{
    // The empty event name keeps the key, so only its value is translated.
    return {{key, {"", std::move(values)}}};
}

/// By event name or class id; null when there is none.
const StatisticsRule* FindRule(const std::string& name)
{
    const auto toolRule = [](NameTable names) {
        return StatisticsRule{.KeyRules = ValuesOf(Words::KEY_TOOL_NAME, std::move(names))};
    };
    // Event names and class ids share this one map. Its initialisation is thread-safe, being that
    // of a local static.
    static const std::map<std::string, StatisticsRule> rules = {
        {Words::NAME_RESIZE, {.KeyRules = ValuesOf(Words::KEY_RESIZE_UNITS, UnitNames())}},
        {Proc::SettingsResizer::CLASS_ID,
         {.ExcludedKeys = {Conf::IPreset::KEY_TYPE_ID, Conf::IFormatCodecVideo::TAG_ASPECTX,
                           Conf::IFormatCodecVideo::TAG_ASPECTY, ResizeSettings::FRAME_SIZE_MODE,
                           ResizeSettings::METHOD, ResizeSettings::MODE, ResizeSettings::SCALE_FACTOR},
          .KeyRules = ValuesOf(ResizeSettings::UOM, UnitNames())}},
        {Words::NAME_SELECTION_TOOL_SELECTED, toolRule(EffectsPackageToolNames())},
        {Words::NAME_OBJECT_RM_TOOL_APPLIED, toolRule(SelectionToolNames())},
        {Words::NAME_BACKGROUND_RM_STEP1_TOOL_SELECTED, toolRule(BackgroundToolNames())},
        {Words::NAME_BACKGROUND_RM_STEP2_TOOL_SELECTED, toolRule(BackgroundToolNames())},
        {Words::NAME_RETOUCH_TOOL_SELECTED, toolRule(EffectBrushToolNames())},
        {Words::NAME_PASTE_APPLIED, {PastePreprocess, {}, PastePropertyEvents()}},
        {Words::NAME_SHAPE_ARROW, {ArrowPreprocess, {}, LinePropertyEvents()}},
        {Words::NAME_SHAPE_BALLOON, {BalloonPreprocess, {}, LinePropertyEvents()}},
        {Words::NAME_SHAPE_LINE, {ArrowPreprocess, {}, LinePropertyEvents()}},
        {Words::NAME_SHAPE_FRAME, {FramePreprocess, {}, LinePropertyEvents()}},
        {Words::NAME_SHAPE_HIGHLIGHTER, {FramePreprocess, {"OutlineColor"}, LinePropertyEvents()}},
        {Words::NAME_SHAPE_TEXT, {TextPreprocess, {}, TextPropertyEvents()}},
        {Words::NAME_SHAPE_BORDER, {BorderPreprocess}},
        {Proc::SettingsEffectDeepAligner::CLASS_ID, {ClearAll}},
    };
    // The pointer stays valid, because the map is not changed once built.
    const auto found = rules.find(name);
    return found == rules.end() ? nullptr : &found->second;
}

// Under the rules for lines, "Visible" with "YES" becomes KEY_SHAPE_DELETED with VAL_NO, while a
// key without a rule comes back as it is.
Parameters::value_type Translate(const PropertyTable& keyRules, const std::string& key, const std::string& value)
{
    const auto found = keyRules.find(key);
    if (found == keyRules.end())
        return {key, value};
    const StatisticsPropertyEvent& rule = found->second;
    const auto word = rule.Values.find(value);
    return {rule.Event.empty() ? key : rule.Event, word == rule.Values.end() ? value : word->second};
}

void ApplyRule(const StatisticsRule& rule, Parameters& parameters)
{
    if (rule.Preprocess)
        rule.Preprocess(parameters);
    EraseKeys({IEffectSettings::IMPL_NAME, IEffectSettings::HELPER_SETTINGS}, parameters);
    // Excluded keys are compared under their saved names, so this has to happen before the
    // translation.
    for (const std::string& key : rule.ExcludedKeys)
        parameters.erase(key);

    // A second map is needed because keys in a std::map cannot be changed in place. It also keeps
    // a new name from being translated again. If two keys end up with the same name, the first in
    // the old map's order wins.
    Parameters translated;
    for (const auto& [key, value] : parameters)
        translated.insert(Translate(rule.KeyRules, key, value));
    parameters = std::move(translated);
}

bool IsApplied(const std::string& eventName, const char* action)
{
    // The std::string is needed for the sum, as two character pointers cannot be added.
    return eventName == std::string(action) + Words::SUFFIX_APPLIED;
}

bool IsRefused(const std::string& eventName)
{
    return IsApplied(eventName, Proc::SettingsEffectRemoveBackground::CLASS_ID) ||
           IsApplied(eventName, Words::NAME_EFFECT_CLICK);
}

} // namespace

bool IsPainterTracked(const std::string& classId)
{
    return classId != SettingsPainterEffectsPackageOneInput::CLASS_ID;
}

bool IsSpecialAppliedEvent(const std::string& eventName)
{
    return IsApplied(eventName, Words::NAME_BACKGROUND_RM);
}

bool MakeSettingsParams(const std::string& eventName, const Tavrin::ISerializableBase& settings, Parameters& parameters)
{
    // Tested before anything is written, which keeps `parameters` untouched for a refused event.
    if (IsRefused(eventName))
        return false;

    Core::Property saved;
    settings.Serialize(Tavrin::SerializerProperty::Create(saved));
    for (const Core::Property& child : saved) {
        const bool isBool = child.Type() == Core::PropertyType::Bool;
        // Flags become the vocabulary's yes and no, which the rules compare with; other values use
        // their plain text form. A child whose text is empty is left out.
        std::string text = isBool ? YesOrNo(child.GetBool()) : Core::PropertyValueToString(child);
        if (!text.empty())
            parameters.emplace(child.Name(), std::move(text));
    }

    // The rule comes from the settings' class, not from the event. It also reshapes the entries
    // that the caller had put in beforehand.
    const StatisticsRule* rule = FindRule(settings.GetClassId());
    ApplyRule(rule ? *rule : StatisticsRule{}, parameters);
    return true;
}

bool MakeEventParams(const std::string& eventName, const Parameters& given, Parameters& parameters)
{
    if (IsRefused(eventName))
        return false;
    parameters = given;
    if (const StatisticsRule* rule = FindRule(eventName))
        ApplyRule(*rule, parameters);
    return true;
}

} // namespace Dravik::Lumetra::Helpers::StatisticsHelper
