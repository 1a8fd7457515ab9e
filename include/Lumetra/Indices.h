#pragma once

#include <cstdint>

namespace Dravik::Lumetra {

/// Stands for "none" wherever a history step or a stored frame is named by its index.
inline constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;

} // namespace Dravik::Lumetra
