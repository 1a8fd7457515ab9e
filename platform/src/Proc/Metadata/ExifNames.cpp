/*
 * Translates between the block and tag names that a host uses and the directory and number that
 * key the values of an Exif. All tag lookups rest on one constant table, searched from its start,
 * so the order of its rows matters where two names share a number. A host's request goes through
 * FindDirectory first, then FindTag, whose result carries the type needed to store a value;
 * TagName goes the other way. Tags outside the table stay reachable by hexadecimal number. The two
 * predicates at the end tell a caller which tags need other treatment than a plain value. Nothing
 * here changes state.
 */
#include "Proc/Metadata/ExifNames.h"

#include <Dravik/Proc/ImageMetadata.h>

#include <charconv>

namespace Dravik::Proc::Metadata {
namespace {

/// Whether a host may give the tag a value: a writer lays out the offsets of directories, strips and thumbnails itself.
enum class Access : std::uint8_t
{
    // The default of a row, so the table marks only the exceptions.
    Settable,
    // Covers lengths as well as offsets, such as StripByteCounts: both follow from where and how
    // the writer places the data.
    LaidOut
};

// One row of the table. Several rows may hold the same tag under different names, but a name
// should be unique within its directory, since FindTag stops at the first match.
struct NamedTag
{
    // A view that owns nothing, so it must refer to text that lasts as long as the table, such as
    // a literal.
    std::string_view Name;
    ExifTag Tag;
    Access Use = Access::Settable;
};

// This and the next three helpers fix the directory of a row, so that it states only number and
// type. The inner braces fill the ExifKey that ExifTag derives from.
constexpr ExifTag Image(std::uint16_t number, FieldType type)
{
    return {{Directory::Image, number}, type};
}
constexpr ExifTag Photo(std::uint16_t number, FieldType type)
{
    return {{Directory::Photo, number}, type};
}
// Numbers start at 0 here (GPSVersionID), so 0 cannot serve as a mark for "no tag".
constexpr ExifTag Gps(std::uint16_t number, FieldType type)
{
    return {{Directory::Gps, number}, type};
}
// These numbers overlap those of the GPS directory: 0x0001 is InteroperabilityIndex here and
// GPSLatitudeRef there. A number means something only together with its directory.
constexpr ExifTag Interop(std::uint16_t number, FieldType type)
{
    return {{Directory::Interoperability, number}, type};
}

using enum FieldType;

// This and the next constant are the two ends of the range that IsWindowsText tests, as well as
// numbers in the table. Changing either one changes both uses.
constexpr std::uint16_t kWindowsTitle = 0x9C9B;
constexpr std::uint16_t kWindowsSubject = 0x9C9F;

/// Every tag of the tables of the EXIF standard (version 2.32), by the names it gives them, with the type that it
/// gives first. A tag that an older version named otherwise comes a second time under its old name.
constexpr NamedTag kStandardTags[] = {
    // The picture's own directory, which the thumbnail's shares.
    {"ImageWidth", Tags::kImageWidth},
    {"ImageLength", Tags::kImageLength},
    {"BitsPerSample", Image(0x0102, Short)},
    {IImageMetadata::TAG_COMPRESSION, Tags::kCompression},
    {"PhotometricInterpretation", Image(0x0106, Short)},
    {"ImageDescription", Image(0x010E, Ascii)},
    {"Make", Image(0x010F, Ascii)},
    {"Model", Image(0x0110, Ascii)},
    {"StripOffsets", Image(0x0111, Long), Access::LaidOut},
    {IImageMetadata::TAG_ORIENTATION, Tags::kOrientation},
    {"SamplesPerPixel", Image(0x0115, Short)},
    {"RowsPerStrip", Image(0x0116, Long)},
    {"StripByteCounts", Image(0x0117, Long), Access::LaidOut},
    {IImageMetadata::TAG_XRESOLUTION, Tags::kXResolution},
    {IImageMetadata::TAG_YRESOLUTION, Tags::kYResolution},
    {"PlanarConfiguration", Image(0x011C, Short)},
    {IImageMetadata::TAG_RESOLUTION_UOM, Tags::kResolutionUnit},
    {"TransferFunction", Image(0x012D, Short)},
    {"Software", Image(0x0131, Ascii)},
    {"DateTime", Image(0x0132, Ascii)},
    {"Artist", Image(0x013B, Ascii)},
    {"WhitePoint", Image(0x013E, Rational)},
    {"PrimaryChromaticities", Image(0x013F, Rational)},
    {"JPEGInterchangeFormat", Image(0x0201, Long), Access::LaidOut},
    {"JPEGInterchangeFormatLength", Image(0x0202, Long), Access::LaidOut},
    {"YCbCrCoefficients", Image(0x0211, Rational)},
    {"YCbCrSubSampling", Image(0x0212, Short)},
    {"YCbCrPositioning", Image(0x0213, Short)},
    {"ReferenceBlackWhite", Image(0x0214, Rational)},
    {"Copyright", Image(0x8298, Ascii)},
    // Windows keeps these in UTF-16, little-endian whatever the block's order, as bytes with a terminator.
    {"XPTitle", Image(kWindowsTitle, Byte)},
    {"XPComment", Image(0x9C9C, Byte)},
    {"XPAuthor", Image(0x9C9D, Byte)},
    {"XPKeywords", Image(0x9C9E, Byte)},
    {"XPSubject", Image(kWindowsSubject, Byte)},
    {"ExifIFDPointer", Image(0x8769, Long), Access::LaidOut},
    {"GPSInfoIFDPointer", Image(0x8825, Long), Access::LaidOut},

    // The EXIF directory.
    {"ExposureTime", Photo(0x829A, Rational)},
    {"FNumber", Photo(0x829D, Rational)},
    {"ExposureProgram", Photo(0x8822, Short)},
    {"SpectralSensitivity", Photo(0x8824, Ascii)},
    {"PhotographicSensitivity", Photo(0x8827, Short)},
    {"ISOSpeedRatings", Photo(0x8827, Short)},
    {"OECF", Photo(0x8828, Undefined)},
    {"SensitivityType", Photo(0x8830, Short)},
    {"StandardOutputSensitivity", Photo(0x8831, Long)},
    {"RecommendedExposureIndex", Photo(0x8832, Long)},
    {"ISOSpeed", Photo(0x8833, Long)},
    {"ISOSpeedLatitudeyyy", Photo(0x8834, Long)},
    {"ISOSpeedLatitudezzz", Photo(0x8835, Long)},
    {"ExifVersion", Photo(0x9000, Undefined)},
    {"DateTimeOriginal", Photo(0x9003, Ascii)},
    {"DateTimeDigitized", Photo(0x9004, Ascii)},
    {"OffsetTime", Photo(0x9010, Ascii)},
    {"OffsetTimeOriginal", Photo(0x9011, Ascii)},
    {"OffsetTimeDigitized", Photo(0x9012, Ascii)},
    {"ComponentsConfiguration", Photo(0x9101, Undefined)},
    {"CompressedBitsPerPixel", Photo(0x9102, Rational)},
    {"ShutterSpeedValue", Photo(0x9201, SignedRational)},
    {"ApertureValue", Photo(0x9202, Rational)},
    {"BrightnessValue", Photo(0x9203, SignedRational)},
    {"ExposureBiasValue", Photo(0x9204, SignedRational)},
    {"MaxApertureValue", Photo(0x9205, Rational)},
    {"SubjectDistance", Photo(0x9206, Rational)},
    {"MeteringMode", Photo(0x9207, Short)},
    {"LightSource", Photo(0x9208, Short)},
    {"Flash", Photo(0x9209, Short)},
    {"FocalLength", Photo(0x920A, Rational)},
    {"SubjectArea", Photo(0x9214, Short)},
    {"MakerNote", Tags::kMakerNote},
    {"UserComment", Photo(0x9286, Undefined)},
    {"SubSecTime", Photo(0x9290, Ascii)},
    {"SubSecTimeOriginal", Photo(0x9291, Ascii)},
    {"SubSecTimeDigitized", Photo(0x9292, Ascii)},
    {"Temperature", Photo(0x9400, SignedRational)},
    {"Humidity", Photo(0x9401, Rational)},
    {"Pressure", Photo(0x9402, Rational)},
    {"WaterDepth", Photo(0x9403, SignedRational)},
    {"Acceleration", Photo(0x9404, Rational)},
    {"CameraElevationAngle", Photo(0x9405, SignedRational)},
    {"FlashpixVersion", Photo(0xA000, Undefined)},
    {"ColorSpace", Photo(0xA001, Short)},
    {"PixelXDimension", Tags::kPixelXDimension},
    {"PixelYDimension", Tags::kPixelYDimension},
    {"RelatedSoundFile", Photo(0xA004, Ascii)},
    {"InteroperabilityIFDPointer", Photo(0xA005, Long), Access::LaidOut},
    {"FlashEnergy", Photo(0xA20B, Rational)},
    {"SpatialFrequencyResponse", Photo(0xA20C, Undefined)},
    {"FocalPlaneXResolution", Photo(0xA20E, Rational)},
    {"FocalPlaneYResolution", Photo(0xA20F, Rational)},
    {"FocalPlaneResolutionUnit", Photo(0xA210, Short)},
    {"SubjectLocation", Photo(0xA214, Short)},
    {"ExposureIndex", Photo(0xA215, Rational)},
    {"SensingMethod", Photo(0xA217, Short)},
    {"FileSource", Photo(0xA300, Undefined)},
    {"SceneType", Photo(0xA301, Undefined)},
    {"CFAPattern", Photo(0xA302, Undefined)},
    {"CustomRendered", Photo(0xA401, Short)},
    {"ExposureMode", Photo(0xA402, Short)},
    {"WhiteBalance", Photo(0xA403, Short)},
    {"DigitalZoomRatio", Photo(0xA404, Rational)},
    {"FocalLengthIn35mmFilm", Photo(0xA405, Short)},
    {"SceneCaptureType", Photo(0xA406, Short)},
    {"GainControl", Photo(0xA407, Short)},
    {"Contrast", Photo(0xA408, Short)},
    {"Saturation", Photo(0xA409, Short)},
    {"Sharpness", Photo(0xA40A, Short)},
    {"DeviceSettingDescription", Photo(0xA40B, Undefined)},
    {"SubjectDistanceRange", Photo(0xA40C, Short)},
    {"ImageUniqueID", Photo(0xA420, Ascii)},
    {"CameraOwnerName", Photo(0xA430, Ascii)},
    {"BodySerialNumber", Photo(0xA431, Ascii)},
    {"LensSpecification", Photo(0xA432, Rational)},
    {"LensMake", Photo(0xA433, Ascii)},
    {"LensModel", Photo(0xA434, Ascii)},
    {"LensSerialNumber", Photo(0xA435, Ascii)},
    {"CompositeImage", Photo(0xA460, Short)},
    {"SourceImageNumberOfCompositeImage", Photo(0xA461, Short)},
    {"SourceExposureTimesOfCompositeImage", Photo(0xA462, Undefined)},
    {"Gamma", Photo(0xA500, Rational)},

    // The GPS directory.
    {"GPSVersionID", Gps(0x0000, Byte)},
    {"GPSLatitudeRef", Gps(0x0001, Ascii)},
    {"GPSLatitude", Gps(0x0002, Rational)},
    {"GPSLongitudeRef", Gps(0x0003, Ascii)},
    {"GPSLongitude", Gps(0x0004, Rational)},
    {"GPSAltitudeRef", Gps(0x0005, Byte)},
    {"GPSAltitude", Gps(0x0006, Rational)},
    {"GPSTimeStamp", Gps(0x0007, Rational)},
    {"GPSSatellites", Gps(0x0008, Ascii)},
    {"GPSStatus", Gps(0x0009, Ascii)},
    {"GPSMeasureMode", Gps(0x000A, Ascii)},
    {"GPSDOP", Gps(0x000B, Rational)},
    {"GPSSpeedRef", Gps(0x000C, Ascii)},
    {"GPSSpeed", Gps(0x000D, Rational)},
    {"GPSTrackRef", Gps(0x000E, Ascii)},
    {"GPSTrack", Gps(0x000F, Rational)},
    {"GPSImgDirectionRef", Gps(0x0010, Ascii)},
    {"GPSImgDirection", Gps(0x0011, Rational)},
    {"GPSMapDatum", Gps(0x0012, Ascii)},
    {"GPSDestLatitudeRef", Gps(0x0013, Ascii)},
    {"GPSDestLatitude", Gps(0x0014, Rational)},
    {"GPSDestLongitudeRef", Gps(0x0015, Ascii)},
    {"GPSDestLongitude", Gps(0x0016, Rational)},
    {"GPSDestBearingRef", Gps(0x0017, Ascii)},
    {"GPSDestBearing", Gps(0x0018, Rational)},
    {"GPSDestDistanceRef", Gps(0x0019, Ascii)},
    {"GPSDestDistance", Gps(0x001A, Rational)},
    {"GPSProcessingMethod", Gps(0x001B, Undefined)},
    {"GPSAreaInformation", Gps(0x001C, Undefined)},
    {"GPSDateStamp", Gps(0x001D, Ascii)},
    {"GPSDifferential", Gps(0x001E, Short)},
    {"GPSHPositioningError", Gps(0x001F, Rational)},

    // The interoperability directory.
    {"InteroperabilityIndex", Interop(0x0001, Ascii)},
    {"InteroperabilityVersion", Interop(0x0002, Undefined)},
};

// Gives nothing for a text without the prefix and for a malformed number alike, so FindTag goes on
// to look for either as a name.
std::optional<std::uint16_t> ParseTagNumber(std::string_view name)
{
    std::uint16_t number = 0;
    // The prefix has to be removed first, because from_chars does not accept one in base 16. Only
    // this function's own view of the text is shortened.
    if (!Codecs::Consume(name, "0x"))
        return std::nullopt;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number, 16);
    // Both conditions are needed: "0x12345" overflows 16 bits and sets the error, while "0x01zz"
    // parses as 1 but stops before the end. Fewer than four digits are fine: "0x10F" is 0x010F.
    return error == std::errc() && end == name.data() + name.size() ? std::optional(number) : std::nullopt;
}

// The result points into the constant table, so it stays valid and nobody has to free it. It is
// null for a tag that the table does not list.
const NamedTag* FindNamed(const ExifKey& key)
{
    // The comparison is that of ExifKey, so directory and number count and the type does not. The
    // first row wins: 0x8827 is found as PhotographicSensitivity, and ISOSpeedRatings, which
    // stands after it, serves only lookups by name.
    for (const NamedTag& standard : kStandardTags)
        if (standard.Tag == key)
            return &standard;
    return nullptr;
}

} // namespace

std::optional<Directory> FindDirectory(std::string_view block)
{
    // Names are compared exactly, so case matters. An unknown block gives nothing rather than a
    // default directory, in which the tag's number could mean something else.
    if (block == IImageMetadata::BLOCK_IMAGE)
        return Directory::Image;
    if (block == IImageMetadata::BLOCK_PHOTO)
        return Directory::Photo;
    if (block == IImageMetadata::BLOCK_GPS)
        return Directory::Gps;
    if (block == IImageMetadata::BLOCK_INTEROP)
        return Directory::Interoperability;
    return std::nullopt;
}

std::optional<ExifTag> FindTag(Directory directory, std::string_view name)
{
    // A number is tried before a name, and a listed one gets its proper type: "0x010F" in the
    // Image directory gives the same tag as "Make", of type Ascii.
    if (const std::optional<std::uint16_t> number = ParseTagNumber(name)) {
        const NamedTag* standard = FindNamed({directory, *number});
        // With the undefined type, Exif takes and gives the value as raw bytes instead of parsing
        // it as numbers.
        return standard ? standard->Tag : ExifTag{{directory, *number}, FieldType::Undefined};
    }
    // The directory must match too, so "Make" is not found in the Photo directory even though the
    // table has it.
    for (const NamedTag& standard : kStandardTags)
        if (standard.Tag.Home == directory && standard.Name == name)
            return standard.Tag;
    return std::nullopt;
}

std::string TagName(const ExifKey& key)
{
    // The first name in the table is the one given. A tag that was set as "ISOSpeedRatings"
    // therefore comes back as "PhotographicSensitivity", and FindTag takes both.
    if (const NamedTag* standard = FindNamed(key))
        return std::string(standard->Name);
    constexpr std::size_t kDigits = 4;
    std::string name = "0x";
    // Runs from the highest digit to the lowest, with shifts of 12, 8, 4 and 0 bits: 0xC4A5 gives
    // C, 4, A, 5. Leading zeros stay, so 0x001F becomes "0x001F". The test comes before the
    // decrement because the unsigned counter cannot go below 0.
    for (std::size_t digit = kDigits; digit-- > 0;)
        name += "0123456789ABCDEF"[(key.Number >> (4 * digit)) & 0xF];
    // FindTag reads this form back to the same directory and number, so an unlisted tag survives
    // the way out and in again.
    return name;
}

// Goes by the table alone: a tag that has no row there gives false. A new row for an offset or a
// length therefore needs LaidOut, or it counts as settable.
bool IsLaidOutByWriter(const ExifKey& key)
{
    const NamedTag* standard = FindNamed(key);
    return standard && standard->Use == Access::LaidOut;
}

// Callers need this because the table gives these tags the type Byte, for which Exif::GetText
// returns a list of numbers: the title "A" with its terminator would read "65 0 0 0".
bool IsWindowsText(const ExifKey& key)
{
    // Both ends belong to the range, which holds the five numbers from 0x9C9B to 0x9C9F; XPAuthor
    // (0x9C9D) lies inside. The same numbers in another directory do not count.
    return key.Home == Directory::Image && key.Number >= kWindowsTitle && key.Number <= kWindowsSubject;
}

} // namespace Dravik::Proc::Metadata
