#include "Helpers/ImageChecks.h"

#include "Helpers/ApplyEffectHelper.h"
#include "Helpers/FormatHelper.h"
#include "Helpers/SavedResolution.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Core/Ratio.h>
#include <Lumetra/Exceptions.h>

#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace Dravik::Lumetra::Helpers {

namespace {

using Metadata = Proc::IImageMetadata;
namespace Tiff = Tavrin::Settings::SaveOptions::Tiff;

constexpr double kDefaultDpi = 96;
constexpr double kMinPlausibleResolution = 24;
constexpr double kCentimetresPerInch = 2.54;
constexpr char kUnitCentimetre[] = "3";

/// For the values of TIFF's Compression tag, the nearest method that can be written.
constexpr std::pair<int, const char*> kTiffCompressions[] = {
    {1, Tiff::VAL_COMPRESSION_ALGORITHM_RAW},          {2, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {5, Tiff::VAL_COMPRESSION_ALGORITHM_LZW},          {32766, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {32771, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS}, {32773, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {32809, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS}, {32896, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
    {32908, Tiff::VAL_COMPRESSION_ALGORITHM_LZW},      {32946, Tiff::VAL_COMPRESSION_ALGORITHM_DEFLATE},
    {34676, Tiff::VAL_COMPRESSION_ALGORITHM_PACKBITS},
};

/// Empty when there is no such tag.
std::string GetTag(const Metadata& metadata, const char* tag)
{
    const Core::Property value = metadata.GetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, tag);
    return value.ChildExists(Metadata::TEXT_VALUE) ? value[Metadata::TEXT_VALUE].GetString() : std::string();
}

/// The tag's density in its unit; 0 unless it holds a positive fraction.
double GetDensity(const Metadata& metadata, const char* tag)
{
    std::string text = GetTag(metadata, tag);
    Core::Ratio ratio;
    try {
        ratio = Core::RatioFromString(text);
    } catch (const boost::bad_rational&) {
        // Some cameras write 72/0 for 72.
        text.back() = '1';
        ratio = Core::RatioFromString(text);
    }
    return ratio > 0 ? boost::rational_cast<double>(ratio) : 0;
}

/// 0 unless the tag holds a fraction.
Core::Ratio GetRatio(const Metadata& metadata, const char* tag)
{
    try {
        return Core::RatioFromString(GetTag(metadata, tag));
    } catch (const std::exception&) { // NOLINT(bugprone-empty-catch): a value that is no fraction states nothing.
    }
    return 0;
}

/// Gives the sparser direction the density of the denser one, as it was written, so that the unit stays too.
void SquareResolutionTags(Metadata& metadata)
{
    const Core::Ratio x = GetRatio(metadata, Metadata::TAG_XRESOLUTION);
    const Core::Ratio y = GetRatio(metadata, Metadata::TAG_YRESOLUTION);
    if (x <= 0 || y <= 0 || x == y)
        return;
    const auto [sparser, denser] = x < y ? std::pair(Metadata::TAG_XRESOLUTION, Metadata::TAG_YRESOLUTION)
                                         : std::pair(Metadata::TAG_YRESOLUTION, Metadata::TAG_XRESOLUTION);
    metadata.SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, sparser, GetTag(metadata, denser));
}

std::uint32_t Stretch(std::uint32_t side, std::uint32_t numerator, std::uint32_t denominator)
{
    return Core::SaturateCast<std::uint32_t>(std::uint64_t{side} * numerator / denominator);
}

void ResizeInto(Proc::FramePtr& holder, Proc::FramePtr picture, const Conf::FrameInfo& target)
{
    if (!Proc::DataVideoFF::IsValidSize(target)) {
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription(
                         "A picture cannot be " + std::to_string(target.Width) + "x" + std::to_string(target.Height)));
    }
    ResizeFrameTo(picture, target);
    holder = picture;
}

} // namespace

void CheckResolution(SettingsCore& step, const ioPath& path, const std::string& codecId,
                     const Ptr<Proc::IImageMetadata>& metadata)
{
    // The metadata hold what the file states, in its unit: a PNG file's pHYs, a TIFF file's tags, the EXIF, else a
    // JPEG file's JFIF header. Of the headers that the helpers read, only a bitmap's is not among them.
    std::pair<double, double> stated{GetDensity(*metadata, Metadata::TAG_XRESOLUTION),
                                     GetDensity(*metadata, Metadata::TAG_YRESOLUTION)};
    const auto isComplete = [&stated] { return stated.first != 0 && stated.second != 0; };

    // The unit tag speaks of the tags alone: the header's values and the default are per inch.
    const bool perCentimetre = isComplete() && GetTag(*metadata, Metadata::TAG_RESOLUTION_UOM) == kUnitCentimetre;
    if (!isComplete())
        stated = CreateFormatHelperFromFile(codecId, path)->GetResolution();

    const bool assumed = !isComplete();
    if (assumed)
        stated = {kDefaultDpi, kDefaultDpi};

    const auto plausible = [](double value) { return value < kMinPlausibleResolution ? kDefaultDpi : value; };
    const auto dpi = [&](double value) {
        return plausible(value) * (perCentimetre && value == plausible(value) ? kCentimetresPerInch : 1);
    };
    const double resolution = std::max(dpi(stated.first), dpi(stated.second));
    step.SettingsPassThrough().SetResolution(resolution);

    // The tags stay as the file stated them, so that a copy states the same; the note tells a save whether an edit
    // has changed the resolution since, and whether the step's was only assumed.
    const bool implausible = stated.first != plausible(stated.first) || stated.second != plausible(stated.second);
    NoteOpenedResolution(*metadata, resolution, assumed || implausible);
}

void CheckAspect(Proc::FramePtr& holder, SettingsCore& /*step*/, const Proc::FramePtr& picture,
                 const Ptr<Proc::IImageMetadata>& metadata)
{
    const Conf::FrameInfo info = picture->GetFrameInfo();
    const auto [shorter, longer] = std::minmax(info.AspectX, info.AspectY);
    if (shorter == longer || shorter == 0)
        return;

    // The aspect is the pair of densities: the sparser direction is stretched by their exact ratio, so that the pixels
    // become square at the denser one.
    ResizeInto(holder, picture,
               {Stretch(info.Width, info.AspectX, shorter), Stretch(info.Height, info.AspectY, shorter), 1, 1});

    // The step's resolution is already the denser one (the larger of the two); the tags now state it both ways, in the
    // unit that the file gave, or in none where it gave an aspect only.
    SquareResolutionTags(*metadata);
}

void CheckCompression(MetadataSettings& settings)
{
    const std::string text = settings.GetMetadata() ? GetTag(*settings.GetMetadata(), Metadata::TAG_COMPRESSION) : "";
    if (text.empty())
        return;

    // The tag only informs the next save, so a value that is no number is passed over as an unknown one is.
    std::string_view digits(text);
    digits.remove_prefix(std::min(digits.find_first_not_of(" \t"), digits.size()));
    std::int64_t stated = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), stated).ec != std::errc()) {
        LOG(WARNING) << "The Compression tag is no number: " << text;
        return;
    }
    for (const auto& [code, algorithm] : kTiffCompressions) {
        if (code == stated) {
            const auto compression = Tavrin::CompressionSettings::Create();
            compression->SetCompressionAlgorithm(algorithm);
            settings.SetOriginalFormatSetting(compression);
        }
    }
}

void CheckImageSize(Proc::FramePtr& holder, const Proc::FramePtr& picture, std::int32_t width, std::int32_t height)
{
    Conf::FrameInfo target = picture->GetFrameInfo();
    if (width > 0)
        target.Width = static_cast<std::uint32_t>(width);
    if (height > 0)
        target.Height = static_cast<std::uint32_t>(height);
    if (target != picture->GetFrameInfo())
        ResizeInto(holder, picture, target);
}

} // namespace Dravik::Lumetra::Helpers
