/*
 * Converts the value of one parameter between the kind it is stored as and the double, integer or
 * text that a caller wants. Double and String are handled as themselves, while the other kinds
 * travel as a 64-bit integer, which is why the double and text functions fall back on GetInt and
 * SetInt. Numbers that are too large are saturated when they come from a double, but throw when
 * they come from text.
 */
#include "Interfaces/MetaProperty.h"

#include <Dravik/Core/Numbers.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Dravik::Reflection {
namespace {

using Kind = Proc::ParameterType;

/// A double closer to zero than this makes a flag false.
constexpr double kSmallestTrue = 1e-5;
constexpr int kDecimalPlaces = 6;

/// Reads like the standard `function`, but whatever the host's locale and with the same messages on every platform.
template <class Number>
Number ParseLeading(std::string_view text, const std::string& function)
{
    // Blank text makes the search return npos; the minimum turns that into the full length, so the
    // text becomes empty and is refused below as invalid.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    // from_chars accepts no plus sign, so "+5" is cut to "5". "+-5" is left whole and so refused,
    // where cutting it would give -5.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);

    Number number{};
    // Parsing stops at the first character that does not fit, and the rest is ignored: "12abc"
    // gives 12.
    const std::errc error = std::from_chars(text.data(), text.data() + text.size(), number).ec;
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range(function + " argument out of range");
    if (error != std::errc())
        throw std::invalid_argument("invalid " + function + " argument");
    return number;
}

double ParseDouble(std::string_view text)
{
    return ParseLeading<double>(text, "stod");
}

std::int64_t ParseInt64(std::string_view text)
{
    return ParseLeading<std::int64_t>(text, "stoll");
}

std::string FormatFixed(double value)
{
    // The largest double has 309 digits before the point. With a sign, the point and six decimals
    // that is 317 characters, and the buffer has 308 + 6 + 4 = 318.
    char text[std::numeric_limits<double>::max_exponent10 + kDecimalPlaces + sizeof "-0."];
    // to_chars writes no terminating null, so the string is built from the start and end pointers.
    return {text, std::to_chars(text, std::end(text), value, std::chars_format::fixed, kDecimalPlaces).ptr};
}

} // namespace

PropertyType MetaProperty::GetType() const
{
    switch (m_parameter.Type) {
    case Kind::Bool:
        return PropertyType::Bool;
    case Kind::UChar:
        return PropertyType::UChar;
    case Kind::Int:
        return PropertyType::Int;
    // A colour is reported as a plain unsigned number.
    case Kind::UInt:
    case Kind::Color:
        return PropertyType::UInt;
    case Kind::Int64:
        return PropertyType::Int64;
    case Kind::Double:
        return PropertyType::Double;
    case Kind::Enum:
        return PropertyType::Enum;
    case Kind::String:
        return PropertyType::String;
    }
    // Reached only by a value that is none of the enumerators above.
    return PropertyType::Unknown;
}

double MetaProperty::GetDouble(const Proc::Settings& parameters) const
{
    switch (m_parameter.Type) {
    case Kind::Double:
        return std::get<double>(m_parameter.Get(parameters));
    case Kind::String:
        return ParseDouble(std::get<std::string>(m_parameter.Get(parameters)));
    default:
        // Integers beyond 2^53 may be rounded here.
        return static_cast<double>(GetInt(parameters));
    }
}

std::int64_t MetaProperty::GetInt(const Proc::Settings& parameters) const
{
    const Proc::ParameterValue value = m_parameter.Get(parameters);
    switch (m_parameter.Type) {
    case Kind::Double:
        return Core::SaturateCast<std::int64_t>(std::get<double>(value));
    case Kind::String:
        return ParseInt64(std::get<std::string>(value));
    case Kind::Enum:
        // Keeps the low 32 bits as an unsigned number, so a stored -1 is read as 4294967295.
        return static_cast<std::uint32_t>(std::get<std::int64_t>(value));
    default:
        return std::get<std::int64_t>(value);
    }
}

std::string MetaProperty::GetString(const Proc::Settings& parameters) const
{
    const Proc::ParameterValue value = m_parameter.Get(parameters);
    switch (m_parameter.Type) {
    case Kind::Double:
        return FormatFixed(std::get<double>(value));
    case Kind::String:
        return std::get<std::string>(value);
    // A colour gives empty text; its number is available through GetInt.
    case Kind::Color:
        return {};
    default:
        return std::to_string(GetInt(parameters));
    }
}

void MetaProperty::SetDouble(Proc::Settings& parameters, double value) const
{
    switch (m_parameter.Type) {
    case Kind::Double:
        return m_parameter.Set(parameters, value);
    case Kind::String:
        // Text keeps six decimals, so 0.1234567 is stored as "0.123457".
        return m_parameter.Set(parameters, FormatFixed(value));
    case Kind::Bool:
        // The size decides and not the integer part: 0.5 and -1 both give 1, while 0.000001 gives
        // 0.
        return SetInt(parameters, std::abs(value) < kSmallestTrue ? 0 : 1);
    case Kind::UChar:
    case Kind::Int:
        // Limits to the 32-bit range first, so 3e9 becomes 2147483647.
        return SetInt(parameters, Core::SaturateCast<std::int32_t>(value));
    default:
        return SetInt(parameters, Core::SaturateCast<std::int64_t>(value));
    }
}

void MetaProperty::SetInt(Proc::Settings& parameters, std::int64_t value) const
{
    switch (m_parameter.Type) {
    case Kind::Double:
        return m_parameter.Set(parameters, static_cast<double>(value));
    case Kind::String:
        return m_parameter.Set(parameters, std::to_string(value));
    default:
        // The number is handed on as it is; no range is checked here.
        return m_parameter.Set(parameters, value);
    }
}

void MetaProperty::SetString(Proc::Settings& parameters, const std::string& value) const
{
    switch (m_parameter.Type) {
    case Kind::Double:
        return SetDouble(parameters, ParseDouble(value));
    case Kind::String:
        return m_parameter.Set(parameters, value);
    case Kind::Color: // Its rgba() number: an opaque colour is beyond int.
        // Read as unsigned, so text with a minus sign throws std::invalid_argument.
        return SetInt(parameters, ParseLeading<std::uint32_t>(value, "stoul"));
    case Kind::Int64:
        return SetInt(parameters, ParseInt64(value));
    default:
        // Flags are read as numbers too: "1" works, while "true" throws std::invalid_argument.
        return SetInt(parameters, ParseLeading<std::int32_t>(value, "stoi"));
    }
}

} // namespace Dravik::Reflection
