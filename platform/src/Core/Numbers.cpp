/*
 * Turns numbers and fractions into text and back, and finds a fraction close to a floating-point
 * value. The text form of a fraction is "numerator/denominator", which the parser reads back; it
 * takes a bare integer too, and gives zero for text that it cannot parse.
 */
#include <Dravik/Core/Numbers.h>
#include <Dravik/Core/Ratio.h>

#include <algorithm>
#include <array>

namespace Dravik::Core {

std::string ToString(double value)
{
    std::array<char, 32> text{};
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

Ratio RatioFromDoubleApprox(double value, std::int64_t maxDenominator)
{
    Ratio best(SaturateRound<std::int32_t>(value));
    // Written as a negation so that NaN, for which every comparison is false, returns here too.
    if (!(std::abs(value) < INT32_MAX))
        return best;

    const auto distance = [&](const Ratio& ratio) { return std::abs(boost::rational_cast<double>(ratio) - value); };
    // Only a strictly closer candidate wins, so the smallest denominator is kept on a tie. For
    // 0.75 and a limit of 10, 1/1 stays ahead of 1/2 and 2/3 replaces it, then 3/4 is exact and
    // ends the search.
    for (std::int64_t denominator = 2; denominator <= maxDenominator && distance(best) > 0; ++denominator) {
        const Ratio candidate(SaturateRound<std::int64_t>(value * static_cast<double>(denominator)), denominator);
        if (distance(candidate) < distance(best))
            best = candidate;
    }
    return best;
}

std::string StringFromRatio(const Ratio& ratio)
{
    return std::to_string(ratio.numerator()) + '/' + std::to_string(ratio.denominator());
}

Ratio RatioFromString(std::string_view text)
{
    const std::size_t slash = text.find('/');
    const auto numerator = ParseNumber<std::int64_t>(text.substr(0, slash));
    const auto denominator = slash == std::string_view::npos ? 1 : ParseNumber<std::int64_t>(text.substr(slash + 1));
    // The smallest integer has no negative, which reducing a fraction may need.
    if (!numerator || !denominator || numerator == INT64_MIN || denominator == INT64_MIN)
        return 0;
    return {*numerator, *denominator};
}

} // namespace Dravik::Core
