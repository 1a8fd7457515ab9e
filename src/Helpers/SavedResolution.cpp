/*
 * Decides which resolution a saved file states by comparing the step's present one with a note
 * that was put into the metadata on opening. NoteOpenedResolution has to run when a file is
 * opened, as the other two functions take a missing note for an edit. While nothing is edited, the
 * metadata's tags win, and the step's own figure serves only where there are no such tags and it
 * was not assumed. Nothing is kept here between calls.
 */
#include "Helpers/SavedResolution.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Core/Ratio.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Dravik::Lumetra::Helpers {
namespace {

using Metadata = Proc::IImageMetadata;

constexpr double kCentimetresPerInch = 2.54;
// In dots per inch. It absorbs what a number may lose on its way through the note's text.
constexpr double kTolerance = 1e-6;
constexpr char kTrue[] = "true";
constexpr char kPerInch[] = "2";
constexpr char kPerCentimetre[] = "3";

std::optional<std::string> GetText(const Metadata& metadata, const char* kind, const char* block, const char* tag)
{
    const auto value = metadata.GetValue(kind, block, tag).FindChild(Metadata::TEXT_VALUE);
    return value ? std::optional(value->GetString()) : std::nullopt;
}

std::optional<std::string> GetNote(const Metadata& metadata, const char* tag)
{
    return GetText(metadata, Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO, tag);
}

/// 0 unless the tag holds one positive fraction.
double GetDensity(const Metadata& metadata, const char* tag)
{
    const std::optional<std::string> text = GetText(metadata, Metadata::EXIF, Metadata::BLOCK_IMAGE, tag);
    try {
        const Core::Ratio ratio = Core::RatioFromString(text.value_or(""));
        // Zero and negative fractions give 0 as well, so the caller needs a single test.
        return ratio > 0 ? boost::rational_cast<double>(ratio) : 0;
    } catch (const std::exception&) { // NOLINT(bugprone-empty-catch): a value that is no fraction states nothing.
    }
    return 0;
}

/// In dots per inch; none when the tags state none, or none in a unit of length.
std::optional<Density> StatedDpi(const Metadata& metadata)
{
    const double x = GetDensity(metadata, Metadata::TAG_XRESOLUTION);
    const double y = GetDensity(metadata, Metadata::TAG_YRESOLUTION);
    // One direction alone is not enough: 300 across with nothing usable down counts as none.
    if (x <= 0 || y <= 0)
        return std::nullopt;
    // EXIF takes a missing unit for inches.
    const std::string unit =
        GetText(metadata, Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_RESOLUTION_UOM).value_or(kPerInch);
    // 118.11 per centimetre gives 118.11 * 2.54, about 300 per inch.
    if (unit == kPerCentimetre)
        return Density{x * kCentimetresPerInch, y * kCentimetresPerInch};
    return unit == kPerInch ? std::optional(Density{x, y}) : std::nullopt;
}

} // namespace

void NoteOpenedResolution(Proc::IImageMetadata& metadata, double dpi, bool assumed)
{
    metadata.SetValue(Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO, kOpenedResolution, Core::ToString(dpi));
    metadata.SetValue(Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO, kOpenedResolutionAssumed,
                      assumed ? kTrue : "false");
}

// False also promises that `metadata` is not null, which ResolutionToSave relies on.
bool IsResolutionEdited(const PassThroughSettings& passThrough, const Proc::IImageMetadata* metadata)
{
    const std::optional<double> opened =
        metadata ? Core::ParseNumber<double>(GetNote(*metadata, kOpenedResolution).value_or("")) : std::nullopt;
    return !opened || std::abs(*opened - passThrough.GetResolution()) > kTolerance;
}

Density ResolutionToSave(const PassThroughSettings& passThrough, const Proc::IImageMetadata* metadata)
{
    // A negative resolution becomes 0, which stands for none.
    const double edited = std::max(passThrough.GetResolution(), 0.0);
    if (IsResolutionEdited(passThrough, metadata))
        return {edited, edited};
    if (const std::optional<Density> stated = StatedDpi(*metadata))
        return *stated;
    // A unit that is no length states no dots per inch either.
    if (GetText(*metadata, Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_XRESOLUTION))
        return {};
    // A missing flag does not equal "true", so the step's resolution is stated then.
    return GetNote(*metadata, kOpenedResolutionAssumed) == kTrue ? Density{} : Density{edited, edited};
}

} // namespace Dravik::Lumetra::Helpers
