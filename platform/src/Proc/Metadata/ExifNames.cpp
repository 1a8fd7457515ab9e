#include "Proc/Metadata/ExifNames.h"

#include <Dravik/Proc/ImageMetadata.h>

#include <charconv>

namespace Dravik::Proc::Metadata {
namespace {

struct NamedTag
{
    std::string_view Name;
    ExifTag Tag;
};

constexpr NamedTag kCommonTags[] = {
    {"ImageWidth", Tags::kImageWidth},
    {"ImageLength", Tags::kImageLength},
    {IImageMetadata::TAG_COMPRESSION, Tags::kCompression},
    {"ImageDescription", {{Directory::Image, 0x010E}, FieldType::Ascii}},
    {"Make", {{Directory::Image, 0x010F}, FieldType::Ascii}},
    {"Model", {{Directory::Image, 0x0110}, FieldType::Ascii}},
    {IImageMetadata::TAG_ORIENTATION, Tags::kOrientation},
    {IImageMetadata::TAG_XRESOLUTION, Tags::kXResolution},
    {IImageMetadata::TAG_YRESOLUTION, Tags::kYResolution},
    {IImageMetadata::TAG_RESOLUTION_UOM, Tags::kResolutionUnit},
    {"Software", {{Directory::Image, 0x0131}, FieldType::Ascii}},
    {"DateTime", {{Directory::Image, 0x0132}, FieldType::Ascii}},
    {"Artist", {{Directory::Image, 0x013B}, FieldType::Ascii}},
    {"Copyright", {{Directory::Image, 0x8298}, FieldType::Ascii}},
    {"ExposureTime", {{Directory::Photo, 0x829A}, FieldType::Rational}},
    {"FNumber", {{Directory::Photo, 0x829D}, FieldType::Rational}},
    {"PhotographicSensitivity", {{Directory::Photo, 0x8827}, FieldType::Short}},
    {"DateTimeOriginal", {{Directory::Photo, 0x9003}, FieldType::Ascii}},
    {"DateTimeDigitized", {{Directory::Photo, 0x9004}, FieldType::Ascii}},
    {"ExposureBiasValue", {{Directory::Photo, 0x9204}, FieldType::SignedRational}},
    {"Flash", {{Directory::Photo, 0x9209}, FieldType::Short}},
    {"FocalLength", {{Directory::Photo, 0x920A}, FieldType::Rational}},
    {"MakerNote", Tags::kMakerNote},
    {"ColorSpace", {{Directory::Photo, 0xA001}, FieldType::Short}},
    {"PixelXDimension", Tags::kPixelXDimension},
    {"PixelYDimension", Tags::kPixelYDimension},
    {"LensModel", {{Directory::Photo, 0xA434}, FieldType::Ascii}},
    {"GPSLatitudeRef", {{Directory::Gps, 0x0001}, FieldType::Ascii}},
    {"GPSLatitude", {{Directory::Gps, 0x0002}, FieldType::Rational}},
    {"GPSLongitudeRef", {{Directory::Gps, 0x0003}, FieldType::Ascii}},
    {"GPSLongitude", {{Directory::Gps, 0x0004}, FieldType::Rational}},
    {"GPSAltitude", {{Directory::Gps, 0x0006}, FieldType::Rational}},
};

std::optional<std::uint16_t> ParseTagNumber(std::string_view name)
{
    std::uint16_t number = 0;
    if (!Codecs::Consume(name, "0x"))
        return std::nullopt;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number, 16);
    return error == std::errc() && end == name.data() + name.size() ? std::optional(number) : std::nullopt;
}

} // namespace

std::optional<Directory> FindDirectory(std::string_view block)
{
    if (block == IImageMetadata::BLOCK_IMAGE)
        return Directory::Image;
    if (block == IImageMetadata::BLOCK_PHOTO)
        return Directory::Photo;
    if (block == IImageMetadata::BLOCK_GPS)
        return Directory::Gps;
    return std::nullopt;
}

std::optional<ExifTag> FindTag(Directory directory, std::string_view name)
{
    const std::optional<std::uint16_t> number = ParseTagNumber(name);
    for (const NamedTag& common : kCommonTags)
        if (common.Tag.Home == directory && (common.Name == name || common.Tag.Number == number))
            return common.Tag;
    if (!number)
        return std::nullopt;
    return ExifTag{{directory, *number}, FieldType::Undefined};
}

} // namespace Dravik::Proc::Metadata
