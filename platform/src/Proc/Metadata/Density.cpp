#include "Proc/Metadata/Density.h"

#include <cmath>
#include <numeric>

namespace Dravik::Proc::Metadata {
namespace {

// The values of the ResolutionUnit tag; without the tag, a resolution is per inch.
constexpr std::uint32_t kNoUnit = 1;
constexpr std::uint32_t kPerInch = 2;
constexpr std::uint32_t kPerCentimetre = 3;

constexpr std::uint8_t kJfifNoUnit = 0;
constexpr std::uint8_t kJfifPerInch = 1;
constexpr std::uint8_t kJfifPerCentimetre = 2;
constexpr std::uint8_t kPngNoUnit = 0;
constexpr std::uint8_t kPngPerMetre = 1;

constexpr double kCentimetresPerInch = 2.54;
constexpr std::uint32_t kCentimetresPerMetre = 100;

struct Stated
{
    double X;
    double Y;
    std::uint32_t Unit;
};

std::optional<Stated> StatedOf(const Exif& tags)
{
    if (!StatesResolution(tags))
        return std::nullopt;
    const double unit = tags.GetNumber(Tags::kResolutionUnit).value_or(kPerInch);
    return Stated{*tags.GetNumber(Tags::kXResolution), *tags.GetNumber(Tags::kYResolution),
                  static_cast<std::uint32_t>(std::clamp(unit, 0.0, double{UINT16_MAX}))};
}

/// 0 for what rounds to nothing or past `largest`, which the headers cannot hold.
std::uint32_t Whole(double value, std::uint32_t largest)
{
    const double rounded = std::round(value);
    return rounded >= 1 && rounded <= largest ? static_cast<std::uint32_t>(rounded) : 0;
}

/// How far the rounded density is from the exact one, relatively; infinite where it cannot be held.
double RoundingError(double x, double y, std::uint32_t largest)
{
    const std::uint32_t wholeX = Whole(x, largest);
    const std::uint32_t wholeY = Whole(y, largest);
    if (wholeX == 0 || wholeY == 0)
        return INFINITY;
    return std::max(std::abs(wholeX - x) / x, std::abs(wholeY - y) / y);
}

/// The exact fraction `numerator`/`denominator` as the tag's text, reduced.
void SetFraction(Exif& tags, const ExifTag& tag, std::uint32_t numerator, std::uint32_t denominator)
{
    const std::uint32_t common = std::gcd(numerator, denominator);
    tags.SetText(tag, std::to_string(numerator / common) + "/" + std::to_string(denominator / common));
}

void SetDensity(Exif& tags, const HeaderDensity& density, std::uint32_t denominator, std::uint32_t unit)
{
    SetFraction(tags, Tags::kXResolution, density.X, denominator);
    SetFraction(tags, Tags::kYResolution, density.Y, denominator);
    tags.SetNumber(Tags::kResolutionUnit, unit);
}

/// The tags' density in the units of a pHYs chunk, not rounded.
std::optional<Stated> PngForm(const Exif& tags)
{
    const std::optional<Stated> stated = StatedOf(tags);
    if (!stated || (stated->Unit != kNoUnit && stated->Unit != kPerInch && stated->Unit != kPerCentimetre))
        return std::nullopt;
    const auto [x, y, unit] = *stated;
    const double toMetre =
        unit == kNoUnit ? 1 : kCentimetresPerMetre * (unit == kPerInch ? 1 / kCentimetresPerInch : 1);
    return Stated{x * toMetre, y * toMetre, unit == kNoUnit ? kPngNoUnit : kPngPerMetre};
}

} // namespace

bool StatesResolution(const Exif& tags)
{
    return tags.GetNumber(Tags::kXResolution).value_or(0) > 0 && tags.GetNumber(Tags::kYResolution).value_or(0) > 0;
}

std::optional<HeaderDensity> JfifDensity(const Exif& tags)
{
    const std::optional<Stated> stated = StatedOf(tags);
    if (!stated)
        return std::nullopt;
    const HeaderDensity squarePixels{1, 1, kJfifNoUnit};
    const auto [x, y, unit] = *stated;
    if (unit == kNoUnit)
        return RoundingError(x, y, UINT16_MAX) < INFINITY
                   ? HeaderDensity{Whole(x, UINT16_MAX), Whole(y, UINT16_MAX), kJfifNoUnit}
                   : squarePixels;
    if (unit != kPerInch && unit != kPerCentimetre)
        return squarePixels;
    // The header holds whole numbers only: of its two units, the one that comes nearer.
    const double toInch = unit == kPerInch ? 1 : kCentimetresPerInch;
    const double perInch = RoundingError(x * toInch, y * toInch, UINT16_MAX);
    const double perCentimetre =
        RoundingError(x * toInch / kCentimetresPerInch, y * toInch / kCentimetresPerInch, UINT16_MAX);
    if (perInch == INFINITY && perCentimetre == INFINITY)
        return squarePixels;
    const bool inches = perInch < perCentimetre || (perInch == perCentimetre && unit == kPerInch);
    const double scale = inches ? toInch : toInch / kCentimetresPerInch;
    return HeaderDensity{Whole(x * scale, UINT16_MAX), Whole(y * scale, UINT16_MAX),
                         inches ? kJfifPerInch : kJfifPerCentimetre};
}

std::optional<HeaderDensity> PngDensity(const Exif& tags)
{
    const std::optional<Stated> form = PngForm(tags);
    const HeaderDensity density = form ? HeaderDensity{Whole(form->X, UINT32_MAX), Whole(form->Y, UINT32_MAX),
                                                       static_cast<std::uint8_t>(form->Unit)}
                                       : HeaderDensity{};
    return density.X > 0 && density.Y > 0 ? std::optional(density) : std::nullopt;
}

void SetJfifDensity(Exif& tags, const HeaderDensity& density)
{
    // A code that JFIF does not have leaves the numbers an aspect, as readers take them.
    const std::uint8_t unit =
        density.Unit == kJfifPerInch || density.Unit == kJfifPerCentimetre ? density.Unit : kJfifNoUnit;
    if (density.X == 0 || density.Y == 0 || (unit == kJfifNoUnit && density.X == 1 && density.Y == 1))
        return;
    if (unit == kJfifPerInch)
        SetDensity(tags, density, 1, kPerInch);
    else if (unit == kJfifPerCentimetre)
        SetDensity(tags, density, 1, kPerCentimetre);
    else
        SetDensity(tags, density, 1, kNoUnit);
}

void SetPngDensity(Exif& tags, const HeaderDensity& density)
{
    // Without a unit the chunk gives only an aspect, which says less than any resolution the tags state.
    if (density.X == 0 || density.Y == 0 || (density.Unit == kPngNoUnit && StatesResolution(tags)) ||
        (density.Unit == kPngNoUnit && density.X == 1 && density.Y == 1))
        return;
    // Writers round the tags' density either way.
    const std::optional<Stated> form = PngForm(tags);
    if (form && form->Unit == density.Unit && std::abs(form->X - density.X) < 1 && std::abs(form->Y - density.Y) < 1)
        return;
    if (density.Unit == kPngPerMetre)
        SetDensity(tags, density, kCentimetresPerMetre, kPerCentimetre);
    else if (density.Unit == kPngNoUnit)
        SetDensity(tags, density, 1, kNoUnit);
}

} // namespace Dravik::Proc::Metadata
