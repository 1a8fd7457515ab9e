/*
 * Small helpers, inline so that several test files can include them without defining them twice.
 * One makes a seeded picture, two take a reported exception apart, one reads a folder into a map
 * that can be compared, and CutOffs lists the lengths to which a test may limit a file. None of
 * them keeps any state.
 */
#pragma once

// What the tests of saving images, projects and sessions share.

#include "support/Editor.h"

#include <Lumetra/Effects/Cut.h>
#include <Lumetra/Effects/Simple.h>
#include <Lumetra/Effects/Tile.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/RawDataVideoStorage.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Core/Files.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Neural.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <typeinfo>

namespace Dravik::Lumetra::Saving {

using namespace Test;
using namespace Proc;

inline FramePtr Picture(unsigned seed = 1)
{
    return NoiseFrame(PixFmt::Rgb, 40, 30, seed);
}

// The stored exception is thrown again to get at its type. One without a code gives nullopt; one
// that is not a LumetraException passes through to the calling test.
inline std::optional<LumetraError> CodeOf(const ICoreEventHandler::ThrowEvent& event)
{
    try {
        std::rethrow_exception(event.Error);
    } catch (const LumetraException& error) {
        const auto* code = boost::get_error_info<TagLumetraErrorCode>(error);
        return code ? std::optional(*code) : std::nullopt;
    }
}

inline std::string DescriptionOf(const ICoreEventHandler::ThrowEvent& event)
{
    try {
        std::rethrow_exception(event.Error);
    } catch (const std::exception& error) {
        return GetDescription(error);
    }
}

/// The names and contents of the files in a folder.
inline std::map<std::string, std::string> ContentOf(const ioPath& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFolder(folder))
        files[name] = ReadText(folder / name);
    return files;
}

/// The sizes at which a write is cut short: from nothing to well past `largest`.
inline std::vector<std::uint64_t> CutOffs(std::uint64_t largest)
{
    // Forty steps reach `largest` itself and two more go 5 percent past it: a largest of 4000
    // gives 0, 100 and so on to 4000, then 4100 and 4200.
    constexpr std::uint64_t kSteps = 40;
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t step = 0; step <= kSteps + 2; ++step)
        sizes.push_back(largest * step / kSteps);
    return sizes;
}

} // namespace Dravik::Lumetra::Saving
