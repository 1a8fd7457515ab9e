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

/// A big-endian directory, and its longer values that are to stand at `valuesAt`, at offsets counted from `base`.
std::pair<std::string, std::string> MakeDirectoryApart(const std::vector<Entry>& entries, std::size_t valuesAt,
                                                       std::size_t base)
{
    std::string directory = BigEndian(entries.size(), 2);
    std::string values;
    for (const auto& [tag, type, value] : entries) {
        const std::size_t itemSize = type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1;
        std::string slot = value;
        if (value.size() > 4) {
            slot = BigEndian(valuesAt + values.size() - base, 4);
            values += value + std::string(value.size() % 2, '\0');
        }
        directory += BigEndian(tag, 2) + BigEndian(type, 2) + BigEndian(value.size() / itemSize, 4) + slot;
        directory.resize(directory.size() + 4 - slot.size());
    }
    return {directory + BigEndian(0, 4), values};
}

/// A big-endian directory that will stand at `at`, followed by its longer values at offsets counted from `base`.
std::string MakeDirectory(const std::vector<Entry>& entries, std::size_t at, std::size_t base)
{
    const auto [directory, values] = MakeDirectoryApart(entries, at + DirectorySize(entries.size()), base);
    return directory + values;
}

std::string Even(std::string bytes)
{
    return bytes.append(bytes.size() % 2, '\0');
}

/// How a camera lays out its maker note: a header of its own, then a directory whose offsets count from the start of
/// the block, from the note, or from a TIFF header that ends `Header`.
struct NoteLayout
{
    enum class Counting : std::uint8_t
    {
        FromBlock,
        FromNote,
        FromOwnHeader
    };
    std::string Make;
    std::string Header;
    Counting Base;
    std::vector<Entry> Tags;
    std::uint16_t SubTag = 0; ///< When not 0, the tag of a directory of `SubTags`.
    std::vector<Entry> SubTags;
    std::string Preview; ///< A JPEG file that the directory of `SubTags` locates too.
};

/// An EXIF block with a thumbnail right after a maker note of `layout`, and everything that the note locates past its
/// stated length, behind the thumbnail: its values, the directory of its sub-tags and the preview. Then `trailer`,
/// which nothing locates.
std::string MakeExifWithFarMakerNote(const NoteLayout& layout, const std::string& thumbnail,
                                     const std::string& trailer = {})
{
    constexpr std::size_t kFirstDirectory = 8;
    const std::string make = Even(layout.Make + '\0');
    const std::string exposure = BigEndian(1, 4) + BigEndian(250, 4);
    const std::size_t photo = kFirstDirectory + DirectorySize(3) + make.size();
    const std::size_t noteAt = photo + DirectorySize(2) + exposure.size();
    const std::size_t base = layout.Base == NoteLayout::Counting::FromBlock  ? 0
                             : layout.Base == NoteLayout::Counting::FromNote ? noteAt
                                                                             : noteAt + layout.Header.size() - 8;
    const std::size_t noteSize = layout.Header.size() + DirectorySize(layout.Tags.size() + (layout.SubTag ? 1 : 0));
    const std::size_t thumbnailDirectory = noteAt + noteSize + noteSize % 2;
    const std::size_t thumbnailAt = thumbnailDirectory + DirectorySize(3);
    const std::size_t far = thumbnailAt + thumbnail.size() + thumbnail.size() % 2;

    // The sub-directory comes first, then the preview that it locates, then the values of the note's directory.
    std::string subDirectory;
    std::size_t previewAt = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Entry> subTags = layout.SubTags;
        if (!layout.Preview.empty()) {
            subTags.emplace_back(0x0201, 4, BigEndian(previewAt - base, 4));
            subTags.emplace_back(0x0202, 4, BigEndian(layout.Preview.size(), 4));
        }
        const auto [directory, values] = MakeDirectoryApart(subTags, far + DirectorySize(subTags.size()), base);
        subDirectory = layout.SubTag ? directory + values : "";
        previewAt = far + subDirectory.size();
    }
    const std::string preview = Even(layout.Preview);
    std::vector<Entry> tags = layout.Tags;
    if (layout.SubTag)
        tags.emplace_back(layout.SubTag, 4, BigEndian(far - base, 4));
    std::ranges::sort(tags, {}, [](const Entry& entry) { return std::get<0>(entry); });
    const auto [noteDirectory, noteValues] = MakeDirectoryApart(tags, previewAt + preview.size(), base);

    return "MM\0*"s + BigEndian(kFirstDirectory, 4) +
           // Upright, as a TIFF file always says it is.
           MakeDirectory({{0x010F, 2, make}, {0x0112, 3, BigEndian(1, 2)}, {0x8769, 4, BigEndian(photo, 4)}},
                         kFirstDirectory, 0)
               .replace(DirectorySize(3) - 4, 4, BigEndian(thumbnailDirectory, 4)) +
           MakeDirectory({{0x829A, 5, exposure}, {0x927C, 7, std::string(noteSize, 'n')}}, photo, 0)
               .substr(0, DirectorySize(2)) +
           exposure + Even(layout.Header + noteDirectory) +
           MakeDirectory({{0x0103, 3, BigEndian(6, 2)},
                          {0x0201, 4, BigEndian(thumbnailAt, 4)},
                          {0x0202, 4, BigEndian(thumbnail.size(), 4)}},
                         thumbnailDirectory, 0) +
           Even(thumbnail) + subDirectory + preview + noteValues + trailer;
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

    /// What exiftool reads of the EXIF, except what a copy rightly changes: the thumbnail, the size, how pixels are
    /// stored, and the versions and colour space that EXIF requires. It tells where a preview is in the file, which
    /// holds the block elsewhere; the preview itself must match.
    std::string Exif(const std::string& name)
    {
        return Run("exiftool -a -u -s -n -G1 -MakerNotes:all --PreviewImageStart -ExifIFD:all --ComponentsConfiguration"
                   " --ExifImageWidth --ExifImageHeight --ExifVersion --FlashpixVersion --ColorSpace -IFD0:Make"
                   " -Warning " +
                   name);
    }

    /// A JPEG file with `exif` as its EXIF block.
    void WriteJpeg(const std::string& name, const std::string& exif)
    {
        const std::string jpeg = ToText(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG));
        Write(name, std::string(jpeg).insert(2, "\xFF\xE1"s + BigEndian(exif.size() + 8, 2) + "Exif\0\0"s + exif));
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
            // Our TIFF files have no interoperability directory, which is for JPEG files.
            const bool interop = codecId != Codec::CODEC_ID_TIFF && source != "ours.tif"s;
            Resave(source, "saved", codecId);
            EXPECT_EQ(Tags("saved", "-Make -EXIF:Artist -ExposureTime -ExposureCompensation -GPS:GPSLatitude"
                                    " -InteropIndex -XMP:Title -IPTC:City -Warning"),
                      "Acme\nÅse\n0.004\n-0.5\n59.5\n"s + (interop ? "R98\n" : "") + "Harbour\n" +
                          (iptc ? "Oslo\n" : ""));
            // A TIFF file's EXIF gives no size, which is for compressed data: its own tags give that.
            EXPECT_EQ(Tags("saved", "-EXIF:Orientation -XMP:Orientation -EXIF:ExifImageWidth -XMP:ExifImageWidth"),
                      codecId == Codec::CODEC_ID_TIFF ? "1\n1\n30\n" : "1\n1\n30\n30\n");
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

TEST_F(Metadata, ABmpProfileComesIntoEveryCopy)
{
    // The fifth header of BMP holds a profile after the pixels; libvips takes it.
    Write("profile.icc", m_profile);
    Run("convert -size 8x8 gradient:red-blue -profile profile.icc a.bmp && convert -size 8x8 gradient:red-blue"
        " -alpha set -channel A -evaluate set 60% -profile profile.icc alpha.bmp");
    const auto profile = [&](const std::string& name) {
        Run("vips copy " + name + " profile.png");
        return Binary("profile.png", "-ICC_Profile");
    };
    ASSERT_TRUE(profile("a.bmp") == m_profile);
    for (const char* source : {"a.bmp", "alpha.bmp"}) {
        for (const char* codecId :
             {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF, Codec::CODEC_ID_BMP}) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId);
            EXPECT_TRUE(profile("copy") == m_profile);
            Resave("copy", "again.bmp", Codec::CODEC_ID_BMP);
            EXPECT_TRUE(profile("again.bmp") == m_profile);
            EXPECT_TRUE(SameColors(Reference("again.bmp"), Load("copy")));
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

TEST_F(Metadata, AMakerNoteKeepsWhatItsOwnDirectoriesLocateJustPastItsLength)
{
    // As a Nikon D1X writes it: the note's length ends within the values of its directory, and the directory of its
    // preview lies wholly past it. Offsets count from the TIFF header in the note.
    const std::string header = "Nikon\0\2\x10\0\0MM\0*\0\0\0\x08"s;
    const std::string preview = ToText(Encode(NoiseFrame(PixFmt::Rgb, 16, 12), Codec::CODEC_ID_MJPEG));
    const std::size_t previewDirectory = 8 + DirectorySize(3) + 16;
    const std::size_t previewAt = previewDirectory + DirectorySize(2);
    std::string trailer;
    const auto note = [&](std::size_t) {
        return header +
               MakeDirectory({{0x0001, 7, "0210"},
                              {0x0011, 4, BigEndian(previewDirectory, 4)},
                              {0x009A, 5, BigEndian(59, 4) + BigEndian(10, 4) + BigEndian(439, 4) + BigEndian(100, 4)}},
                             8, 0) +
               MakeDirectory({{0x0201, 4, BigEndian(previewAt, 4)}, {0x0202, 4, BigEndian(preview.size(), 4)}},
                             previewDirectory, 0) +
               preview + trailer;
    };
    const std::size_t stated = header.size() - 8 + previewDirectory - 8; // Half of SensorPixelSize is past it.
    WriteJpeg("a.jpg", MakeExifWithMakerNote("NIKON CORPORATION", stated, note));
    const std::string original = Exif("a.jpg");
    ASSERT_THAT(original, testing::ContainsRegex("SensorPixelSize +: 5.9 4.39\n"));
    ASSERT_EQ(Binary("a.jpg", "-PreviewImage"), preview);
    Resave("a.jpg", "a.tif", Codec::CODEC_ID_TIFF);
    for (const char* source : {"a.jpg", "a.tif"}) {
        for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF}) {
            SCOPED_TRACE(source + " to "s + codecId);
            Resave(source, "copy", codecId, Encode(Gradient(6, 8), Codec::CODEC_ID_MJPEG));
            EXPECT_EQ(Exif("copy"), original);
            EXPECT_EQ(Binary("copy", "-PreviewImage"), preview);
        }
    }
    // Where the block no longer fits a JPEG file as it was, it is laid out anew around the note, which takes with it
    // what its own directories locate, but not what nobody locates behind that.
    trailer = std::string(60000, 'x');
    WriteJpeg("b.jpg", MakeExifWithMakerNote("NIKON CORPORATION", stated, note));
    const Ptr<IImageMetadata> metadata = LoadMetadata("b.jpg");
    metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "ImageDescription", std::string(6000, 'd'));
    Write("saved.jpg", metadata->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr));
    EXPECT_EQ(Exif("saved.jpg"), original);
    EXPECT_EQ(Binary("saved.jpg", "-PreviewImage"), preview);
    EXPECT_EQ(GetImageTag(LoadMetadata("saved.jpg"), "ImageDescription").size(), 6000U);
}

/// Cameras of these layouts store what their maker note locates past its stated length, behind other things that the
/// block locates, in places that only the note knows of. One of them locates `preview` too.
std::vector<NoteLayout> FarNotes(const std::string& preview)
{
    return {
        {"OLYMPUS OPTICAL CO.,LTD",
         "OLYMP\0\1\0"s,
         NoteLayout::Counting::FromBlock,
         {{0x0200, 4, BigEndian(0, 4) + BigEndian(1, 4) + BigEndian(2, 4)},
          {0x0201, 3, BigEndian(2, 2)},
          {0x0204, 5, BigEndian(150, 4) + BigEndian(100, 4)},
          {0x0205, 5, BigEndian(1179, 4) + BigEndian(100, 4)},
          {0x0207, 2, "C720UZ\0"s},
          {0x0209, 7, "OLYMPUS DIGITAL CAMERA\0\0\0\0\0\0\0\0\0\0"s}}},
        {"Canon",
         "",
         NoteLayout::Counting::FromBlock,
         {{0x0006, 2, "IMG:PowerShot S400 JPEG\0"s},
          {0x0007, 2, "Firmware Version 1.00\0"s},
          {0x0008, 4, BigEndian(1001234, 4)}}},
        {"NIKON CORPORATION",
         "Nikon\0\2\x10\0\0MM\0*\0\0\0\x08"s,
         NoteLayout::Counting::FromOwnHeader,
         {{0x0001, 7, "0210"},
          {0x0004, 2, "FINE \0"s},
          {0x009A, 5, BigEndian(59, 4) + BigEndian(10, 4) + BigEndian(61, 4) + BigEndian(10, 4)}},
         0x0011,
         {{0x0103, 3, BigEndian(6, 2)}},
         preview},
        {"OLYMPUS IMAGING CORP.",
         "OLYMPUS\0MM\3\0"s,
         NoteLayout::Counting::FromNote,
         {{0x0000, 7, "0100"}, {0x0200, 4, BigEndian(0, 4) + BigEndian(1, 4) + BigEndian(2, 4)}},
         0x2010,
         {{0x0000, 7, "0100"}, {0x0101, 2, "S0034\0"s}, {0x0102, 2, "BHP123456\0"s + std::string(22, ' ')}}},
    };
}

TEST_F(Metadata, AMakerNoteKeepsWhatItLocatesAnywhereInTheBlock)
{
    const std::string preview = ToText(Encode(NoiseFrame(PixFmt::Rgb, 16, 12), Codec::CODEC_ID_MJPEG));
    const Ptr<IBlob> thumbnail = Encode(Gradient(6, 8), Codec::CODEC_ID_MJPEG);
    for (const NoteLayout& layout : FarNotes(preview)) {
        SCOPED_TRACE(layout.Make);
        WriteJpeg("a.jpg", MakeExifWithFarMakerNote(layout, m_oldThumbnail));
        const std::string original = Exif("a.jpg");
        for (const std::vector<Entry>* tags : {&layout.Tags, &layout.SubTags}) {
            for (const auto& [tag, type, value] : *tags) {
                if (type == 2) { // Text
                    ASSERT_THAT(original, HasSubstr(value.substr(0, value.find_first_of(" \0"s))));
                }
            }
        }
        for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_PNG, Codec::CODEC_ID_TIFF}) {
            SCOPED_TRACE(codecId);
            Resave("a.jpg", "copy", codecId, thumbnail);
            EXPECT_EQ(Exif("copy"), original);
            EXPECT_EQ(Binary("copy", "-PreviewImage"), layout.Preview);
            EXPECT_EQ(Read("copy").find(m_oldThumbnail), std::string::npos);
            // exiftool gives the block of a JPEG or PNG file as it stands. A TIFF file is all one block, and its
            // pixels come out the same.
            const auto block = [&](const std::string& name) {
                return codecId == Codec::CODEC_ID_TIFF ? Read(name) : Binary(name, "-EXIF");
            };
            Resave("copy", "again", codecId, thumbnail);
            EXPECT_THAT(block("copy"), HasSubstr(layout.Make));
            EXPECT_TRUE(block("again") == block("copy"));
        }
    }
}

TEST_F(Metadata, AMakerNoteLaidOutAnewTakesNothingPastTheNextThingTheBlockLocates)
{
    // What nobody locates is kept too, so that the block with a long new value no longer fits a JPEG file as it was.
    WriteJpeg("a.jpg", MakeExifWithFarMakerNote(FarNotes({}).front(), m_oldThumbnail, std::string(60000, 'x')));
    const Ptr<IImageMetadata> metadata = LoadMetadata("a.jpg");
    metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, "ImageDescription", std::string(6000, 'd'));
    Write("saved.jpg", metadata->Embed(Encode(Gradient(4, 4), Codec::CODEC_ID_MJPEG), nullptr));

    // The note's values lie behind the old thumbnail, which must not come along with them.
    EXPECT_EQ(Tags("saved.jpg", "-Olympus:Quality"), "2\n");
    EXPECT_EQ(GetImageTag(LoadMetadata("saved.jpg"), "ImageDescription").size(), 6000U);
    EXPECT_EQ(Read("saved.jpg").find(m_oldThumbnail), std::string::npos);
}

TEST_F(Metadata, ATiffGivesNoMoreExifThanOneJpegSegmentHoldsButAllItsXmp)
{
    // The description alone is too long, and it puts the maker note too far into the file to keep its offset. The XMP
    // that holds it too has no such bound, and comes whole.
    Write("long.txt", std::string(100000, 'd'));
    Write("note", "a note far into the file");
    Run("convert -size 300x300 gradient:red-blue a.tif && exiftool -m -Make=Acme -GPSLatitude=59.5"
        " '-ImageDescription<=long.txt' '-XMP:Description<=long.txt' -XMP:Title=Harbour '-MakerNotes<=note' a.tif");
    ASSERT_EQ(Tags("a.tif", "-Make -MakerNoteUnknownText -XMP:Title"), "Acme\na note far into the file\nHarbour\n");
    EXPECT_EQ(LoadError("a.tif"), "");
    for (const char* codecId : {Codec::CODEC_ID_MJPEG, Codec::CODEC_ID_TIFF}) {
        Resave("a.tif", "saved", codecId);
        EXPECT_EQ(Tags("saved", "-Make -GPS:GPSLatitude -ImageDescription -MakerNotes:all -XMP:Title -Warning"),
                  "Acme\n59.5\nHarbour\n")
            << codecId;
        EXPECT_EQ(Binary("saved", "-XMP:Description"), std::string(100000, 'd')) << codecId;
    }
}

TEST_F(Metadata, ResolutionIsOfferedAsTheFileStatesItAndATiffKeepsItWithItsProfile)
{
    Write("profile.icc", m_profile);
    Run("convert -size 9x9 gradient:red-blue -units PixelsPerCentimeter -density 118.11x59.06 -write a.png"
        " -compress Zip a.tif && exiftool '-ICC_Profile<=profile.icc' a.tif");
    // PNG counts dots per metre, and the TIFF writer made binary fractions of the densities.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a.png", "11811/100", "2953/50"},
        {"a.tif", "7740457/65536", "15482225/262144"},
    };
    for (const auto& [name, x, y] : cases) {
        const Ptr<IImageMetadata> metadata = LoadMetadata(name);
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_XRESOLUTION), x) << name;
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_YRESOLUTION), y) << name;
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_RESOLUTION_UOM), "3") << name;
    }
    EXPECT_EQ(GetImageTag(LoadMetadata("a.tif"), Names::TAG_COMPRESSION), "32946");

    Resave("a.tif", "saved.tif", Codec::CODEC_ID_TIFF);
    const std::string resolution = "-XResolution -YResolution -ResolutionUnit -Warning";
    EXPECT_EQ(Tags("saved.tif", resolution), Tags("a.tif", resolution));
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
    // Where the chroma lies comes with every JPEG file's EXIF.
    EXPECT_EQ(Tags("saved.jpg", "-EXIF:all -XMP:all -IPTC:all -ICC_Profile:all -Comment"), "299.9\n1\n");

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
