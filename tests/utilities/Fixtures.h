#pragma once

#include "support/Frames.h"

#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraUndo.h>
#include <Lumetra/Settings/SettingsCore.h>

#include <gmock/gmock.h>

#include <optional>

namespace Dravik::Test {

/// A history in memory whose one step shows the picture.
inline Ptr<Lumetra::ILumetraUndo> HistoryOf(const Proc::FramePtr& picture, const ioPath& folder = {})
{
    auto history = Lumetra::ILumetraUndo::Create(folder, [count = 0]() mutable { return std::to_string(count++); });
    history->AddSettings({}, picture, nullptr, {});
    return history;
}

/// Adds a mask step that selects the rectangle and nothing else.
inline void Select(Lumetra::ILumetraUndo& history, const Proc::CropInfo& rect, std::uint8_t value = 255)
{
    const Conf::FrameInfo info = history.GetVideoInfo(Lumetra::kNoIndex);
    history.AddMask(MakeMask(info.Width, info.Height, rect, value), {Proc::CropInfo::Whole(info), {}});
}

/// The code of the LumetraException that the action throws; nothing if it succeeds.
inline std::optional<Lumetra::LumetraError> ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Lumetra::LumetraException& error) {
        const auto* code = boost::get_error_info<Lumetra::TagLumetraErrorCode>(error);
        return code ? *code : Lumetra::LumetraError{};
    }
    return std::nullopt;
}

} // namespace Dravik::Test
