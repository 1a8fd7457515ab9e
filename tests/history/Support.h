/*
 * Builds the inputs for tests of the undo history and records what the history reports back. Free
 * functions make pictures, masks, settings and shapes of matching size, and turn an expected error
 * into a string that a test can compare. HistoryFixture creates a history over a temporary folder,
 * gives it one saved step and only then attaches its EventLog. A test then drives the history
 * through the helpers, reads events with Take, and can load a saved tree into a second history to
 * compare the two.
 */
#pragma once

#include "support/Files.h"
#include "support/Frames.h"
#include "support/Serialization.h"

#include <Lumetra/Effects/Blur.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraUndo.h>
#include <Lumetra/Shapes.h>

#include <gmock/gmock.h>

#include <memory>
#include <optional>

namespace Dravik::Lumetra {

using namespace Dravik::Test;
using Proc::CropInfo;
using Proc::FramePtr;
using testing::ElementsAre;
using testing::IsEmpty;
using Tool = IToolsId::Value;

// Shared by Picture and Mask, so that a mask has the dimensions of the picture it goes with.
inline constexpr std::uint32_t kWidth = 20;
inline constexpr std::uint32_t kHeight = 10;

/// "0", "1", "2" and so on; each generator starts anew, as a careless host's would.
inline FileNameGenerator NumberedNames()
{
    // The counter is held by shared_ptr, so copies of one generator go on with the same numbering:
    // if the first call gives "0", a call on a copy gives "1".
    return [next = std::make_shared<int>(0)] { return std::to_string((*next)++); };
}

inline FramePtr Picture(unsigned seed)
{
    return NoiseFrame(PixFmt::Bgra, kWidth, kHeight, seed);
}

inline FramePtr Mask(const CropInfo& rect, std::uint8_t value = 255)
{
    return MakeMask(kWidth, kHeight, rect, value);
}

/// The settings of a step that changes the picture.
inline SettingsCore Edit(Tool tool = Tool::EFFECTS)
{
    SettingsCore settings(BlurSettings::CreateBase());
    settings.SettingsEffects().PackageSettings().SetCurrentTool(tool);
    return settings;
}

/// The settings of a step that goes back to step `target`; by default, those of an opened image.
inline SettingsCore ResetStep(Tool tool = Tool::NONE, std::uint32_t target = kNoIndex)
{
    SettingsCore settings;
    // A reference, so the setters below write into `settings` itself.
    EffectsSettingsPackage& package = settings.SettingsEffects().PackageSettings();
    package.SetPackageName(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET);
    package.SetCurrentTool(tool);
    package.SetPackageIndex(target);
    return settings;
}

// Kind and tool are chosen separately: naming another Kind alone still passes SHAPE_ARROW, so give
// both.
template <class Kind = ArrowInfo>
ShapeInfo NewShape(Tool tool = Tool::SHAPE_ARROW)
{
    ShapeInfo shape = Kind::Create(tool);
    shape->SetCurrentTool(tool);
    return shape;
}

/// A clone of a shape's current state, at another place.
inline ShapeInfo Moved(const ILumetraShape& shapes, std::uint32_t index, double x)
{
    ShapeInfo shape(shapes.GetShapeInfo(index, kNoIndex).GetImpl());
    shape->Position.PositionX = x;
    return shape;
}

/// The description of the error of that code that `action` throws; nothing if it throws none.
inline std::optional<std::string> ErrorOf(LumetraError expected, const std::function<void()>& action)
{
    try {
        action();
    } catch (const LumetraException& error) {
        // Null when the exception carries no code, hence the check before the comparison. An error
        // with another code also ends in nullopt, while exceptions of other types pass through to
        // the caller.
        const LumetraError* code = boost::get_error_info<TagLumetraErrorCode>(error);
        if (code && *code == expected)
            return GetDescription(error);
    }
    return std::nullopt;
}

inline std::optional<std::string> StorageErrorOf(const std::function<void()>& action)
{
    return ErrorOf(LumetraError::StorageFailed, action);
}

/// Writes down drawer events as short texts, such as "frame 5" or "shape 0: 3".
class EventLog : public DrawerEventHandler
{
public:
    std::vector<std::string> Take() { return std::exchange(m_entries, {}); }

    // Runs inside the event handler once the entry is stored, so a callback that calls Take gets
    // that entry too. May stay empty.
    std::function<void()> AfterEach;

private:
    template <class Enum>
    static std::string Text(Enum value)
    {
        return std::to_string(static_cast<int>(value));
    }

    void Note(const std::string& entry)
    {
        m_entries.push_back(entry);
        if (AfterEach)
            AfterEach();
    }

    void HandleUndo(const DrawerEventUndo& event) override { Note("undo at " + Text(event.Site)); }
    void HandleFrame(const DrawerEventFrame& event) override { Note("frame " + Text(event.Code)); }
    void HandleChangeToSave(const DrawerEventChangeToSave&) override { Note("save"); }
    void HandleFrameTemporary(const DrawerEventFrameTemporary&) override { Note("temporary"); }
    void HandleForeground(const DrawerEventForeground&) override { Note("foreground"); }
    void HandleToolIdChange(const DrawerEventToolIdChange& event) override
    {
        Note("tool " + IToolsId::GetToolName(event.Tool));
    }
    void HandleShapeItem(const DrawerEventShapeItem& event) override
    {
        Note("shape " + Text(event.Shape->Index) + ": " + Text(event.Code));
    }

    std::vector<std::string> m_entries;
};

/// A history that holds an opened, saved image: `Picture(0)`.
class HistoryFixture : public testing::Test
{
protected:
    HistoryFixture()
    {
        history->AddSettings(ResetStep(), Picture(0), nullptr, {});
        history->SetSaved(true);
        // Registered last, so the opening step and the saved flag leave nothing in the log.
        history->RegisterEventHandler(&events);
    }

    void AddStep(unsigned seed, const SettingsCore& settings = Edit())
    {
        history->AddSettings(settings, Picture(seed), nullptr, {});
    }

    /// Makes the rectangle the whole selection.
    void Select(const CropInfo& rect, std::uint8_t value = 255) { history->AddMaskVideo(Mask(rect, value)); }

    // Keep the result in a named variable: a discarded guard is destroyed at once, which ends the
    // transaction before the changes meant for it.
    RAII::UndoTransactionGuard Transaction(bool commit = true)
    {
        return {history->GetUndoTransactionManager(), commit};
    }

    Ptr<ILumetraUndo> Reopen(const Core::Property& tree) const
    {
        // Uses the folder of `history`, but its names start again at "0". `events` isn't
        // registered here, so the log stays that of `history`.
        Ptr<ILumetraUndo> loaded = ILumetraUndo::Create(folder.Path(), NumberedNames());
        Load(tree, *loaded);
        return loaded;
    }

    FramePtr CurrentPicture() const { return history->GetVideo(kNoIndex); }
    FramePtr CurrentMask() const { return history->GetMaskVideo(kNoIndex); }

    // Declared before `history`, whose initializer needs the path. Members are destroyed in
    // reverse order, so the folder and the registered `events` both outlive the history.
    TempDir folder;
    EventLog events;
    Ptr<ILumetraUndo> history = ILumetraUndo::Create(folder.Path(), NumberedNames());
};

} // namespace Dravik::Lumetra
