/*
 * Checks that EXIF tags are found by name or number within their blocks, and that values set on
 * the metadata reach saved files in a form that exiftool reads back. The path is the same for most
 * checks: exiftool writes a small JPEG, LoadMetadata reads it, values are set, and Embed puts them
 * into a newly encoded picture for exiftool to read. A known tag without a value reads as
 * "absent", while an unknown name or block throws. GoogleTest builds a new fixture for each test,
 * so the loaded metadata of one test does not carry over to the next.
 */
#include "ImageFiles.h"

#include <Dravik/Core/Exception.h>

namespace Dravik::Test {
namespace {

using namespace Proc;
using namespace std::string_literals;
using Names = IImageMetadata;
using testing::HasSubstr;
using testing::Not;

std::string Get(const Ptr<IImageMetadata>& metadata, const std::string& block, const std::string& tag)
{
    // A known tag that the metadata lacks comes back as a property with no values, so the count
    // must be checked before the text is taken.
    const Core::Property value = metadata->GetValue(Names::EXIF, block, tag);
    return value.Count() == 0 ? "absent" : value[Names::TEXT_VALUE].GetString();
}

/// The description of what the call throws; empty when it does not throw.
std::string Failure(const std::function<void()>& call)
{
    // An empty result also fails the HasSubstr checks below, so they prove both that the call
    // threw and what it said. An exception of another type is not caught here.
    try {
        call();
    } catch (const Exception& error) {
        return GetDescription(error);
    }
    return {};
}

class MetadataNames : public ImageFiles
{
protected:
    void SetUp() override
    {
        // exiftool takes decimals and stores fractions: 2.5 becomes 5/2 and 12.5 becomes 25/2,
        // which are the forms that the first test expects to read.
        Run("convert -size 8x8 gradient:red-blue a.jpg && exiftool -q -overwrite_original -UserComment=Hello -ISO=400"
            " -LensMake=Zeiss -SubjectDistance=2.5 -GPSAltitude=12.5 -InteropIndex=R98 -Make=Acme a.jpg");
        m_metadata = LoadMetadata("a.jpg");
    }

    Ptr<IImageMetadata> m_metadata;
};

TEST_F(MetadataNames, TheStandardsNamesFindTheirTagsInEachBlock)
{
    // The values are std::string because a UserComment starts with an eight-byte character code,
    // here ASCII and three zero bytes. Without the s suffix the literal would end at the first
    // zero and lose "Hello". One tag may have several keys: ISOSpeedRatings,
    // PhotographicSensitivity and 0x8827 must all give 400.
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {Names::BLOCK_PHOTO, "UserComment", "ASCII\0\0\0Hello"s},
        {Names::BLOCK_PHOTO, "ISOSpeedRatings", "400"}, // The older standard's name.
        {Names::BLOCK_PHOTO, "PhotographicSensitivity", "400"},
        {Names::BLOCK_PHOTO, "0x8827", "400"},
        {Names::BLOCK_PHOTO, "ExifVersion", "0232"},
        {Names::BLOCK_PHOTO, "SubjectDistance", "5/2"},
        {Names::BLOCK_PHOTO, "LensMake", "Zeiss"},
        {Names::BLOCK_PHOTO, "ColorSpace", "65535"},
        {Names::BLOCK_PHOTO, "BodySerialNumber", "absent"},
        {Names::BLOCK_IMAGE, "Make", "Acme"},
        {Names::BLOCK_GPS, "GPSVersionID", "2 3 0 0"},
        {Names::BLOCK_GPS, "GPSAltitude", "25/2"},
        {Names::BLOCK_INTEROP, "InteroperabilityIndex", "R98"},
        {Names::BLOCK_INTEROP, "0x0001", "R98"},
    };
    for (const auto& [block, name, value] : cases)
        EXPECT_EQ(Get(m_metadata, block, name), value) << block << "." << name;

    // Fractions go in as text, with spaces between the items of a list: 28/10 is what exiftool
    // later shows as 2.8.
    const std::tuple<const char*, const char*, std::string> set[] = {
        {Names::BLOCK_PHOTO, "UserComment", "ASCII\0\0\0Bye"s},
        {Names::BLOCK_PHOTO, "ISOSpeedRatings", "800"},
        {Names::BLOCK_PHOTO, "LensSpecification", "24/1 70/1 28/10 28/10"},
        {Names::BLOCK_PHOTO, "SceneCaptureType", "2"},
        {Names::BLOCK_IMAGE, "Artist", "Me"},
        {Names::BLOCK_GPS, "GPSAltitudeRef", "1"},
        {Names::BLOCK_INTEROP, "InteroperabilityIndex", "THM"},
    };
    for (const auto& [block, name, value] : set)
        m_metadata->SetValue(Names::EXIF, block, name, value);
    // The picture is encoded anew and is not a.jpg, so the tags found in saved.jpg must have come
    // through the metadata object.
    Write("saved.jpg", m_metadata->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr));
    // -Warning is asked for although no line is expected for it: a complaint by exiftool would add
    // one and fail the comparison.
    EXPECT_EQ(Tags("saved.jpg", "-UserComment -ISO -LensInfo -SceneCaptureType -Artist -GPSAltitudeRef -InteropIndex"
                                " -Warning"),
              "Bye\n800\n24 70 2.8 2.8\n2\nMe\n1\nTHM\n");
}

TEST_F(MetadataNames, TheNewerTagsGoByNameOrNumberAndAreWrittenWithTheirOwnTypes)
{
    // By exiftool's names, which differ from the standard's for some, and as it reads the values.
    const struct
    {
        const char* Name;
        const char* Number;
        // Holds zero bytes in the last case: two big-endian 32-bit numbers, 1 and 4, which
        // exiftool reads as the exposure time 0.25.
        std::string Value;
        // Serves twice: the part before the first colon is the tag to ask exiftool for, and the
        // whole is the line it must print.
        const char* Reading;
    } cases[] = {
        {"OffsetTime", "0x9010", "+02:00", "OffsetTime: +02:00"},
        {"OffsetTimeOriginal", "0x9011", "+01:00", "OffsetTimeOriginal: +01:00"},
        {"OffsetTimeDigitized", "0x9012", "-05:00", "OffsetTimeDigitized: -05:00"},
        {"Temperature", "0x9400", "-5/2", "AmbientTemperature: -2.5"},
        {"Humidity", "0x9401", "91/2", "Humidity: 45.5"},
        {"Pressure", "0x9402", "1013/1", "Pressure: 1013"},
        {"WaterDepth", "0x9403", "-3/2", "WaterDepth: -1.5"},
        {"Acceleration", "0x9404", "49/5", "Acceleration: 9.8"},
        {"CameraElevationAngle", "0x9405", "-45/1", "CameraElevationAngle: -45"},
        {"CompositeImage", "0xA460", "2", "CompositeImage: 2"},
        {"SourceImageNumberOfCompositeImage", "0xA461", "3 2", "CompositeImageCount: 3 2"},
        {"SourceExposureTimesOfCompositeImage", "0xA462", "\0\0\0\1\0\0\0\4"s,
         "CompositeImageExposureTimes: 0.25"}, // Its own structure, in the block's byte order: big-endian here.
    };
    for (const bool byNumber : {false, true}) {
        SCOPED_TRACE(byNumber ? "by number" : "by name");
        // Loaded again for each pass, so that values set by name cannot make the pass by number
        // succeed.
        const Ptr<IImageMetadata> metadata = LoadMetadata("a.jpg");
        std::string tags;
        std::string expected;
        for (const auto& test : cases) {
            const char* key = byNumber ? test.Number : test.Name;
            metadata->SetValue(Names::EXIF, Names::BLOCK_PHOTO, key, test.Value);
            EXPECT_EQ(Get(metadata, Names::BLOCK_PHOTO, key), test.Value) << key;
            // Only the first colon ends the tag's name, as values may hold colons too:
            // "OffsetTime: +02:00" gives " -ExifIFD:OffsetTime".
            tags += " -ExifIFD:" + std::string(test.Reading).substr(0, std::string_view(test.Reading).find(':'));
            expected += test.Reading + "\n"s;
        }
        Write("saved.jpg", metadata->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr));
        // exiftool prints tags in the order of the request, so the options and the expected lines
        // are gathered in the same loop. With -n it gives plain numbers, such as 45.5 for 91/2.
        EXPECT_EQ(Run("exiftool -s -s -n" + tags + " saved.jpg"), expected);
        // Each type is the standard's, or the check says which is not.
        EXPECT_EQ(Run("exiftool -s -s -validate -warning -a saved.jpg"), "Validate: OK\n");
    }
}

TEST_F(MetadataNames, WindowsTagsGoByNameOrNumberAsTextAndAreWrittenAsBytes)
{
    // Windows keeps them in UTF-16 in values of bytes; a host gives and takes them as UTF-8 text, as the others.
    Run("exiftool -q -o xp.jpg '-XPTitle=Harbour Åse' a.jpg");
    // Here exiftool stored the value, so this checks the decoding alone, before anything is set
    // through the metadata.
    EXPECT_EQ(Get(LoadMetadata("xp.jpg"), Names::BLOCK_IMAGE, "XPTitle"), "Harbour Åse");
    // A file without them has no type to give them.
    const Ptr<IImageMetadata>& metadata = m_metadata;
    // The letters outside ASCII show a wrong conversion: the euro sign takes three bytes in UTF-8
    // but two in UTF-16.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"XPTitle", "0x9C9B", "Quay €", "XPTitle"},    {"XPComment", "0x9C9C", "Evening", "XPComment"},
        {"XPAuthor", "0x9C9D", "Åse", "XPAuthor"},     {"XPKeywords", "0x9C9E", "harbour;boats", "XPKeywords"},
        {"XPSubject", "0x9C9F", "Boats", "XPSubject"},
    };
    for (const bool byNumber : {false, true}) {
        SCOPED_TRACE(byNumber ? "by number" : "by name");
        std::string tags;
        std::string expected;
        for (const auto& [name, number, value, reading] : cases) {
            metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, byNumber ? number : name, value);
            // Read back under both keys whichever one set it, since name and number must lead to
            // the same tag.
            EXPECT_EQ(Get(metadata, Names::BLOCK_IMAGE, name), value);
            EXPECT_EQ(Get(metadata, Names::BLOCK_IMAGE, number), value);
            tags += " -IFD0:"s + reading;
            expected += reading + ": "s + value + "\n";
        }
        for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF}) {
            SCOPED_TRACE(codecId);
            Write("saved", metadata->Embed(Encode(Gradient(4, 4), codecId), nullptr));
            EXPECT_EQ(Run("exiftool -s -s" + tags + " saved"), expected);
            // Only a complaint that gives one of these tags' numbers counts; other warnings from
            // the validation are let through.
            EXPECT_THAT(Run("exiftool -s -s -validate -warning -a saved"), Not(HasSubstr("0x9c")));
            // The verbose dump shows the type stored with each entry, which the plain reading does
            // not. The pattern leaves the byte count open but demands int8u.
            const std::string layout = Run("exiftool -v3 saved");
            for (const char* tag : {"9c9b", "9c9c", "9c9d", "9c9e", "9c9f"})
                EXPECT_THAT(layout, testing::ContainsRegex("Tag 0x"s + tag + " \\([0-9]+ bytes, int8u\\["));
        }
    }
}

TEST_F(MetadataNames, AnUnknownNameOrBlockIsSaidToBeUnknownAndChangesNothing)
{
    // A name counts only within its own block, so Make is unknown in the photo block though the
    // image block has it. "0x" has the prefix of a number but no digits, and is reported as an
    // unknown name.
    const std::pair<const char*, const char*> unknown[] = {
        {Names::BLOCK_PHOTO, "Mood"},
        {Names::BLOCK_PHOTO, "Make"}, // A name of another block.
        {Names::BLOCK_IMAGE, "UserComment"},
        {Names::BLOCK_GPS, "0x"},
    };
    for (const auto& [block, name] : unknown) {
        EXPECT_THAT(Failure([&] { m_metadata->SetValue(Names::EXIF, block, name, "1"); }),
                    HasSubstr("no EXIF tag named \""s + name + "\" in the block " + block));
        // Reading throws too, unlike reading a known tag that merely has no value, such as
        // BodySerialNumber in the first test.
        EXPECT_THAT(Failure([&] { m_metadata->GetValue(Names::EXIF, block, name); }),
                    HasSubstr("no EXIF tag named \""s + name + "\""));
    }
    // LensMake is a real tag name, so the message must blame the block.
    EXPECT_THAT(Failure([&] { m_metadata->SetValue(Names::EXIF, "Lens", "LensMake", "1"); }),
                HasSubstr("no EXIF block named \"Lens\""));
    // What a writer lays out itself cannot be set.
    EXPECT_THAT(Failure([&] { m_metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "ExifIFDPointer", "8"); }),
                HasSubstr("laid out"));
    // The failed attempt to set Make in the photo block must not have reached the tag of that name
    // here.
    EXPECT_EQ(Get(m_metadata, Names::BLOCK_IMAGE, "Make"), "Acme");
}

} // namespace
} // namespace Dravik::Test
