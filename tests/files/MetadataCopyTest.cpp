#include "ImageFiles.h"

#include <zlib.h>

#include <set>
#include <sstream>

namespace Dravik::Test {
namespace {

using namespace Proc;
using namespace std::string_literals;
using Names = IImageMetadata;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

std::string BigEndian(std::uint64_t value, std::size_t size)
{
    std::string bytes;
    for (std::size_t i = size; i-- > 0;)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

/// Tag, type and value of a directory entry.
struct Entry
{
    std::uint16_t Tag;
    std::uint16_t Type;
    std::string Value;
};

std::size_t DirectorySize(std::size_t entries)
{
    return 2 + 12 * entries + 4;
}

/// A big-endian directory that stands at `at`, followed by the values that do not fit their entries. Offsets count
/// from the start of the block; the count of an ASCII value is its length.
std::string MakeDirectory(const std::vector<Entry>& entries, std::size_t at)
{
    std::string directory = BigEndian(entries.size(), 2);
    std::string values;
    const std::size_t valuesAt = at + DirectorySize(entries.size());
    for (const auto& [tag, type, value] : entries) {
        const std::size_t itemSize = type == 3 ? 2 : type == 4 ? 4 : type == 5 || type == 10 ? 8 : 1;
        std::string slot = value;
        if (value.size() > 4) {
            slot = BigEndian(valuesAt + values.size(), 4);
            values += value + std::string(value.size() % 2, '\0');
        }
        slot.resize(4, '\0');
        directory += BigEndian(tag, 2) + BigEndian(type, 2) + BigEndian(value.size() / itemSize, 4) + slot;
    }
    return directory + BigEndian(0, 4) + values;
}

/// An EXIF block of a first directory and its EXIF directory, with `more` after them. `first` and `exif` make their
/// directory for its offset.
std::string MakeExif(const std::function<std::vector<Entry>(std::size_t exifAt, std::size_t moreAt)>& first,
                     const std::vector<Entry>& exif, const std::string& more = {})
{
    constexpr std::size_t kFirst = 8;
    const std::size_t exifAt = kFirst + MakeDirectory(first(0, 0), kFirst).size();
    const std::size_t moreAt = exifAt + MakeDirectory(exif, exifAt).size();
    return "MM\0*"s + BigEndian(kFirst, 4) + MakeDirectory(first(exifAt, moreAt), kFirst) +
           MakeDirectory(exif, exifAt) + more;
}

/// Some IPTC datasets of one record.
std::string MakeIptc(std::uint8_t record, const std::vector<std::pair<std::uint8_t, std::string>>& datasets)
{
    std::string iptc;
    for (const auto& [number, data] : datasets)
        iptc += "\x1C"s + static_cast<char>(record) + static_cast<char>(number) + BigEndian(data.size(), 2) + data;
    return iptc;
}

/// A Photoshop resource that holds IPTC.
std::string MakeIptcResource(const std::string& iptc)
{
    return "8BIM\x04\x04\0\0"s + BigEndian(iptc.size(), 4) + iptc + std::string(iptc.size() % 2, '\0');
}

std::string Segment(char marker, const std::string& payload)
{
    return "\xFF"s + marker + BigEndian(payload.size() + 2, 2) + payload;
}

class MetadataCopy : public ImageFiles
{
protected:
    /// Opens a file and saves it again, with the metadata going through its text form as in a restored session.
    void Resave(const std::string& from, const std::string& to, const char* codecId, const Ptr<IBlob>& thumbnail = {})
    {
        const Ptr<IImageMetadata> metadata = LoadMetadata(from);
        const FramePtr frame = Load(from, metadata);
        std::string text;
        metadata->Write(Core::DataOutputString::Create(text));
        const Ptr<IImageMetadata> restored = ImageMetadata::Create();
        restored->Read(Core::DataInputString::Create(text));
        Write(to, restored->Embed(Encode(frame, codecId), thumbnail));
    }

    /// A JPEG file of our encoder with `segments` after its JFIF segment.
    void WriteJpeg(const std::string& name, const std::string& segments)
    {
        const std::string jpeg = ToText(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG));
        Write(name, std::string(jpeg).insert(20, segments)); // After the start and the JFIF segment.
    }

    void WriteJpegWithExif(const std::string& name, const std::string& exif)
    {
        WriteJpeg(name, Segment('\xE1', "Exif\0\0"s + exif));
    }

    /// What exiftool warns of, a line each, when it validates the file. A tag that both JPEG and TIFF require is
    /// missing alike in either.
    std::set<std::string> Warnings(const std::string& name)
    {
        std::istringstream lines(Run("exiftool -validate -warning -a -s3 " + name));
        std::set<std::string> warnings;
        for (std::string line; std::getline(lines, line);) {
            for (const std::string format : {"JPEG ", "TIFF "})
                if (line.starts_with("Missing required " + format))
                    line.erase(line.find(format), format.size());
            if (!line.empty() && line != "OK" &&
                !std::isdigit(static_cast<unsigned char>(line.front()))) // Not the count.
                warnings.insert(line);
        }
        return warnings;
    }

    /// What exiftool warns of in `copy` and not in `original`.
    std::set<std::string> NewWarnings(const std::string& original, const std::string& copy)
    {
        std::set<std::string> added;
        std::ranges::set_difference(Warnings(copy), Warnings(original), std::inserter(added, added.end()));
        return added;
    }

    /// What libtiff warns of as ImageMagick reads the file, its EXIF included.
    std::string LibtiffWarnings(const std::string& name)
    {
        return Run("identify -verbose " + name + " 2>&1 >/dev/null");
    }
};

const char* const kCodecs[] = {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF};

/// As Kodak's camera backs write it: no maker note, but a directory of the maker's own that the first directory points
/// to, and an interoperability pointer that points back at the first directory.
std::string MakeExifWithPrivateDirectory()
{
    const std::vector<Entry> own{{0x03E9, 2, "PB645M.TIF\0"s},
                                 {0x03EB, 3, BigEndian(12, 2)},
                                 {0x03F3, 10, BigEndian(0xFFFFFFFF, 4) + BigEndian(3, 4)},
                                 {0x0414, 2, "XV 2.1\0"s}};
    const auto first = [](std::size_t exifAt, std::size_t ownAt) {
        return std::vector<Entry>{{0x010F, 2, "Kodak\0"s},
                                  {0x0110, 2, "DCS Pro Back\0"s},
                                  {0x8290, 4, BigEndian(ownAt, 4)},
                                  {0x8769, 4, BigEndian(exifAt, 4)}};
    };
    const std::vector<Entry> exif{{0x829A, 5, BigEndian(1, 4) + BigEndian(60, 4)}, {0xA005, 4, BigEndian(8, 4)}};
    const std::size_t ownAt = MakeExif(first, exif).size();
    return MakeExif(first, exif, MakeDirectory(own, ownAt));
}

TEST_F(MetadataCopy, APrivateDirectoryKeepsItsValuesInEveryCopy)
{
    WriteJpegWithExif("a.jpg", MakeExifWithPrivateDirectory());
    const auto tags = [&](const std::string& name) {
        return Run("exiftool -a -u -s -n -G1 -KodakIFD:all -IFD0:Make -IFD0:Model -ExposureTime " + name);
    };
    const std::string original = tags("a.jpg");
    ASSERT_THAT(original, HasSubstr("PB645M.TIF"));
    ASSERT_THAT(original, HasSubstr("XV 2.1"));
    Resave("a.jpg", "a.tif", Codec::CODEC_ID_TIFF);
    for (const char* source : {"a.jpg", "a.tif"}) {
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            EXPECT_EQ(tags("copy"), original);
            EXPECT_THAT(NewWarnings("a.jpg", "copy"), IsEmpty());
            Resave("copy", "again", codecId);
            EXPECT_EQ(tags("again"), original);
        }
    }
}

TEST_F(MetadataCopy, IptcComesWholeIntoJpegAndTiffCopies)
{
    const std::string envelope = MakeIptc(1, {{0, BigEndian(4, 2)}, {5, "Newsroom"}});
    const std::string application = MakeIptc(2, {{0, BigEndian(4, 2)}, {90, "Oslo"}, {120, "Harbour at dusk"}});
    const std::string resources = "Photoshop 3.0\0"s;
    WriteJpeg("one.jpg", Segment('\xED', resources + MakeIptcResource(envelope + application)));
    WriteJpeg("resources.jpg", Segment('\xED', resources + MakeIptcResource(envelope) + MakeIptcResource(application)));
    WriteJpeg("segments.jpg", Segment('\xED', resources + MakeIptcResource(envelope)) +
                                  Segment('\xED', resources + MakeIptcResource(application)));
    // exiftool writes the tag as numbers of four bytes; ImageMagick cuts it short, and it has the resources too.
    Run("convert -size 8x8 gradient:red-blue exiftool.tif && exiftool -q -overwrite_original -IPTC:Destination=Newsroom"
        " -IPTC:City=Oslo '-IPTC:Caption-Abstract=Harbour at dusk' exiftool.tif && convert one.jpg magick.tif");
    const std::string iptc = "-IPTC:Destination -IPTC:City -IPTC:Caption-Abstract";
    for (const char* source : {"one.jpg", "resources.jpg", "segments.jpg", "exiftool.tif", "magick.tif"}) {
        for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_TIFF}) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            EXPECT_EQ(Tags("copy", iptc), "Newsroom\nOslo\nHarbour at dusk\n");
            EXPECT_THAT(Run("exiftool -validate -warning -a -s3 copy"), Not(HasSubstr("IPTC")));
            if (codecId == Codec::CODEC_ID_TIFF) {
                EXPECT_THAT(Run("tiffdump copy"), HasSubstr("33723 (0x83bb) LONG (4)"));
                EXPECT_THAT(Run("identify -verbose copy"), HasSubstr("City[2,90]: Oslo"));
            }
        }
    }
}

TEST_F(MetadataCopy, IptcInTheExifOfAJpegReachesATiffCopyBesideThatOfItsPhotoshopSegment)
{
    using Datasets = std::vector<std::pair<std::uint8_t, std::string>>;
    const auto keywords = [](int first, int count) {
        Datasets datasets;
        for (int n = first; n < first + count; ++n)
            datasets.emplace_back(25, "word" + std::to_string(n));
        return datasets;
    };
    const auto listed = [](int first, int count) {
        std::string list;
        for (int n = first; n < first + count; ++n)
            list += (list.empty() ? "word" : "|word") + std::to_string(n);
        return list;
    };
    const std::string version = MakeIptc(2, {{0, BigEndian(4, 2)}});
    const std::string sixteen = version + MakeIptc(2, keywords(0, 15)) + MakeIptc(2, {{90, "Oslo"}});
    const std::string thirtyOne = version + MakeIptc(2, keywords(100, 31));
    // Writers give the tag either type; as numbers of four bytes it is padded.
    const auto withExifIptc = [](std::uint16_t type, std::string iptc) {
        iptc.resize(type == 4 ? (iptc.size() + 3) / 4 * 4 : iptc.size());
        return Segment('\xE1', "Exif\0\0"s + MakeExif(
                                                 [&](std::size_t exifAt, std::size_t) {
                                                     return std::vector<Entry>{{0x010F, 2, "Acme\0"s},
                                                                               {0x83BB, type, iptc},
                                                                               {0x8769, 4, BigEndian(exifAt, 4)}};
                                                 },
                                                 {{0x829A, 5, BigEndian(1, 4) + BigEndian(60, 4)}}));
    };
    const auto photoshop = [](const std::string& iptc) {
        return Segment('\xED', "Photoshop 3.0\0"s + MakeIptcResource(iptc));
    };
    WriteJpeg("exif.jpg", withExifIptc(7, thirtyOne));
    WriteJpeg("both.jpg", withExifIptc(4, thirtyOne) + photoshop(sixteen));
    WriteJpeg("same.jpg", withExifIptc(7, sixteen) + photoshop(sixteen));
    // Those of the Photoshop segment come first, and a value that both hold comes once.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"exif.jpg", listed(100, 31), ""},
        {"both.jpg", listed(0, 15) + "|" + listed(100, 31), "Oslo"},
        {"same.jpg", listed(0, 15), "Oslo"},
    };
    for (const auto& [source, words, city] : cases) {
        SCOPED_TRACE(source);
        ASSERT_EQ(Tags(source, "-IFD0:Make"), "Acme\n");
        Resave(source, "copy.tif", Codec::CODEC_ID_TIFF);
        const std::string iptc = "-sep '|' -IPTC:Keywords -IPTC:City";
        EXPECT_EQ(Tags("copy.tif", iptc), words + "\n" + (city.empty() ? "" : city + "\n"));
        EXPECT_THAT(Run("exiftool -validate -warning -a -s3 copy.tif"), Not(HasSubstr("IPTC")));
        Resave("copy.tif", "again.jpg", Codec::CODEC_ID_MJPEG);
        EXPECT_EQ(Tags("again.jpg", iptc), Tags("copy.tif", iptc));
    }
}

TEST_F(MetadataCopy, TextValuesComeAsTheyReadAndTiffReadersTakeThemCleanly)
{
    // An empty value without its terminator, a blank one, values padded with zeros, and one without its terminator.
    const auto first = [](std::size_t exifAt, std::size_t) {
        return std::vector<Entry>{{0x010E, 2, " \0"s},      {0x010F, 2, "Canon\0\0\0\0\0\0\0"s},
                                  {0x0110, 2, "PowerShot"}, {0x0132, 2, "2001:02:03 04:05:06\0\0\0\0"s},
                                  {0x8298, 2, ""},          {0x8769, 4, BigEndian(exifAt, 4)}};
    };
    WriteJpegWithExif("a.jpg", MakeExif(first, {{0xA434, 2, "EF 50mm\0\0\0\0\0"s}}));
    const std::string text = "-a -G1 -s -ImageDescription -Make -Model -ModifyDate -Copyright -LensModel";
    const std::string original = Run("exiftool " + text + " a.jpg");
    ASSERT_THAT(original, HasSubstr("Copyright"));
    for (const char* codecId : kCodecs) {
        SCOPED_TRACE(codecId);
        Resave("a.jpg", "copy", codecId);
        EXPECT_EQ(Run("exiftool " + text + " copy"), original);
    }
    EXPECT_EQ(LibtiffWarnings("copy"), "");
    const std::string dump = Run("tiffdump copy");
    EXPECT_THAT(dump, HasSubstr("Make (271) ASCII (2) 6<Canon\\0>"));
    EXPECT_THAT(dump, HasSubstr("Model (272) ASCII (2) 10<PowerShot\\0>"));
}

TEST_F(MetadataCopy, CopiesHaveTheTagsThatTheirFormatRequiresOfExif)
{
    // A camera's block that lacks where its chroma lies; a TIFF file and a PNG file with a resolution and no EXIF of
    // their own; a PNG file whose EXIF lacks the picture's size; and a host that sets only the resolution, as the
    // editor does for a BMP file.
    const auto first = [](std::size_t exifAt, std::size_t) {
        return std::vector<Entry>{{0x010F, 2, "Acme\0"s},
                                  {0x011A, 5, BigEndian(72, 4) + BigEndian(1, 4)},
                                  {0x011B, 5, BigEndian(72, 4) + BigEndian(1, 4)},
                                  {0x0128, 3, BigEndian(2, 2)},
                                  {0x8769, 4, BigEndian(exifAt, 4)}};
    };
    WriteJpegWithExif("camera.jpg", MakeExif(first, {{0x9000, 7, "0230"},
                                                     {0x9101, 7, "\1\2\3\0"s},
                                                     {0x9102, 5, BigEndian(2, 4) + BigEndian(1, 4)},
                                                     {0xA000, 7, "0100"},
                                                     {0xA001, 3, BigEndian(1, 2)},
                                                     {0xA002, 4, BigEndian(8, 4)},
                                                     {0xA003, 4, BigEndian(8, 4)}}));
    Run("convert -size 8x8 gradient:red-blue -density 300 -units PixelsPerInch -write a.png -write exif.png a.tif"
        " && exiftool -q -overwrite_original -Make=Acme -ExposureTime=0.004 exif.png");
    const Ptr<IImageMetadata> host = ImageMetadata::Create();
    host->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_XRESOLUTION, "300");
    host->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_YRESOLUTION, "300");
    host->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_RESOLUTION_UOM, Names::VAL_RESOLUTION_UOM_PPI);
    Write("host.jpg", host->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG), nullptr));
    EXPECT_THAT(Warnings("host.jpg"), IsEmpty());
    // A host that gives a JPEG file without EXIF the values of a camera, which make an EXIF directory; pictures that
    // state no resolution, with EXIF and without.
    const Ptr<IImageMetadata> camera = ImageMetadata::Create();
    camera->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "Make", "Acme");
    camera->SetValue(Names::EXIF, Names::BLOCK_PHOTO, "ISOSpeedRatings", "400");
    Write("camera-host.jpg", camera->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG), nullptr));
    EXPECT_THAT(Warnings("camera-host.jpg"), IsEmpty());
    Write("camera-host.tif", camera->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_TIFF), nullptr));
    Run("convert -size 8x8 gradient:red-blue bare.png");
    Resave("bare.png", "bare.tif", Codec::CODEC_ID_TIFF);
    for (const char* tiff : {"camera-host.tif", "bare.tif"})
        EXPECT_EQ(Tags(tiff, "-XResolution -YResolution -ResolutionUnit"), "1\n1\n1\n") << tiff;
    for (const char* source : {"camera.jpg", "a.png", "exif.png", "a.tif", "bare.png"}) {
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId, Encode(Gradient(6, 8), Codec::CODEC_ID_MJPEG));
            EXPECT_THAT(NewWarnings(source, "copy"), IsEmpty());
            Resave("copy", "again", Codec::CODEC_ID_MJPEG);
            EXPECT_THAT(NewWarnings(source, "again"), IsEmpty());
        }
    }
    Resave("camera.jpg", "copy.jpg", Codec::CODEC_ID_MJPEG);
    EXPECT_EQ(Tags("copy.jpg", "-YCbCrPositioning"), "1\n"); // The camera's missing one was none of ours.
}

TEST_F(MetadataCopy, NoCopyCarriesTheLayersOfTheOldPicture)
{
    // Photoshop keeps its layers in a tag of the first directory, and its resources with their thumbnail in another.
    const std::string layers =
        "Adobe Photoshop Document Data Block\0008BIMLayr"s + BigEndian(16, 4) + "old layer pixels";
    const std::string resources = "8BIM\x04\x0C\0\0"s + BigEndian(18, 4) + "old thumbnail here";
    Write("layers.bin", layers);
    Write("long.bin", layers + std::string(100000, 'l'));
    Run("convert -size 8x8 gradient:red-blue a.tif && convert a.tif a.png && convert a.tif a.jpg && cp a.tif long.tif"
        " && for f in a.tif a.png a.jpg; do exiftool -q -overwrite_original -Make=Acme '-ImageSourceData<=layers.bin' "
        "$f; done && exiftool -q -overwrite_original -Make=Acme '-ImageSourceData<=long.bin' long.tif");
    // Layers far longer than the tags that a TIFF file gives do not take their place, and are not said to.
    EXPECT_EQ(MetadataWarnings("long.tif"), "");
    WriteJpegWithExif("resources.jpg", MakeExif(
                                           [&](std::size_t exifAt, std::size_t) {
                                               return std::vector<Entry>{{0x010F, 2, "Acme\0"s},
                                                                         {0x8649, 1, resources},
                                                                         {0x8769, 4, BigEndian(exifAt, 4)}};
                                           },
                                           {{0x829A, 5, BigEndian(1, 4) + BigEndian(60, 4)}}));
    for (const char* source : {"a.tif", "long.tif", "a.png", "a.jpg", "resources.jpg"}) {
        ASSERT_EQ(Tags(source, "-IFD0:Make"), "Acme\n") << source;
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            EXPECT_EQ(Tags("copy", "-IFD0:Make"), "Acme\n");
            EXPECT_THAT(Warnings("copy"), Not(Contains(HasSubstr("0x935c"))));
            EXPECT_EQ(Read("copy").find("old layer pixels"), std::string::npos);
            EXPECT_EQ(Read("copy").find("old thumbnail here"), std::string::npos);
            EXPECT_EQ(Run("identify copy 2>&1 >/dev/null"), "");
        }
    }
}

TEST_F(MetadataCopy, OnlyJpegCopiesHaveAnInteroperabilityDirectory)
{
    // EXIF defines the directory for JPEG files alone; TIFF readers warn of it.
    Run("convert -size 8x8 gradient:red-blue a.jpg && exiftool -q -overwrite_original -Make=Acme -InteropIndex=R98 "
        "-ExposureTime=0.004 a.jpg");
    for (const char* codecId : kCodecs) {
        SCOPED_TRACE(codecId);
        Resave("a.jpg", "copy", codecId);
        const bool tiff = codecId == Codec::CODEC_ID_TIFF;
        EXPECT_EQ(Tags("copy", "-Make -ExposureTime -InteropIndex"), tiff ? "Acme\n0.004\n" : "Acme\n0.004\nR98\n");
        EXPECT_THAT(NewWarnings("a.jpg", "copy"), IsEmpty());
        if (tiff) {
            EXPECT_EQ(LibtiffWarnings("copy"), "");
        }
        Resave("copy", "again.jpg", Codec::CODEC_ID_MJPEG);
        EXPECT_EQ(Tags("again.jpg", "-InteropIndex"), tiff ? "" : "R98\n");
    }
}

TEST_F(MetadataCopy, ATiffCopyHoldsOnceTheIptcDatasetsThatMayComeOnce)
{
    // The Photoshop segment and the EXIF each hold a value of datasets that may come once, and keywords, which may
    // repeat. The segment's values win.
    const std::string photoshop =
        MakeIptc(2, {{0, BigEndian(4, 2)}, {5, "Evening"}, {25, "harbour"}, {90, "Oslo"}, {105, "At dusk"}});
    const std::string exif =
        MakeIptc(2, {{0, BigEndian(1, 2)}, {5, "Morning"}, {25, "boats"}, {90, "Bergen"}, {105, "At dawn"}});
    WriteJpeg("a.jpg",
              Segment('\xE1', "Exif\0\0"s + MakeExif(
                                                [&](std::size_t exifAt, std::size_t) {
                                                    return std::vector<Entry>{{0x010F, 2, "Acme\0"s},
                                                                              {0x83BB, 7, exif},
                                                                              {0x8769, 4, BigEndian(exifAt, 4)}};
                                                },
                                                {{0x829A, 5, BigEndian(1, 4) + BigEndian(60, 4)}})) +
                  Segment('\xED', "Photoshop 3.0\0"s + MakeIptcResource(photoshop)));
    Resave("a.jpg", "copy.tif", Codec::CODEC_ID_TIFF);
    EXPECT_EQ(Run("exiftool -a -s3 -n -sep '|' -IPTC:ApplicationRecordVersion -IPTC:ObjectName -IPTC:Keywords "
                  "-IPTC:City -IPTC:Headline copy.tif"),
              "4\nEvening\nharbour|boats\nOslo\nAt dusk\n");
    EXPECT_THAT(NewWarnings("a.jpg", "copy.tif"), IsEmpty());
}

TEST_F(MetadataCopy, AnEmptyGpsReferenceKeepsItsTwoCharacters)
{
    // Cameras without a fix leave the references empty, and EXIF gives them two characters.
    const auto first = [](std::size_t gpsAt, std::size_t) {
        return std::vector<Entry>{{0x010F, 2, "Acme\0"s}, {0x8825, 4, BigEndian(gpsAt, 4)}};
    };
    WriteJpegWithExif("a.jpg", MakeExif(first, {{0x0000, 1, "\2\3\0\0"s},
                                                {0x0001, 2, "\0\0"s},
                                                {0x0003, 2, "E\0"s},
                                                {0x0009, 2, "V\0"s},
                                                {0x0012, 2, "WGS-84\0"s}}));
    ASSERT_THAT(Warnings("a.jpg"), Not(Contains(HasSubstr("count"))));
    Resave("a.jpg", "a.tif", Codec::CODEC_ID_TIFF);
    for (const char* source : {"a.jpg", "a.tif"}) {
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            EXPECT_THAT(Warnings("copy"), Not(Contains(HasSubstr("count"))));
            EXPECT_EQ(Tags("copy", "-GPSLongitudeRef -GPSStatus -GPSMapDatum"), "E\nV\nWGS-84\n");
        }
    }
}

TEST_F(MetadataCopy, Utf16XmpComesIntoACopyAsUtf8)
{
    // XMP may be in UTF-16 where the format allows it, as a TIFF file does; PNG's text chunk is UTF-8.
    const std::string packet = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                               "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
                               " xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li "
                               "xml:lang='x-default'>Harbour \xC3\x85se \xE2\x82\xAC</rdf:li></rdf:Alt></dc:title>"
                               "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    Write("packet.xml", packet);
    for (const bool big : {false, true}) {
        const std::string encoded = Run("iconv -f UTF-8 -t UTF-16"s + (big ? "BE" : "LE") + " packet.xml");
        const Ptr<IImageMetadata> metadata = ImageMetadata::Create();
        metadata->SetValue(Names::XMP, "", "", encoded);
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(codecId + (big ? " big-endian"s : " little-endian"s));
            Write("copy", metadata->Embed(Encode(Gradient(8, 8), codecId), nullptr));
            EXPECT_EQ(Tags("copy", "-XMP-dc:Title"), "Harbour \xC3\x85se \xE2\x82\xAC\n");
            EXPECT_THAT(Read("copy"), HasSubstr(packet.substr(packet.find("<x:xmpmeta"))));
            EXPECT_THAT(Warnings("copy"), IsEmpty());
        }
    }
}

/// A folder of files such as hosts open: of every format that is read, each with or without each kind of metadata.
class VariedFiles : public MetadataCopy
{
protected:
    void SetUp() override
    {
        const std::string camera = " -Make=Acme -Model=One '-Artist=Ann Berg' -Copyright=Ann -ExposureTime=0.004"
                                   " -FNumber=2.8 -ISO=400 '-DateTimeOriginal=2024:05:06 07:08:09' -Orientation=6"
                                   " -UserComment=Evening";
        const std::string gps = " -GPSLatitude=59.9 -GPSLatitudeRef=N -GPSLongitude=10.7 -GPSLongitudeRef=E"
                                " -GPSAltitude=12 -GPSAltitudeRef=0";
        const std::string xmp = " -XMP-dc:Title=Harbour -XMP-dc:Creator=Ann -XMP-dc:Subject=boats -XMP:Rating=3";
        const std::string iptc = " -IPTC:City=Oslo -IPTC:ObjectName=Harbour -IPTC:Keywords=boats -IPTC:Keywords=sea";
        const std::string everything = camera + gps + xmp + " -Comment=Evening '-ICC_Profile<=profile.icc'";
        const std::string texts = " -PNG:Title=Harbour -PNG:Author=Ann -PNG:Copyright=Ann -PNG:Description=Boats"
                                  " -PNG:Comment=Evening -PNG:Software=Editor '-PNG:CreationTime=2024:05:06 07:08:09'";
        WriteProfile("profile.icc");
        Write("long.txt", std::string(70000, 'd'));
        Write("layers.bin", "Adobe Photoshop Document Data Block\0008BIMLayr"s + BigEndian(16, 4) + "old layer pixels");
        Run("convert -size 16x12 gradient:red-blue plain.png");
        // Each made from the plain one of its format by the command after its name, if any.
        const std::pair<std::string, std::string> files[] = {
            {"plain.jpg", ""},
            {"plain.tif", ""},
            {"plain.bmp", ""},
            {"plain.pgm", "convert plain.png -colorspace gray plain.pgm"},
            {"pages.tif", "convert plain.png plain.png plain.png plain.png pages.tif"},
            {"dense.jpg", "-density 300 -units PixelsPerInch"},
            {"dense.png", "-density 300 -units PixelsPerInch"},
            {"dense.tif", "-density 118x59 -units PixelsPerCentimeter"},
            {"dense.bmp", "-density 72 -units PixelsPerInch"},
            {"exif.jpg", camera},
            {"exif.png", camera},
            {"exif.tif", camera},
            {"gps.jpg", camera + gps + " -InteropIndex=R98"},
            {"xmp.jpg", xmp},
            {"xmp.png", xmp},
            {"xmp.tif", xmp},
            {"iptc.jpg", iptc},
            {"iptc.tif", iptc},
            {"icc.jpg", "'-ICC_Profile<=profile.icc'"},
            {"icc.png", "'-ICC_Profile<=profile.icc'"},
            {"icc.tif", "'-ICC_Profile<=profile.icc'"},
            {"icc.bmp", "convert plain.png -profile profile.icc icc.bmp"},
            {"comment.jpg", "-Comment=Evening"},
            {"texts.png", texts},
            {"long.png", camera + " '-ImageDescription<=long.txt'"},
            {"layers.tif", camera + " '-ImageSourceData<=layers.bin'"},
            {"everything.jpg", everything + iptc + " -InteropIndex=R98"},
            {"everything.png", everything + texts},
            {"everything.tif", everything + iptc},
            {"everything.webp", "cwebp -quiet -metadata all everything.jpg -o everything.webp"},
        };
        for (const auto& [name, making] : files) {
            const std::string plain = "plain" + name.substr(name.find('.'));
            if (making.starts_with("convert ") || making.starts_with("cwebp "))
                Run(making);
            else if (making.starts_with("-density"))
                Run("convert plain.png " + making + " " + name);
            else
                Run("test -e " + plain + " || convert plain.png " + plain +
                    (name == plain ? "" : "; cp " + plain + " " + name) +
                    (making.empty() ? "" : " && exiftool -q -q -overwrite_original -n " + making + " " + name));
            m_sources.push_back(name);
        }
        m_sources.emplace_back("plain.png");
        WriteJpegWithExif(
            "makernote.jpg",
            MakeExif(
                [](std::size_t exifAt, std::size_t) {
                    return std::vector<Entry>{{0x010F, 2, "Canon\0"s}, {0x8769, 4, BigEndian(exifAt, 4)}};
                },
                {{0x829A, 5, BigEndian(1, 4) + BigEndian(60, 4)},
                 {0x927C, 7, MakeDirectory({{0x0001, 3, BigEndian(5, 2)}, {0x0004, 4, BigEndian(7, 4)}}, 0)}}));
        // A camera without a fix leaves the references empty.
        WriteJpegWithExif("nofix.jpg",
                          MakeExif(
                              [](std::size_t gpsAt, std::size_t) {
                                  return std::vector<Entry>{{0x010F, 2, "Acme\0"s}, {0x8825, 4, BigEndian(gpsAt, 4)}};
                              },
                              {{0x0000, 1, "\2\3\0\0"s}, {0x0001, 2, "\0\0"s}, {0x0003, 2, "\0\0"s}}));
        m_sources.insert(m_sources.end(), {"makernote.jpg", "nofix.jpg"});
    }

    /// An RGB profile that the tools take.
    void WriteProfile(const std::string& name)
    {
        std::string profile(600, '\0');
        for (std::size_t i = 152; i < profile.size(); ++i)
            profile[i] = static_cast<char>(i * i >> 7);
        profile.replace(0, 4, BigEndian(profile.size(), 4));
        profile.replace(8, 16, "\2\0\0\0mntrRGB XYZ "s);
        profile.replace(36, 4, "acsp").replace(68, 12, "\0\0\xF6\xD6\0\1\0\0\0\0\xD3\x2D"s);
        profile.replace(128, 20, "\0\0\0\1priv\0\0\0\x90\0\0\0\x08text"s);
        Write(name, profile);
    }

    std::vector<std::string> m_sources;
};

TEST_F(VariedFiles, CopiesInEveryFormatAddNoWarningToTheOriginals)
{
    const std::pair<const char*, const char*> formats[] = {{Codec::CODEC_ID_MJPEG, "jpg"},
                                                           {Codec::CODEC_ID_PNG, "png"},
                                                           {Codec::CODEC_ID_TIFF, "tif"},
                                                           {Codec::CODEC_ID_BMP, "bmp"},
                                                           {Codec::CODEC_ID_PGM, "pgm"}};
    // TIFF requires how a position was found, which JPEG does not: a copy cannot say what the original does not.
    const std::string unknownMethod = "Missing required GPS tag 0x001b GPSProcessingMethod";
    for (const std::string& source : m_sources) {
        const std::set<std::string> original = Warnings(source);
        for (const auto& [codecId, extension] : formats) {
            SCOPED_TRACE(source + " to " + extension);
            const std::string copy = "copy-" + source + "." + extension;
            Resave(source, copy, codecId);
            std::set<std::string> added;
            std::ranges::set_difference(Warnings(copy), original, std::inserter(added, added.end()));
            if (codecId == Codec::CODEC_ID_TIFF)
                added.erase(unknownMethod);
            EXPECT_THAT(added, IsEmpty());
            EXPECT_EQ(Run("identify " + copy + " 2>&1 >/dev/null"), "");
        }
    }
}

TEST_F(MetadataCopy, ABigTiffOriginalKeepsWhatItsClassicTwinKeepsInEveryCopy)
{
    // The same picture and tags in both layouts of TIFF, in both byte orders: the larger one has entries of twenty
    // bytes, counts and offsets of eight.
    Run("convert -size 8x8 gradient:red-blue -density 300x150 -units PixelsPerInch classic.tif"
        " && exiftool -q -overwrite_original '-ImageDescription=Harbour at dusk' -Artist=Ann -Make=Acme classic.tif"
        " && tiffcp -8 classic.tif big.tif && tiffcp -8 -B classic.tif big-msb.tif");
    const std::string tags = "-a -G1 -s -XResolution -YResolution -ResolutionUnit -ImageDescription -Artist -Make";
    for (const char* codecId : kCodecs) {
        SCOPED_TRACE(codecId);
        Resave("classic.tif", "classic-copy", codecId);
        const std::string kept = Run("exiftool " + tags + " classic-copy");
        ASSERT_THAT(kept, HasSubstr("Harbour at dusk"));
        for (const char* big : {"big.tif", "big-msb.tif"}) {
            Resave(big, "big-copy", codecId);
            EXPECT_EQ(Run("exiftool " + tags + " big-copy"), kept) << big;
        }
    }
    // A BMP copy takes its density from these.
    const auto density = [this](const char* name) {
        std::string stated;
        for (const char* tag : {Names::TAG_XRESOLUTION, Names::TAG_YRESOLUTION, Names::TAG_RESOLUTION_UOM}) {
            const Core::Property value = LoadMetadata(name)->GetValue(Names::EXIF, Names::BLOCK_IMAGE, tag);
            stated += (value.Count() == 0 ? "absent" : value[Names::TEXT_VALUE].GetString()) + " ";
        }
        return stated;
    };
    EXPECT_EQ(density("classic.tif"), "300/1 150/1 2 ");
    EXPECT_EQ(density("big.tif"), density("classic.tif"));
}

/// A PNG chunk, its checksum included.
std::string PngChunk(const std::string& type, const std::string& data)
{
    const std::string checked = type + data;
    return BigEndian(data.size(), 4) + checked +
           BigEndian(crc32(0, reinterpret_cast<const Bytef*>(checked.data()), checked.size()), 4);
}

std::string Deflated(const std::string& text)
{
    uLongf size = compressBound(text.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    return packed.substr(0, size);
}

/// The text chunks of a PNG file, each whole and in their order, but that of its XMP.
std::vector<std::string> PngTextChunks(const std::string& png)
{
    std::vector<std::string> texts;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t size =
            (std::size_t{static_cast<unsigned char>(png[at])} << 24) + (static_cast<unsigned char>(png[at + 1]) << 16) +
            (static_cast<unsigned char>(png[at + 2]) << 8) + static_cast<unsigned char>(png[at + 3]);
        const std::string type = png.substr(at + 4, 4);
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") &&
            !png.substr(at + 8).starts_with("XML:com.adobe.xmp"))
            texts.push_back(png.substr(at, size + 12));
        at += size + 12;
    }
    return texts;
}

TEST_F(MetadataCopy, APngOriginalsTextsComeExactlyIntoPngCopiesAndWhereOthersHaveAPlaceIntoThem)
{
    // The keywords that PNG defines, in each of its three kinds of text chunk: Latin-1 text, compressed Latin-1
    // text, and UTF-8 text with a language, compressed or not.
    const std::vector<std::pair<std::string, std::string>> values{
        {"Title", "Harbour"},        {"Author", "\xC5sa"},
        {"Copyright", "(c) \xC5sa"}, {"Description", "Harbour at dusk"},
        {"Comment", "Calm"},         {"Software", "Painter 2"},
        {"Source", "Acme One"},      {"Creation Time", "Sat, 01 Feb 2020 03:04:05 +0000"}};
    const auto latin1ToUtf8 = [](const std::string& text) {
        std::string utf8;
        for (const unsigned char c : text)
            utf8 += c < 0x80 ? std::string(1, static_cast<char>(c))
                             : std::string{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        return utf8;
    };
    std::string plain, compressed, international;
    for (const auto& [keyword, text] : values) {
        plain += PngChunk("tEXt", keyword + '\0' + text);
        compressed += PngChunk("zTXt", keyword + "\0\0"s + Deflated(text));
        const std::string utf8 = latin1ToUtf8(text) + " \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC"; // " — 東京"
        international += keyword == "Title" ? PngChunk("iTXt", keyword + "\0\1\0fr\0Titre\0"s + Deflated(utf8))
                                            : PngChunk("iTXt", keyword + "\0\0\0fr\0\0"s + utf8);
    }
    const std::string png = ToText(Encode(Gradient(8, 8), Codec::CODEC_ID_PNG));
    constexpr std::size_t kAfterHeader = 8 + 25;
    const std::string density = PngChunk("pHYs", BigEndian(2835, 4) + BigEndian(2835, 4) + "\1"); // As TIFF requires.
    for (const auto& [name, chunks] :
         {std::pair{"plain.png", plain}, {"compressed.png", compressed}, {"international.png", international}})
        Write(name, std::string(png).insert(kAfterHeader, density + chunks));
    // As ImageMagick and exiftool write them, beside ImageMagick's own texts.
    Run("convert -size 8x8 gradient:red-blue -density 72 -units PixelsPerInch magick.png && exiftool -q "
        "-overwrite_original -PNG:Author=Ann"
        " '-PNG:Description=Harbour at dusk' '-PNG:Title-fr=Quai \xC3\xA0 l\xE2\x80\x99"
        "aube' magick.png");

    // What exiftool reads of the texts, and of the EXIF tags and JPEG comment that a copy of another format has for
    // some of them, in UTF-8.
    const std::string texts = "-a -s '-PNG:Title*' '-PNG:Author*' '-PNG:Copyright*' '-PNG:Description*'"
                              " '-PNG:Comment*' '-PNG:Software*' '-PNG:Source*' '-PNG:Creation*' '-PNG:Date*'";
    const std::string mapped = "-IFD0:ImageDescription -IFD0:Artist -IFD0:Copyright -IFD0:Software";
    const std::string dash = " \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC";
    const std::string inUtf8 = "Harbour at dusk\n\xC3\x85sa\n(c) \xC3\x85sa\nPainter 2\n";
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"plain.png", inUtf8, "Calm"},
        {"compressed.png", inUtf8, "Calm"},
        {"international.png",
         "Harbour at dusk" + dash + "\n\xC3\x85sa" + dash + "\n(c) \xC3\x85sa" + dash + "\nPainter 2" + dash + "\n",
         "Calm" + dash},
        {"magick.png", "Harbour at dusk\nAnn\n", ""},
    };
    for (const auto& [source, expected, comment] : cases) {
        const std::vector<std::string> chunks = PngTextChunks(Read(source));
        ASSERT_GE(chunks.size(), 2U) << source;
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            EXPECT_THAT(NewWarnings(source, "copy"), IsEmpty());
            if (codecId == Codec::CODEC_ID_PNG) {
                EXPECT_EQ(PngTextChunks(Read("copy")), chunks);
                EXPECT_EQ(Run("exiftool " + texts + " copy"), Run("exiftool " + texts + " " + source));
                Resave("copy", "again", codecId);
                EXPECT_EQ(PngTextChunks(Read("again")), chunks);
                continue;
            }
            EXPECT_EQ(Tags("copy", mapped), expected);
            // TIFF has no place for a comment, nor EXIF for the other keywords.
            const bool jpeg = codecId == Codec::CODEC_ID_MJPEG;
            EXPECT_EQ(Tags("copy", "-File:Comment"), jpeg && !comment.empty() ? comment + "\n" : "");
            EXPECT_EQ(Run("exiftool " + texts + " copy"), "");
        }
    }

    // They go with the comments, as a host clears all metadata.
    const Ptr<IImageMetadata> cleared = LoadMetadata("plain.png");
    cleared->Clear(Names::COMMENT, "", "", {});
    Write("copy.png", cleared->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_PNG), nullptr));
    EXPECT_THAT(PngTextChunks(Read("copy.png")), IsEmpty());

    // A comment that the host sets takes the place of the original's comment text, and the others stay.
    const Ptr<IImageMetadata> commented = LoadMetadata("international.png");
    commented->SetValue(Names::COMMENT, "", "", "Set by the host");
    Write("copy.png", commented->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_PNG), nullptr));
    EXPECT_EQ(Tags("copy.png", "-a '-PNG:Comment*' -PNG:Author-fr"), "Set by the host\n\xC3\x85sa" + dash + "\n");

    // A JPEG file's comment goes into a PNG copy as its comment text.
    WriteJpeg("comment.jpg", Segment('\xFE', "Calm"));
    Resave("comment.jpg", "copy.png", Codec::CODEC_ID_PNG);
    EXPECT_EQ(Tags("copy.png", "-PNG:Comment"), "Calm\n");
    EXPECT_THAT(NewWarnings("comment.jpg", "copy.png"), IsEmpty());
}

TEST_F(MetadataCopy, ExifTooLongForAJpegSegmentKeepsWhatFitsAndSaysWhatIsLeftOut)
{
    // A host's long description of a camera's photo; a PNG file whose EXIF holds one, and one whose two long values
    // fit one segment each but not together.
    const std::string camera = " -Make=Acme -Artist=Ann -GPSLatitude=59.5 -GPSLatitudeRef=N -XResolution=300"
                               " -YResolution=300 -ResolutionUnit=inches -ExposureTime=0.004 ";
    Write("long.txt", std::string(70000, 'd'));
    Write("half.txt", std::string(40000, 'h'));
    Run("convert -size 8x8 gradient:red-blue photo.jpg && convert photo.jpg two.png && cp two.png long.png"
        " && exiftool -q -overwrite_original" +
        camera +
        "photo.jpg"
        " && exiftool -q -overwrite_original" +
        camera +
        "'-ImageDescription<=long.txt' long.png"
        " && exiftool -q -overwrite_original" +
        camera +
        "'-ImageDescription<=half.txt' '-UserComment<=half.txt'"
        " two.png");
    const Ptr<IImageMetadata> described = LoadMetadata("photo.jpg");
    described->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "ImageDescription", std::string(70000, 'd'));
    const std::tuple<const char*, Ptr<IImageMetadata>, std::string> cases[] = {
        {"photo.jpg", described, "ImageDescription"},
        {"long.png", LoadMetadata("long.png"), "ImageDescription"},
        {"two.png", LoadMetadata("two.png"), "UserComment"},
    };
    const std::string kept = "-Make -Artist -GPSLatitude -XResolution -ResolutionUnit -ExposureTime";
    const std::string keptValues = "Acme\nAnn\n59.5\n300\n2\n0.004\n";
    for (const auto& [source, metadata, leftOutTag] : cases) {
        SCOPED_TRACE(source);
        ASSERT_EQ(Tags(source, kept), keptValues);
        std::vector<std::string> leftOut;
        Write("copy.jpg", metadata->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG), nullptr, &leftOut));
        EXPECT_EQ(Tags("copy.jpg", kept), keptValues);
        EXPECT_EQ(Tags("copy.jpg", "-" + leftOutTag), "");
        EXPECT_THAT(NewWarnings(source, "copy.jpg"), IsEmpty());
        ASSERT_EQ(leftOut.size(), 1U);
        EXPECT_THAT(leftOut[0], HasSubstr("EXIF values are left out: together they are too long"));
        EXPECT_THAT(leftOut[0], HasSubstr(leftOutTag));
    }
    // Of two, the shorter one stays.
    EXPECT_EQ(Tags("copy.jpg", "-ImageDescription").size(), 40001U);

    // Nothing that fits is reported.
    std::vector<std::string> leftOut;
    LoadMetadata("photo.jpg")->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG), nullptr, &leftOut);
    EXPECT_THAT(leftOut, IsEmpty());
}

constexpr char kXmpPrefix[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kXmpExtensionPrefix[] = "http://ns.adobe.com/xmp/extension/";

/// The payloads, after `prefix` and its zero byte, of a JPEG file's application segments of XMP, in their order.
std::vector<std::string> XmpSegments(const std::string& jpeg, const std::string& prefix)
{
    std::vector<std::string> payloads;
    for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == '\xFF' && jpeg[at + 1] != '\xDA';) {
        const std::size_t size =
            static_cast<unsigned char>(jpeg[at + 2]) * 256 + static_cast<unsigned char>(jpeg[at + 3]);
        const std::string payload = jpeg.substr(at + 4, size - 2);
        if (jpeg[at + 1] == '\xE1' && payload.starts_with(prefix + '\0'))
            payloads.push_back(payload.substr(prefix.size() + 1));
        at += 2 + size;
    }
    return payloads;
}

/// A piece of an XMP extension in a JPEG file: the digest that names the whole, its size, and where the piece goes.
std::string XmpExtensionPiece(const std::string& guid, const std::string& whole, std::size_t at, std::size_t size)
{
    return Segment('\xE1', kXmpExtensionPrefix + "\0"s + guid + BigEndian(whole.size(), 4) + BigEndian(at, 4) +
                               whole.substr(at, size));
}

/// XMP too long for one JPEG segment, as a host meets it in each format: a JPEG file's standard packet with its
/// extension, one packet in a PNG file's text chunk and in a TIFF file's tag.
class LargeXmp : public MetadataCopy
{
protected:
    /// Text that no two places of share, so that a piece out of place shows.
    static std::string LongText(std::size_t size)
    {
        std::string text;
        for (std::size_t n = 0; text.size() < size; ++n)
            text += std::to_string(n * 7919 % 100003) + (n % 13 == 0 ? "," : ";");
        return text.substr(0, size);
    }

    /// The hexadecimal digest by which a standard packet names its extension.
    std::string Digest(const std::string& bytes)
    {
        Write("digested", bytes);
        std::string digest = Run("md5sum digested").substr(0, 32);
        std::ranges::transform(digest, digest.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        return digest;
    }

    /// A JPEG file whose extension, which declares its namespace on the outermost element and holds its value as an
    /// attribute as phones write depth maps, comes in pieces out of order, among the piece of another extension.
    void WriteJpegWithDepthMap(const std::string& name, const std::string& data)
    {
        const std::string rdf = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
        const std::string extension = "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:sea="
                                      "'http://ns.example.com/soundings/1.0/'>" +
                                      rdf + "<rdf:Description rdf:about='' sea:Depths='" + data +
                                      "'/></rdf:RDF></x:xmpmeta>";
        const std::string guid = Digest(extension);
        const std::string standard = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                                     "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" +
                                     rdf +
                                     "<rdf:Description rdf:about='' xmlns:xmpNote='http://ns.adobe.com/xmp/note/'"
                                     " xmpNote:HasExtendedXMP='" +
                                     guid +
                                     "'/><rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                                     "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour</rdf:li></rdf:Alt>"
                                     "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
        const std::string stray = std::string(32, 'F');
        WriteJpeg(name, Segment('\xE1', kXmpPrefix + "\0"s + standard) +
                            XmpExtensionPiece(guid, extension, 60000, extension.size()) +
                            XmpExtensionPiece(stray, "<x:xmpmeta>a stray piece</x:xmpmeta>", 0, 100) +
                            XmpExtensionPiece(guid, extension, 30000, 30000) +
                            XmpExtensionPiece(guid, extension, 0, 30000));
    }

    /// What a copy of that format says of the title and of the long value, and that its XMP is sound.
    void ExpectWhole(const std::string& copy, const char* codecId, const std::string& longTag,
                     const std::string& longValue)
    {
        EXPECT_EQ(Tags(copy, "-XMP-dc:Title"), "Harbour\n");
        EXPECT_TRUE(Run("exiftool -b " + longTag + " " + copy) == longValue) << longTag;
        EXPECT_THAT(Run("exiftool -validate -warning -a -s3 " + copy), Not(HasSubstr("XMP")));
        const std::string named = Tags(copy, "-XMP-xmpNote:HasExtendedXMP");
        if (codecId != Codec::CODEC_ID_MJPEG) {
            EXPECT_EQ(named, "") << "Only a JPEG file splits its XMP";
            return;
        }
        const std::string file = Read(copy);
        ASSERT_EQ(XmpSegments(file, kXmpPrefix).size(), 1U);
        EXPECT_LE(XmpSegments(file, kXmpPrefix).at(0).size(), 65504U);
        // The pieces, in order and each as long as a segment allows, make the extension that the packet names.
        std::string extension;
        for (const std::string& piece : XmpSegments(file, kXmpExtensionPrefix)) {
            EXPECT_EQ(piece.substr(0, 32) + "\n", named);
            EXPECT_EQ(piece.substr(36, 4), BigEndian(extension.size(), 4));
            extension += piece.substr(40);
        }
        ASSERT_THAT(extension, Not(IsEmpty()));
        EXPECT_EQ(XmpSegments(file, kXmpExtensionPrefix).at(0).substr(32, 4), BigEndian(extension.size(), 4));
        EXPECT_EQ(Digest(extension) + "\n", named);
    }
};

TEST_F(LargeXmp, EveryCopyKeepsItWholeAndAJpegCopySplitsIt)
{
    const std::string description = LongText(90000);
    Write("long.txt", description);
    const std::string depth = LongText(120000);
    WriteJpegWithDepthMap("depth.jpg", depth);
    const std::string exiftool = " && exiftool -q -overwrite_original '-XMP-dc:Description<=long.txt'"
                                 " -XMP-dc:Title=Harbour ";
    WriteJpeg("extended.jpg", "");
    Run("convert -size 8x8 gradient:red-blue a.png && convert a.png a.tif" + exiftool + "extended.jpg" + exiftool +
        "a.png" + exiftool + "a.tif");
    ASSERT_EQ(XmpSegments(Read("extended.jpg"), kXmpExtensionPrefix).size(), 2U);
    const struct
    {
        const char* Source;
        const char* LongTag;
        const std::string& LongValue;
    } cases[] = {
        {"extended.jpg", "-XMP-dc:Description", description},
        {"depth.jpg", "-XMP-sea:Depths", depth},
        {"a.png", "-XMP-dc:Description", description},
        {"a.tif", "-XMP-dc:Description", description},
    };
    for (const auto& [source, longTag, longValue] : cases) {
        ASSERT_EQ(Tags(source, "-XMP-dc:Title"), "Harbour\n") << source;
        ASSERT_TRUE(Run("exiftool -b " + std::string(longTag) + " " + source) == longValue) << source;
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            ExpectWhole("copy", codecId, longTag, longValue);
            Resave("copy", "again", Codec::CODEC_ID_MJPEG);
            ExpectWhole("again", Codec::CODEC_ID_MJPEG, longTag, longValue);
        }
    }
}

TEST_F(LargeXmp, ClearingTheXmpClearsItsExtensionToo)
{
    const std::string depth = LongText(120000);
    WriteJpegWithDepthMap("depth.jpg", depth);
    for (const char* kind : {Names::XMP, Names::XMP_PACKET}) {
        const Ptr<IImageMetadata> metadata = LoadMetadata("depth.jpg");
        metadata->Clear(kind, "", "", {});
        EXPECT_EQ(metadata->GetValue(Names::XMP, "", "").Count(), 0U) << kind;
        // Nor does a session keep it, whose dump holds the metadata as text, each byte in hexadecimal.
        std::string text;
        metadata->Write(Core::DataOutputString::Create(text));
        std::string hex;
        for (const unsigned char c : depth.substr(0, 40))
            hex += "0123456789ABCDEF"[c >> 4] + std::string(1, "0123456789ABCDEF"[c & 15]);
        EXPECT_EQ(text.find(hex), std::string::npos) << kind;
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(kind + " "s + codecId);
            Write("copy", metadata->Embed(Encode(Gradient(8, 8), codecId), nullptr));
            EXPECT_EQ(Tags("copy", "-XMP:all"), "");
            EXPECT_EQ(Read("copy").find(depth.substr(0, 40)), std::string::npos);
        }
    }
}

TEST_F(LargeXmp, AnExtensionStaysWithThePacketThatNamesIt)
{
    const std::string depth = LongText(120000);
    WriteJpegWithDepthMap("depth.jpg", depth);
    const std::string packet = LoadMetadata("depth.jpg")->GetValue(Names::XMP, "", "")[Names::TEXT_VALUE].GetString();
    ASSERT_THAT(packet, HasSubstr("Harbour"));
    std::string edited = packet;
    edited.replace(edited.find("Harbour"), 7, "Quay");
    const std::string own = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf="
                            "'http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
                            " xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li"
                            " xml:lang='x-default'>Quay</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
                            "</x:xmpmeta>";
    // A host that edits the packet keeps the name in it; one that writes a packet of its own has no extension.
    for (const auto& [set, keeps] : {std::pair{edited, true}, {own, false}}) {
        const Ptr<IImageMetadata> metadata = LoadMetadata("depth.jpg");
        metadata->SetValue(Names::XMP, "", "", set);
        for (const char* codecId : kCodecs) {
            SCOPED_TRACE(codecId + (keeps ? " edited"s : " replaced"s));
            Write("copy", metadata->Embed(Encode(Gradient(8, 8), codecId), nullptr));
            EXPECT_EQ(Tags("copy", "-XMP-dc:Title"), "Quay\n");
            EXPECT_TRUE(Run("exiftool -b -XMP-sea:Depths copy") == (keeps ? depth : ""));
        }
    }
}

} // namespace
} // namespace Dravik::Test
