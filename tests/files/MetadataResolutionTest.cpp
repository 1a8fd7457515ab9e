/*
 * Checks how a picture's resolution is read from JPEG, PNG and TIFF files and how it is written to
 * copies. A file can state it in its EXIF tags and again in a JFIF header or a PNG pHYs chunk,
 * each with its own unit codes, so the tests compare all these places at once. ImageMagick and
 * exiftool make the sources, LoadMetadata offers the resolution as image tags, and Embed writes it
 * into a newly encoded picture.
 */
#include "ImageFiles.h"

namespace Dravik::Test {
namespace {

using namespace Proc;
using Names = IImageMetadata;

std::string GetImageTag(const Ptr<IImageMetadata>& metadata, const char* tag)
{
    const Core::Property value = metadata->GetValue(Names::EXIF, Names::BLOCK_IMAGE, tag);
    return value.Count() == 0 ? "absent" : value[Names::TEXT_VALUE].GetString();
}

class MetadataResolution : public ImageFiles
{
protected:
    /// Every place where the file keeps its resolution.
    std::string Resolution(const std::string& name)
    {
        // A place that is not in the file prints no line, so comparing the whole output also shows
        // that nothing is stated elsewhere. -G1 puts the place before each line and -n leaves the
        // units as numbers: 2 is inches in EXIF, but 1 is inches in JFIF.
        return Run("exiftool -s -s -n -G1 -IFD0:XResolution -IFD0:YResolution -IFD0:ResolutionUnit -JFIF:XResolution"
                   " -JFIF:YResolution -JFIF:ResolutionUnit -PNG:PixelsPerUnitX -PNG:PixelsPerUnitY -PNG:PixelUnits " +
                   name);
    }
};

TEST_F(MetadataResolution, IsReadAsTheFileStatesIt)
{
    const std::string gradient = "convert -size 8x8 gradient:red-blue ";
    // The last two PNG files get the same EXIF, 72 an inch, over different pHYs chunks: one says
    // the same, the other 20 a centimetre.
    Run(gradient + "-units PixelsPerCentimeter -density 20 cm.tif && " + gradient +
        "-units PixelsPerCentimeter -density 118.11 cm.png && " + gradient +
        "-units Undefined -density 72 none.tif && " + gradient + "-units PixelsPerInch -density 300 inch.jpg && " +
        gradient + "none.png && " + gradient + "-units PixelsPerInch -density 72 agree.png && " + gradient +
        "-units PixelsPerCentimeter -density 20 differ.png && exiftool -q -overwrite_original -XResolution=72"
        " -YResolution=72 -ResolutionUnit=inches agree.png differ.png");
    // PNG counts dots per metre, so 118.11 a centimetre is stored as 11811 and read as 11811/100.
    // In agree.png 72 an inch can only be stored as about 2835 a metre; the exact 72/1 of the EXIF
    // is what must be read.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"cm.tif", "20/1", "20/1", "3"},
        {"cm.png", "11811/100", "11811/100", "3"},
        {"none.tif", "72/1", "72/1", "1"},
        {"inch.jpg", "300/1", "300/1", "2"},
        {"none.png", "absent", "absent", "absent"},
        // A PNG file's pHYs outranks its EXIF, unless it is only the form that the EXIF's resolution takes there.
        {"agree.png", "72/1", "72/1", "2"},
        {"differ.png", "20/1", "20/1", "3"},
    };
    for (const auto& [name, x, y, unit] : cases) {
        const Ptr<IImageMetadata> metadata = LoadMetadata(name);
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_XRESOLUTION), x) << name;
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_YRESOLUTION), y) << name;
        EXPECT_EQ(GetImageTag(metadata, Names::TAG_RESOLUTION_UOM), unit) << name;
    }
}

TEST_F(MetadataResolution, ThatAHostSetsIsWhatACopySaysOverTheEncodersOwn)
{
    // The source and the encoder below both say 180, so a 180 in any copy means that the host's
    // values lost.
    Run("convert -size 8x8 gradient:red-blue -units PixelsPerInch -density 180 a.jpg");
    const Ptr<IImageMetadata> metadata = LoadMetadata("a.jpg");
    // The two densities differ so that a swap of the axes would show. The unit is not set and
    // stays the file's own, inches.
    metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_XRESOLUTION, "300");
    metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_YRESOLUTION, "150");
    const std::string ifd0 = "[IFD0] XResolution: 300\n[IFD0] YResolution: 150\n[IFD0] ResolutionUnit: 2\n";
    // The pHYs numbers are rounded to whole dots per metre: 300 / 0.0254 is 11811.02, giving
    // 11811, and 150 / 0.0254 is 5905.51, giving 5906.
    const std::pair<const char*, std::string> cases[] = {
        {Codec::CODEC_ID_MJPEG, ifd0 + "[JFIF] XResolution: 300\n[JFIF] YResolution: 150\n[JFIF] ResolutionUnit: 1\n"},
        {Codec::CODEC_ID_PNG,
         ifd0 + "[PNG-pHYs] PixelsPerUnitX: 11811\n[PNG-pHYs] PixelsPerUnitY: 5906\n[PNG-pHYs] PixelUnits: 1\n"},
        {Codec::CODEC_ID_TIFF, ifd0},
    };
    for (const auto& [codecId, expected] : cases) {
        Write("copy", metadata->Embed(Encode(Gradient(8, 8), codecId, {{Codec::TAG_DPI, "180"}}), nullptr));
        EXPECT_EQ(Resolution("copy"), expected) << codecId;
        if (codecId == Codec::CODEC_ID_TIFF) {
            // A second reader besides exiftool, for TIFF files only.
            EXPECT_THAT(Run("tiffinfo copy"), testing::HasSubstr("Resolution: 300, 150 pixels/inch"));
        }
    }
}

TEST_F(MetadataResolution, AJfifHeaderTakesTheUnitOfTheTagsWhereBothUnitsHoldTheDensityExactly)
{
    // 254 an inch is 100 a centimetre, and 127 an inch 50 a centimetre: whole numbers in either unit.
    const std::string gradient = "convert -size 8x8 gradient:red-blue ";
    Run(gradient + "-units PixelsPerInch -density 254 inch.jpg && " + gradient +
        "-units PixelsPerCentimeter -density 100 cm.jpg");
    // The two unit codes differ by one for the same unit: inches are 2 in EXIF and 1 in JFIF,
    // centimetres 3 and 2.
    const auto said = [](const char* x, const char* unit, const char* jfifUnit) {
        return std::string("[IFD0] XResolution: ") + x + "\n[IFD0] YResolution: " + x +
               "\n[IFD0] ResolutionUnit: " + unit + "\n[JFIF] XResolution: " + x + "\n[JFIF] YResolution: " + x +
               "\n[JFIF] ResolutionUnit: " + jfifUnit + "\n";
    };
    const struct
    {
        const char* File;
        const char* HostSets; ///< Both densities, and the unit's tag; none for the file's own.
        // Read only when HostSets is given.
        const char* HostUnit;
        std::string Expected;
    } cases[] = {
        {"inch.jpg", nullptr, nullptr, said("254", "2", "1")},
        {"cm.jpg", nullptr, nullptr, said("100", "3", "2")},
        {"cm.jpg", "127", "2", said("127", "2", "1")},
        {"inch.jpg", "50", "3", said("50", "3", "2")},
    };
    for (const auto& test : cases) {
        const Ptr<IImageMetadata> metadata = LoadMetadata(test.File);
        // The host's cases change the unit of the file: cm.jpg is given 127 an inch, and its JFIF
        // header must say 127 an inch too, not the equal 50 a centimetre.
        if (test.HostSets) {
            metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_XRESOLUTION, test.HostSets);
            metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_YRESOLUTION, test.HostSets);
            metadata->SetValue(Names::EXIF, Names::BLOCK_IMAGE, Names::TAG_RESOLUTION_UOM, test.HostUnit);
        }
        Write("copy.jpg", metadata->Embed(Encode(Gradient(8, 8), Codec::CODEC_ID_MJPEG), nullptr));
        // The null check is needed for the message, as streaming a null char pointer is undefined.
        EXPECT_EQ(Resolution("copy.jpg"), test.Expected) << test.File << " " << (test.HostSets ? test.HostSets : "");
    }
}

} // namespace
} // namespace Dravik::Test
