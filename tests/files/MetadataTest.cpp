#include "ImageFiles.h"

#include <Dravik/Core/Exception.h>

namespace Dravik::Test {
namespace {

using namespace Proc;
using namespace std::string_literals;
using Names = IImageMetadata;
using testing::HasSubstr;
using testing::Not;

/// A profile with a sound header, one private tag and `size` bytes in all.
std::string MakeProfile(const std::string& colorSpace, std::uint32_t size)
{
    std::string profile(size, '\0');
    for (std::uint32_t i = 152; i < size; ++i)
        profile[i] = static_cast<char>(i * i >> 7);
    for (int i = 0; i < 4; ++i)
        profile[i] = static_cast<char>(size >> (24 - 8 * i));
    profile.replace(8, 16, "\2\0\0\0mntr"s + colorSpace + "XYZ ");
    profile.replace(128, 20, "\0\0\0\1priv\0\0\0\x90\0\0\0\x08text"s);
    return profile.replace(36, 4, "acsp").replace(68, 12, "\0\0\xF6\xD6\0\1\0\0\0\0\xD3\x2D"s);
}

std::string BigEndian(std::uint64_t value, std::size_t size)
{
    std::string bytes;
    for (std::size_t i = size; i-- > 0;)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

/// Tag, type and value of a directory entry.
using Entry = std::tuple<std::uint16_t, std::uint16_t, std::string>;

std::size_t DirectorySize(std::size_t entries)
{
    return 2 + 12 * entries + 4;
}

/// A big-endian directory that will stand at `at`, followed by its longer values at offsets counted from `base`.
std::string MakeDirectory(const std::vector<Entry>& entries, std::size_t at, std::size_t base)
{
    std::string directory = BigEndian(entries.size(), 2);
    std::string values;
    for (const auto& [tag, type, value] : entries) {
        const std::size_t itemSize = type == 3 ? 2 : type == 4 ? 4 : 1;
        std::string slot = value;
        if (value.size() > 4) {
            slot = BigEndian(at + DirectorySize(entries.size()) + values.size() - base, 4);
            values += value + std::string(value.size() % 2, '\0');
        }
        directory += BigEndian(tag, 2) + BigEndian(type, 2) + BigEndian(value.size() / itemSize, 4) + slot;
        directory.resize(directory.size() + 4 - slot.size());
    }
    return directory + BigEndian(0, 4) + values;
}

/// An EXIF block that ends in a maker note: `note` makes it for its offset, and the note's tag gives it `length`.
std::string MakeExifWithMakerNote(const std::string& make, std::size_t length,
                                  const std::function<std::string(std::size_t)>& note)
{
    constexpr std::size_t kFirstDirectory = 8;
    const std::string makeValue = make + '\0';
    const std::size_t photoDirectory = kFirstDirectory + DirectorySize(2) + makeValue.size() + makeValue.size() % 2;
    const std::size_t noteAt = photoDirectory + DirectorySize(1);
    return "MM\0*"s + BigEndian(kFirstDirectory, 4) +
           MakeDirectory({{0x010F, 2, makeValue}, {0x8769, 4, BigEndian(photoDirectory, 4)}}, kFirstDirectory, 0) +
           BigEndian(1, 2) + BigEndian(0x927C, 2) + BigEndian(7, 2) + BigEndian(length, 4) + BigEndian(noteAt, 4) +
           BigEndian(0, 4) + note(noteAt);
}

std::string Get(const Ptr<IImageMetadata>& metadata, const char* kind, const char* block = "", const char* tag = "")
{
    const Core::Property value = metadata->GetValue(kind, block, tag);
    return value.Count() == 0 ? "absent" : value[Names::TEXT_VALUE].GetString();
}

std::string GetImageTag(const Ptr<IImageMetadata>& metadata, const char* tag)
{
    return Get(metadata, Names::EXIF, Names::BLOCK_IMAGE, tag);
}

std::string TextForm(const Ptr<IImageMetadata>& metadata)
{
    std::string text;
    metadata->Write(Core::DataOutputString::Create(text));
    return text;
}

class Metadata : public ImageFiles
{
protected:
    /// A 40 x 30 picture, to be turned, with every kind of metadata.
    void MakePhoto(const std::string& name, const std::string& byteOrder = "MM")
    {
        Write("profile.icc", m_profile);
        Write("old.jpg", m_oldThumbnail);
        Run("convert -size 40x30 gradient:red-blue " + name + " && exiftool -n -ExifByteOrder=" + byteOrder +
            " -Make=Acme -EXIF:Artist=Åse -ExposureTime=0.004 -ExposureCompensation=-0.5 -GPSLatitude=59.5"
            " -InteropIndex=R98 -EXIF:Orientation=6 -XMP:Orientation=6 -EXIF:ExifImageWidth=40 -XMP:ExifImageWidth=40"
            " -XMP:Title=Harbour -IPTC:City=Oslo -Comment=Evening '-ICC_Profile<=profile.icc'"
            " '-ThumbnailImage<=old.jpg' '-XMP:ThumbnailImage<=old.jpg' '-PhotoshopThumbnail<=old.jpg' " +
            name);
    }

    /// Opens a file and saves it again, with the metadata going through its text form as in a restored session.
    void Resave(const std::string& from, const std::string& to, const char* codecId, const Ptr<IBlob>& thumbnail = {})
    {
        const Ptr<IImageMetadata> metadata = LoadMetadata(from);
        const FramePtr frame = Load(from, metadata);
        const std::string text = TextForm(metadata);
        EXPECT_TRUE(std::ranges::all_of(text, [](unsigned char c) { return c < 0x80 && c != 0; }));
        const Ptr<IImageMetadata> restored = ImageMetadata::Create();
        restored->Read(Core::DataInputString::Create(text));
        Write(to, restored->Embed(Encode(frame, codecId), thumbnail));
    }

    std::string Binary(const std::string& name, const std::string& tag)
    {
        return Run("exiftool -b " + tag + " " + name);
    }

    const std::string m_profile = MakeProfile("RGB ", 150000); // Three segments of a JPEG file.
    const std::string m_oldThumbnail = ToText(Encode(NoiseFrame(PixFmt::Rgb, 8, 8), Codec::CODEC_ID_MJPEG));
};

TEST_F(Metadata, SurvivesOpenAndSaveBetweenJpegPngAndTiff)
{
    MakePhoto("a.jpg", "MM");
    MakePhoto("a.png", "II");
    MakePhoto("a.tif"); // Laid out by another writer, with its own byte order.
    Run("convert a.jpg converted.png && cwebp -metadata all a.jpg -o a.webp");
    Resave("a.jpg", "ours.tif", Codec::CODEC_ID_TIFF);
    // PNG has no block for IPTC, and the WebP writer copies none.
    for (const auto& [source, iptcSource] : {std::pair{"a.jpg", true},
                                             {"a.png", false},
                                             {"converted.png", false},
                                             {"a.webp", false},
                                             {"a.tif", true},
                                             {"ours.tif", true}}) {
        for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF}) {
            SCOPED_TRACE(source + " to "s + codecId);
            const bool iptc = iptcSource && codecId != Codec::CODEC_ID_PNG;
            Resave(source, "saved", codecId);
            EXPECT_EQ(Tags("saved", "-Make -EXIF:Artist -ExposureTime -ExposureCompensation -GPS:GPSLatitude"
                                    " -InteropIndex -XMP:Title -IPTC:City -Warning"),
                      "Acme\nÅse\n0.004\n-0.5\n59.5\nR98\nHarbour\n"s + (iptc ? "Oslo\n" : ""));
            EXPECT_EQ(Tags("saved", "-EXIF:Orientation -XMP:Orientation -EXIF:ExifImageWidth -XMP:ExifImageWidth"),
                      "1\n1\n30\n30\n");
            EXPECT_TRUE(Binary("saved", "-ICC_Profile") == m_profile);
            if (codecId == Codec::CODEC_ID_TIFF) {
                EXPECT_TRUE(SameColors(Reference("saved"), Load(source)));
                EXPECT_TRUE(SameFrame(Load("saved"), Load(source)));
            }
            EXPECT_EQ(Tags("saved", "'-*Thumbnail*'"), "");
            EXPECT_THAT(Read("saved"), Not(HasSubstr(m_oldThumbnail)));
        }
    }
}

TEST_F(Metadata, AJpegAlsoKeepsIptcCommentsAndLongXmpAndGetsTheNewThumbnail)
{
    MakePhoto("a.jpg");
    Write("long.txt", std::string(70000, 'x'));
    Run("exiftool '-XMP:Description<=long.txt' a.jpg");
    const Ptr<IBlob> thumbnail = Encode(Gradient(6, 8), Codec::CODEC_ID_MJPEG);
    Resave("a.jpg", "saved.jpg", Codec::CODEC_ID_MJPEG, thumbnail);

    EXPECT_EQ(Read("saved.jpg").substr(6, 4), "JFIF");
    EXPECT_EQ(Tags("saved.jpg", "-IPTC:City -Comment -Warning"), "Oslo\nEvening\n");
    EXPECT_EQ(Binary("saved.jpg", "-XMP:Description").size(), 70000U);
    EXPECT_EQ(Binary("saved.jpg", "-EXIF:ThumbnailImage"), ToText(thumbnail));

    // A thumbnail too large for the segment must not cost the tags.
    Resave("a.jpg", "saved.jpg", Codec::CODEC_ID_MJPEG,
           Encode(NoiseFrame(PixFmt::Rgb, 400, 400), Codec::CODEC_ID_MJPEG));
    EXPECT_EQ(Tags("saved.jpg", "-Make -ThumbnailLength"), "Acme\n");
}

TEST_F(Metadata, AMakerNoteStaysAtItsOffset)
{
    const std::string note = "a note whose offsets count from the start of the block";
    Write("note", note);
    MakePhoto("a.jpg");
    Run("exiftool -m '-MakerNotes<=note' a.jpg");
    const auto offsetIn = [&](const std::string& file) { return file.find(note) - file.find("Exif\0\0"s); };
    ASSERT_THAT(Read("a.jpg"), HasSubstr(note));

    const Ptr<IImageMetadata> metadata = LoadMetadata("a.jpg");
    metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "ImageDescription", std::string(999, 'd'));
    Write("b.jpg", metadata->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr));
    Resave("b.jpg", "c.jpg", Codec::CODEC_ID_MJPEG);
    EXPECT_EQ(offsetIn(Read("c.jpg")), offsetIn(Read("a.jpg")));
    EXPECT_EQ(Tags("c.jpg", "-Make -ImageDescription"), "Acme\n" + std::string(999, 'd') + "\n");
}

TEST_F(Metadata, AMakerNoteKeepsTheValuesThatItStoresPastItsLength)
{
    // One note counts its offsets from a TIFF header of its own, the other from the block's.
    const std::vector<Entry> nikonTags{{1, 7, "0210"}, {4, 2, "FINE \0"s}, {5, 2, "AUTO1      \0"s}, {6, 2, "HARD\0"s}};
    const std::vector<Entry> canonTags{{6, 2, "IMG:PowerShot JPEG\0"s}, {7, 2, "Firmware 1.00\0"s}};
    const std::string nikonHeader = "Nikon\0\2\x10\0\0MM\0*\0\0\0\x08"s;
    const auto nikon = [&](std::size_t) { return nikonHeader + MakeDirectory(nikonTags, 8, 0); };
    const auto canon = [&](std::size_t at) { return MakeDirectory(canonTags, at, 0); };
    const std::tuple<std::string, std::string, std::string> cameras[] = {
        {"NIKON CORPORATION",
         MakeExifWithMakerNote("NIKON CORPORATION", nikonHeader.size() + DirectorySize(nikonTags.size()), nikon),
         "AUTO1"},
        {"Canon", MakeExifWithMakerNote("Canon", DirectorySize(canonTags.size()), canon), "Firmware 1.00"},
    };
    const std::string jpeg = ToText(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG));
    const auto notes = [&](const std::string& name) {
        return Run("exiftool -a -u -s -n -G1 -MakerNotes:all -Warning " + name);
    };
    for (const auto& [make, exif, shown] : cameras) {
        Write("a.jpg", std::string(jpeg).insert(2, "\xFF\xE1"s + BigEndian(exif.size() + 8, 2) + "Exif\0\0"s + exif));
        ASSERT_THAT(notes("a.jpg"), HasSubstr(shown)) << make;
        Resave("a.jpg", "a.tif", Codec::CODEC_ID_TIFF);
        for (const char* source : {"a.jpg", "a.tif"}) {
            for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF}) {
                Resave(source, "saved", codecId, Encode(Gradient(6, 8), Codec::CODEC_ID_MJPEG));
                EXPECT_EQ(notes("saved"), notes("a.jpg")) << make << " from " << source << " to " << codecId;
            }
        }
    }
}

TEST_F(Metadata, ATiffGivesNoMoreExifOrXmpThanOneJpegSegmentHolds)
{
    // The description alone is too long, and it puts the maker note too far into the file to keep its offset. The XMP
    // that holds it too is left out whole.
    Write("long.txt", std::string(100000, 'd'));
    Write("note", "a note far into the file");
    Run("convert -size 300x300 gradient:red-blue a.tif && exiftool -m -Make=Acme -GPSLatitude=59.5"
        " '-ImageDescription<=long.txt' '-XMP:Description<=long.txt' -XMP:Title=Harbour '-MakerNotes<=note' a.tif");
    ASSERT_EQ(Tags("a.tif", "-Make -MakerNoteUnknownText -XMP:Title"), "Acme\na note far into the file\nHarbour\n");
    EXPECT_EQ(LoadError("a.tif"), "");
    for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_TIFF}) {
        Resave("a.tif", "saved", codecId);
        EXPECT_EQ(Tags("saved", "-Make -GPS:GPSLatitude -ImageDescription -MakerNotes:all -XMP:all -Warning"),
                  "Acme\n59.5\n")
            << codecId;
    }
}

TEST_F(Metadata, ResolutionIsOfferedInWholeDpiAndATiffKeepsItWithItsProfile)
{
    Write("profile.icc", m_profile);
    Run("convert -size 9x9 gradient:red-blue -units PixelsPerCentimeter -density 118.11x59.06 -write a.png"
        " -compress Zip a.tif && exiftool '-ICC_Profile<=profile.icc' a.tif");
    for (const char* name : {"a.png", "a.tif"}) {
        const Ptr<IImageMetadata> metadata = LoadMetadata(name);
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_XRESOLUTION), "300/1") << name;
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_YRESOLUTION), "150/1") << name;
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_RESOLUTION_UOM), Names::VAL_RESOLUTION_UOM_PPI) << name;
    }
    EXPECT_EQ(GetImageTag(LoadMetadata("a.tif"), Names::TAG_COMPRESSION), "32946");

    Resave("a.tif", "saved.tif", Codec::CODEC_ID_TIFF);
    EXPECT_EQ(Tags("saved.tif", "-XResolution -YResolution -ResolutionUnit -Warning"), "300\n150\n2\n");
    EXPECT_TRUE(Binary("saved.tif", "-ICC_Profile") == m_profile);
    EXPECT_TRUE(SameColors(Reference("saved.tif"), Load("a.tif")));
}

TEST_F(Metadata, APngCopyOfAPngKeepsItsGammaChromaticitiesAndRenderingIntent)
{
    const std::string colour = "-PNG:Gamma -PNG:WhitePointX -PNG:RedY -PNG:BlueX -PNG:SRGBRendering";
    Run("convert -size 9x9 gradient:red-blue -set gamma 1.0 linear.png && convert -size 9x9 gradient:red-blue a.png"
        " && exiftool -q -overwrite_original -PNG:SRGBRendering=Saturation a.png");
    ASSERT_EQ(Tags("linear.png", colour), "1\n0.3127\n0.33\n0.15\n");
    ASSERT_EQ(Tags("a.png", colour), "2.2\n0.3127\n0.33\n0.15\n2\n");
    for (const char* name : {"linear.png", "a.png"}) {
        Resave(name, "saved.png", Codec::CODEC_ID_PNG);
        EXPECT_EQ(Tags("saved.png", colour + " -Warning"), Tags(name, colour)) << name;
        EXPECT_TRUE(SameFrame(Load("saved.png"), Load(name))) << name;
        // The other formats have no place for them, and a JPEG original has none to give.
        Resave(name, "saved.jpg", Codec::CODEC_ID_MJPEG);
        Resave("saved.jpg", "saved.png", Codec::CODEC_ID_PNG);
        EXPECT_EQ(Tags("saved.png", colour), "") << name;
    }
}

TEST_F(Metadata, AProfileGoesOnlyWithPixelsOfItsColourSpace)
{
    const Ptr<IImageMetadata> metadata = ImageMetadata::Create();
    for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF}) {
        for (const std::string space : {"RGB ", "GRAY", "CMYK"}) {
            for (const PixFmt format : {PixFmt::Bgra, PixFmt::Gray}) {
                metadata->SetValue(Names::ICC_PROFILE, "", "", MakeProfile(space, 200));
                Write("saved", metadata->Embed(Encode(NoiseFrame(format, 4, 4), codecId), nullptr));
                const bool fits = space == (format == PixFmt::Gray ? "GRAY" : "RGB ");
                EXPECT_EQ(Get(LoadMetadata("saved"), Names::ICC_PROFILE), fits ? MakeProfile(space, 200) : "absent")
                    << codecId << " " << space;
            }
        }
    }
}

TEST_F(Metadata, ValuesAreSetCheckedAndCleared)
{
    MakePhoto("a.jpg");
    const Ptr<IImageMetadata> metadata = LoadMetadata("a.jpg");
    metadata->SetValue(Names::BASE_INFO_MAIN, Names::BASE_INFO, Codec::TAG_WIDTH, "40");
    metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_XRESOLUTION, "2999/10");
    const Ptr<IImageMetadata> clone = metadata->Clone();
    EXPECT_EQ(Get(metadata, Names::EXIF, Names::BLOCK_PHOTO, "0x9204"), "-1/2");
    EXPECT_EQ(Get(metadata, Names::EXIF, Names::BLOCK_GPS, "GPSLatitude"), "59/1 30/1 0/1");

    for (const char* text : {"", "wide", "-1", "1/", "4294967296", "3 "})
        EXPECT_THROW(metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_XRESOLUTION, text), Exception)
            << text;
    EXPECT_THROW(metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "Mood", "1"), Exception);
    EXPECT_THROW(metadata->Read(Core::DataInputString::Create("{}")), Exception);
    EXPECT_EQ(TextForm(metadata), TextForm(clone));

    metadata->Clear(Names::EXIF, Names::BLOCK_GPS, "", {});
    EXPECT_EQ(Get(metadata, Names::EXIF, Names::BLOCK_GPS, "GPSLatitude"), "absent");
    EXPECT_EQ(GetImageTag(metadata, "Make"), "Acme");

    metadata->Clear(Names::EXIF, "", "", {Names::TAG_XRESOLUTION});
    for (const char* kind : {Names::COMMENT, Names::IPTC, Names::XMP_PACKET, Names::ICC_PROFILE})
        metadata->Clear(kind, "", "", {});
    Write("saved.jpg", metadata->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr));
    EXPECT_EQ(Tags("saved.jpg", "-EXIF:all -XMP:all -IPTC:all -ICC_Profile:all -Comment"), "299.9\n");

    metadata->Read(Core::DataInputString::Create(TextForm(clone)));
    EXPECT_EQ(GetImageTag(metadata, "Make"), "Acme");
    EXPECT_EQ(Get(metadata, Names::BASE_INFO_MAIN, Names::BASE_INFO, Codec::TAG_WIDTH), "40");
}

TEST_F(Metadata, WhatIsMissingOrDamagedIsEmpty)
{
    const std::string jpeg = ToText(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG));
    // A directory that links to itself and to a value outside the block, and one piece of a profile of two.
    const std::string exif = "\xFF\xE1\0\x2A"
                             "Exif\0\0MM\0*\0\0\0\x08\0\2"
                             "\x87\x69\0\4\0\0\0\1\0\0\0\x08\1\x0F\0\2\0\0\0\x09\xFF\xFF\xFF\xFF"s;
    const std::string halfProfile = "\xFF\xE2\0\xD8ICC_PROFILE\0\1\2"s + MakeProfile("RGB ", 200);
    Write("damaged.jpg", std::string(jpeg).insert(2, exif + halfProfile));
    Write("text.jpg", "Dear diary");

    for (const char* name : {"missing.jpg", "text.jpg", "damaged.jpg"})
        EXPECT_EQ(ToText(LoadMetadata(name)->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr)), jpeg)
            << name;
    EXPECT_EQ(LoadError("damaged.jpg"), "");
}

} // namespace
} // namespace Dravik::Test
