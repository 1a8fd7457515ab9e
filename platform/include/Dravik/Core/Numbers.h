#pragma once

#include <Dravik/Export.h>

#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Dravik::Core {

/// Truncates towards zero. What is out of range becomes the nearest limit, and NaN becomes 0.
template <std::integral To>
constexpr To SaturateCast(double value)
{
    using Limits = std::numeric_limits<To>;
    if (value >= static_cast<double>(Limits::max()))
        return Limits::max();
    if (value > static_cast<double>(Limits::min()))
        return static_cast<To>(value);
    return value < 0 ? Limits::min() : To{0};
}

template <std::integral To, std::integral From>
constexpr To SaturateCast(From value)
{
    using Limits = std::numeric_limits<To>;
    if (std::in_range<To>(value))
        return static_cast<To>(value);
    return value > 0 ? Limits::max() : Limits::min();
}

/// Rounds half away from zero, then saturates.
template <std::integral To>
To SaturateRound(double value)
{
    return SaturateCast<To>(std::round(value));
}

/// The shortest text that reads back as the same number, whatever the locale.
DRAVIK_API std::string ToString(double value);

/// The number that all of `text` spells, whatever the locale; nothing when it spells none or one out of range.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text)
{
    Number value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

/// The number behind an enumerator.
template <class Enum>
constexpr std::underlying_type_t<Enum> ToUnderlying(Enum value)
{
    return static_cast<std::underlying_type_t<Enum>>(value);
}

} // namespace Dravik::Core
