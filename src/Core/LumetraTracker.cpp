/*
 * Turns effects, history and shapes into the names and key-value parameters of statistics and
 * error events. Values are first gathered in a local map, mostly passed through StatisticsHelper,
 * and then merged, where the map that is merged into wins on a duplicate key. What reads the
 * history does so under its lock. Failures while gathering are mostly logged and replaced by a
 * smaller result, so that reporting does not break the operation it reports on.
 */
#include "Core/LumetraImpl.h"

#include "Helpers/StatisticsHelper.h"

#include <boost/exception/diagnostic_information.hpp>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

using Parameters = ILumetraTracker::Parameters;
using Words = StatisticsVocabulary;
namespace StatisticsHelper = Helpers::StatisticsHelper;

constexpr std::pair<ShapeType, const char*> kAddedShapeKeys[] = {
    {ShapeType::Arrow, Words::KEY_SAVING_IMAGE_ADDED_ARROWS},
    {ShapeType::Line, Words::KEY_SAVING_IMAGE_ADDED_LINES},
    {ShapeType::Rectangle, Words::KEY_SAVING_IMAGE_ADDED_FRAMES},
    {ShapeType::Marker, Words::KEY_SAVING_IMAGE_ADDED_HIGHLIGHTERS},
    {ShapeType::Text, Words::KEY_SAVING_IMAGE_ADDED_TEXTS},
};

/// By the statistics name of a step.
constexpr std::pair<const char*, const char*> kStepKeys[] = {
    {Proc::SettingsEffectCrop::CLASS_ID, Words::KEY_SAVING_IMAGE_CROPPED},
    {Words::NAME_COPYPASTE_APPLIED, Words::KEY_SAVING_IMAGE_ACT_AFTER_SELECT},
};

// Kinds may share a name: Rectangle and Ellipse are both reported as a frame, Arrow and
// ShapedArrow both as an arrow. A kind without a row gets an empty name in GetPresetParameters.
constexpr std::pair<ShapeType, const char*> kShapeNames[] = {
    {ShapeType::Text, Words::NAME_SHAPE_TEXT},         {ShapeType::Line, Words::NAME_SHAPE_LINE},
    {ShapeType::Arrow, Words::NAME_SHAPE_ARROW},       {ShapeType::Rectangle, Words::NAME_SHAPE_FRAME},
    {ShapeType::Ellipse, Words::NAME_SHAPE_FRAME},     {ShapeType::Marker, Words::NAME_SHAPE_HIGHLIGHTER},
    {ShapeType::ShapedArrow, Words::NAME_SHAPE_ARROW}, {ShapeType::Pixmap, Words::NAME_PASTE_APPLIED},
    {ShapeType::Balloon, Words::NAME_SHAPE_BALLOON},   {ShapeType::Group, Words::NAME_SHAPE_GROUPED},
    {ShapeType::Border, Words::NAME_SHAPE_BORDER},
};

// Kept out of the flattened parameters by the list below, because GetPresetParameters reads it
// separately and reports it under another key.
constexpr char kPresetKey[] = "PresetID";

/// Saved with a shape, but of no interest to the statistics, or none of their business.
constexpr const char* kUnreportedShapeKeys[] = {
    "ToolName",      "PreserveToolId",   kPresetKey,    "Index",
    "Saved",         "ZValue",           "ChangeType",  "InfoTypeBaseToolName",
    "Projection",    "ProjectionFactor", "Scale",       "Shear",
    "ArrowTypeHead", "ArrowTypeTail",    "BorderColor", "BackgroundColor",
    "Text",          "BorderShape",
};

const char* YesNo(bool value)
{
    return value ? Words::VAL_YES : Words::VAL_NO;
}

std::string WithoutDollars(std::string name)
{
    std::erase(name, '$');
    return name;
}

/// The first value met for a key wins. A group's members are shapes too, so the filter applies at every depth.
void Flatten(const Core::Property& node, Parameters& parameters)
{
    for (const Core::Property& child : node) {
        // Tested before the type, so a listed name on a node or list drops everything beneath it
        // too.
        if (std::ranges::find(kUnreportedShapeKeys, child.Name()) != std::end(kUnreportedShapeKeys))
            continue;
        // The name of the enclosing node does not become part of the key, so equal names at
        // different depths compete for one entry.
        if (child.Type() == Core::PropertyType::Node || child.Type() == Core::PropertyType::List)
            Flatten(child, parameters);
        else if (child.Type() == Core::PropertyType::Bool)
            parameters.emplace(child.Name(), YesNo(child.GetBool()));
        else
            parameters.emplace(child.Name(), Core::PropertyValueToString(child));
    }
}

/// Adds the names and parameters of the effects, and the request's own parameters.
void MakeEffectsParams(const EffectsSettings& effects, Parameters& parameters)
{
    const StatisticSettings& statistics = effects.StatisticsSettings();
    std::string names;
    for (const Ptr<IEffectSettings>& effect : effects.Effects()) {
        // A skipped effect adds neither its name nor its parameters.
        if (!effect || std::ranges::count(statistics.GetFilteredEffects(), effect->GetClassId()) != 0)
            continue;
        if (!names.empty())
            names += ',';
        names += WithoutDollars(effect->GetClassId());
        StatisticsHelper::MakeSettingsParams(statistics.GetName(), *effect, parameters);
    }
    if (!names.empty())
        parameters.emplace("EFFECTS", names);

    // Gathered apart and used as the target of the merge, so the request's own value replaces one
    // that an effect, or the caller, had put under the same key.
    Parameters own;
    StatisticsHelper::MakeEventParams(statistics.GetName(), statistics.GetSettings(), own);
    own.merge(parameters);
    parameters = std::move(own);
}

} // namespace

// Returns the event whether or not it is published here, so the caller can still use it when
// NeedSendByCore is false. An empty event means that there is nothing to report, or that making or
// publishing it threw a standard exception.
ILumetraDrawer::ApplyStatistics LumetraImpl::SendApplyStatistics(const EffectsSettings& effects, bool applied)
{
    const StatisticSettings& statistics = effects.StatisticsSettings();
    ApplyStatistics event{WithoutDollars(statistics.GetName()) +
                          (applied ? Words::SUFFIX_APPLIED : Words::SUFFIX_CANCELED)};
    // The name is tested without its suffix, since event.Name has one added already.
    if (statistics.GetName().empty() || StatisticsHelper::IsSpecialAppliedEvent(event.Name))
        return {};
    try {
        MakeEffectsParams(effects, event.Parameters);
        if (statistics.NeedSendByCore())
            m_events->PublishStatistics(event.Name, event.Parameters, statistics.IsTrackOnce());
        return event;
    } catch (const std::exception& error) {
        LOG(WARNING) << error.what() << boost::diagnostic_information(error);
        return {};
    }
}

// Call it from the handler of the failed run: std::current_exception gives null outside one. If
// the effects' parameters cannot be made, the error is still published with those gathered so far.
void LumetraImpl::ReportApplyError(const EffectsSettings& effects)
{
    Parameters parameters = GetErrorParameters();
    RunLogged([&] { MakeEffectsParams(effects, parameters); });
    const std::string name = WithoutDollars(effects.StatisticsSettings().GetName());
    m_events->PublishError(
        {std::current_exception(), name.empty() ? GetToolName(GetCurrentToolID()) : name, parameters});
}

void LumetraImpl::TrackFileSaved(Parameters& parameters) const
{
    // Held to the end, so that the shape counts and the steps describe the same state of the
    // history.
    const Lock lock = LockHistory();
    Parameters facts{{Words::KEY_SAVING_IMAGE_ADDED_EDITED, YesNo(IsModified())}};
    for (const auto& [kind, key] : kAddedShapeKeys)
        facts.emplace(key, YesNo(GetVisibleShapeCount(kind) != 0));

    std::set<std::string> stepNames;
    // The current step is included and later ones are not: with a current index of 2, steps 0, 1
    // and 2 are read, so an undone crop does not count.
    for (std::uint32_t step = 0; step <= GetCurrentIndex(); ++step)
        stepNames.insert(GetSettings(step).SettingsEffects().StatisticsSettings().GetName());
    for (const auto& [name, key] : kStepKeys)
        facts.emplace(key, YesNo(stepNames.contains(name)));

    Parameters event;
    StatisticsHelper::MakeEventParams(Words::NAME_SAVING_IMAGE, facts, event);
    // Here the caller's map is the target, so values it already holds are kept.
    parameters.merge(event);
}

// Used while another error is being reported, so a standard exception in here becomes a KEY_ERROR
// entry instead of spreading.
Parameters LumetraImpl::GetErrorParameters() const
{
    // Declared outside the try block so that the warning is logged after the history's lock is
    // released.
    std::string reason;
    try {
        const Lock lock = LockHistory();
        const Conf::FrameInfo info = GetVideoInfo(kNoIndex);
        return {{Words::KEY_FILE_NAME, GetSettingsSave().GetFileName()},
                {Words::KEY_WIDTH, std::to_string(info.Width)},
                {Words::KEY_HEIGHT, std::to_string(info.Height)}};
    } catch (const std::exception& error) {
        reason = GetDescription(error);
    }
    if (reason.empty())
        reason = "unknown error";
    LOG(WARNING) << "Cannot get error parameters: " << reason;
    return {{Words::KEY_ERROR, reason}};
}

// Passes true where SendApplyStatistics passes IsTrackOnce, so these events are always marked to
// be tracked once.
void LumetraImpl::SendStatistics(const std::string& name, const Parameters& parameters)
{
    m_events->PublishStatistics(name, parameters, true);
}

std::string LumetraImpl::GetPresetParameters(const ShapeInfo& shape, Parameters& parameters) const
{
    const Lock lock = LockHistory();
    Core::Property tree;
    const Tavrin::WriterPtr writer = Tavrin::SerializerProperty::Create(tree);
    // Must be set before Serialize, or values that equal their defaults would be missing from the
    // parameters.
    writer->WriteDefaults() = true;
    // The parameters come from the shape stored in the history under this index; the passed shape
    // supplies only the index and the type.
    GetShapeInfo(static_cast<std::uint32_t>(shape->Index), kNoIndex).Serialize(writer);

    Parameters saved;
    // Added before Flatten, whose emplace does not overwrite it. Without a preset the key is left
    // out.
    if (const std::string preset = writer->Get(kPresetKey, ""); !preset.empty())
        saved.emplace(Words::KEY_SHAPE_PRESET_ID, preset);
    Flatten(tree, saved);

    const auto* row = std::ranges::find(kShapeNames, shape->GetShapeType(), &std::pair<ShapeType, const char*>::first);
    std::string name = row == std::end(kShapeNames) ? "" : row->second;
    StatisticsHelper::MakeEventParams(name, saved, parameters);
    return name;
}

} // namespace Dravik::Lumetra
