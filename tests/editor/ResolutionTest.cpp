/*
 * Checks that the resolution which a file or a host states comes through opening, editing and
 * saving in JPEG, PNG, TIFF and BMP. Shell commands make the input files with ImageMagick and
 * exiftool, an editor opens them, and command-line tools read the saved copies, whose printed text
 * is compared. The fixture's Open has to come before Copy, which points the editor's own save
 * settings at a name, an extension and a codec and then saves. The tests that start from pixels
 * use Save with separate settings instead, with or without metadata.
 */
#include "support/Editor.h"

#include <Lumetra/Effects/Resize.h>

#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <gmock/gmock.h>

#include <array>
#include <cstdio>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using Metadata = Proc::IImageMetadata;
using Status = ILumetraIO::SaveStatus;

/// Every place where a JPEG, PNG or TIFF file keeps its resolution, as exiftool reads it. A TIFF file's own tags are
/// those of its IFD0.
constexpr char kResolutionTags[] = "exiftool -s -s -n -G1 -IFD0:XResolution -IFD0:YResolution -IFD0:ResolutionUnit"
                                   " -JFIF:XResolution -JFIF:YResolution -JFIF:ResolutionUnit -PNG:PixelsPerUnitX"
                                   " -PNG:PixelsPerUnitY -PNG:PixelUnits ";

/// An editor that has opened a file which the shell made, and saves copies of it in the formats that keep metadata.
class Copies : public testing::Test
{
protected:
    // The command runs in the editor's folder and uses bare file names, so name has to be the file
    // that it makes. Tests with several cases call this again on the same editor.
    void Open(const std::string& name, const std::string& make)
    {
        Shell(editor.Folder.Path(), make);
        editor.Setup.File = editor.Folder / name;
        editor.Open();
    }

    /// What the copy of that extension says of its resolution.
    std::string Copy(const std::string& extension) { return Copy(extension, kResolutionTags); }

    /// What `read`, given the name of the copy, prints of it.
    std::string Copy(const std::string& extension, const std::string& read)
    {
        // A reference, so the changes stay in the editor and SaveCopy uses them. The codec has to
        // follow the extension, or the content would be of another format than the name says.
        SettingsSave& settings = editor->GetIO().GetSettingsSave();
        settings.SetFileName((editor.Folder / "copy").utf8string());
        settings.SetFileExt(extension);
        settings.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(extension, false).CodecID);
        ioPath copy;
        EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::Saved) << extension;
        const std::string said = Shell(editor.Folder.Path(), read + copy.filename().utf8string());
        // SaveCopy gives way to a taken name, so a copy left here would change the name of the
        // next one.
        copy.remove();
        return said;
    }

    // Gives the editor's own metadata, not a copy: what a test sets here shows in the copies saved
    // after it.
    Ptr<Metadata> GetMetadata() { return editor->GetIO().GetMetadataSettings().GetMetadata(); }

    Editor editor;
};

// convert puts the 180 in the JFIF header and exiftool puts it in the EXIF, so both places state
// it.
constexpr char kMake180Dpi[] = "convert -size 40x30 gradient:red-blue -units PixelsPerInch -density 180 photo.jpg &&"
                               " exiftool -q -overwrite_original -XResolution=180 -YResolution=180"
                               " -ResolutionUnit=inches photo.jpg";

TEST_F(Copies, SayTheResolutionThatTheHostSetInEveryPlaceTheyKeepIt)
{
    Open("photo.jpg", kMake180Dpi);
    // Different numbers for the two directions would show if they were swapped or one were used
    // for both. The text 300 is kept as a rational, hence 300/1.
    GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_XRESOLUTION, "300");
    GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_YRESOLUTION, "150");
    ASSERT_EQ(GetMetadata()
                  ->GetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_XRESOLUTION)
                  .FindChild(Metadata::TEXT_VALUE)
                  ->GetString(),
              "300/1");
    // The codes for a unit differ by format: in EXIF and TIFF 1 is none, 2 the inch and 3 the
    // centimetre; in JFIF 0 is none, 1 the inch and 2 the centimetre; in PNG 1 is the metre.
    const std::string ifd0 = "[IFD0] XResolution: 300\n[IFD0] YResolution: 150\n[IFD0] ResolutionUnit: 2\n";
    EXPECT_EQ(Copy("jpg"), ifd0 + "[JFIF] XResolution: 300\n[JFIF] YResolution: 150\n[JFIF] ResolutionUnit: 1\n");
    // 300 / 0.0254 is 11811.02 and 150 / 0.0254 is 5905.51, which round to 11811 and 5906 pixels a
    // metre.
    EXPECT_EQ(Copy("png"),
              ifd0 + "[PNG-pHYs] PixelsPerUnitX: 11811\n[PNG-pHYs] PixelsPerUnitY: 5906\n[PNG-pHYs] PixelUnits: 1\n");
    EXPECT_EQ(Copy("tif"), ifd0);
    // A bitmap has no unit but the metre, and no EXIF: its header holds the two densities.
    EXPECT_EQ(Copy("bmp", "exiftool -s -s -n -PixelsPerMeterX -PixelsPerMeterY "),
              "PixelsPerMeterX: 11811\nPixelsPerMeterY: 5906\n");
    // Reads the raw bytes as well: the file header has 14 bytes and the two densities lie 24 bytes
    // into the header after it, hence 38, with four bytes for each.
    EXPECT_EQ(Copy("bmp", "od -An -tu4 -j38 -N8 -w8 "), "      11811       5906\n");
}

TEST_F(Copies, SayTheResolutionOfAnEditUntilItIsUndone)
{
    Open("photo.jpg", kMake180Dpi);
    const auto resize =
        ResizeSettings::Create(Proc::SettingsResizer({40, 30}, Proc::SettingsResizer::ResizeMode::Exact));
    resize->SetResolution(72);
    EffectsSettings effects(resize);
    // The step must be done before the copy is saved, as the copy says what the current step
    // states.
    effects.SetWaitApply(true);
    editor->ApplyEffect(effects);
    const std::string dpi72 = "[IFD0] XResolution: 72\n[IFD0] YResolution: 72\n[IFD0] ResolutionUnit: 2\n";
    EXPECT_EQ(Copy("jpg"), dpi72 + "[JFIF] XResolution: 72\n[JFIF] YResolution: 72\n[JFIF] ResolutionUnit: 1\n");
    EXPECT_EQ(Copy("tif"), dpi72);

    // Had the edit overwritten the file's own resolution for good, the copy would still say 72
    // here.
    editor->Undo();
    EXPECT_EQ(Copy("tif"), "[IFD0] XResolution: 180\n[IFD0] YResolution: 180\n[IFD0] ResolutionUnit: 2\n");
}

TEST_F(Copies, KeepTheResolutionAndUnitThatTheFileStatedAndInventNone)
{
    const std::string cm20 = "[IFD0] XResolution: 20\n[IFD0] YResolution: 20\n[IFD0] ResolutionUnit: 3\n";
    const std::string none72 = "[IFD0] XResolution: 72\n[IFD0] YResolution: 72\n[IFD0] ResolutionUnit: 1\n";
    // 28.346 a centimetre is 2834.6 a metre, so a PNG says 2835. JFIF has whole numbers, and
    // 28.346 * 2.54 is 71.999, so its header says 72 an inch.
    const std::string exif28 = "[IFD0] XResolution: 28.346\n[IFD0] YResolution: 28.346\n[IFD0] ResolutionUnit: 3\n";
    const std::string dpi300 = "[IFD0] XResolution: 300\n[IFD0] YResolution: 300\n[IFD0] ResolutionUnit: 2\n";
    // A unit code that EXIF does not define is kept in IFD0 as it stands, but JFIF and pHYs cannot
    // express it: the JPEG header falls back to the bare aspect and the PNG has no pHYs.
    const std::string odd72 = "[IFD0] XResolution: 72\n[IFD0] YResolution: 72\n[IFD0] ResolutionUnit: 5\n";
    // What a JPEG encoder writes for no resolution at all: a pixel aspect of one.
    const std::string noJfif = "[JFIF] XResolution: 1\n[JFIF] YResolution: 1\n[JFIF] ResolutionUnit: 0\n";
    const std::string gradient = "convert -size 40x30 gradient:red-blue ";
    // Jpeg, Png and Tiff are the full text expected of the copy in that format. An empty Png means
    // that exiftool finds none of the tags.
    const struct
    {
        const char* What;
        const char* Name;
        std::string Make;
        std::string Jpeg, Png, Tiff;
    } cases[] = {
        {"20 a centimetre", "photo.tif", gradient + "-units PixelsPerCentimeter -density 20 photo.tif",
         cm20 + "[JFIF] XResolution: 20\n[JFIF] YResolution: 20\n[JFIF] ResolutionUnit: 2\n",
         cm20 + "[PNG-pHYs] PixelsPerUnitX: 2000\n[PNG-pHYs] PixelsPerUnitY: 2000\n[PNG-pHYs] PixelUnits: 1\n", cm20},
        {"72 without a unit", "photo.tif", gradient + "-units Undefined -density 72 photo.tif",
         none72 + "[JFIF] XResolution: 72\n[JFIF] YResolution: 72\n[JFIF] ResolutionUnit: 0\n",
         none72 + "[PNG-pHYs] PixelsPerUnitX: 72\n[PNG-pHYs] PixelsPerUnitY: 72\n[PNG-pHYs] PixelUnits: 0\n", none72},
        {"72 in an unknown unit", "photo.tif",
         gradient + "-density 72 photo.tif && exiftool -q -overwrite_original -n -ResolutionUnit=5 photo.tif",
         odd72 + noJfif, odd72, odd72},
        // The EXIF that a JPEG copy gains, and a TIFF file, must state a resolution: without a unit, the aspect.
        {"none", "photo.png", gradient + "photo.png",
         "[IFD0] XResolution: 1\n[IFD0] YResolution: 1\n[IFD0] ResolutionUnit: 1\n" + noJfif, "",
         "[IFD0] XResolution: 1\n[IFD0] YResolution: 1\n[IFD0] ResolutionUnit: 1\n"},
        {"28.346 a centimetre in a JPEG's EXIF", "photo.jpg",
         gradient + "-units PixelsPerInch -density 72 photo.jpg && exiftool -q -overwrite_original"
                    " -XResolution=28.346 -YResolution=28.346 -ResolutionUnit=cm photo.jpg",
         exif28 + "[JFIF] XResolution: 72\n[JFIF] YResolution: 72\n[JFIF] ResolutionUnit: 1\n",
         exif28 + "[PNG-pHYs] PixelsPerUnitX: 2835\n[PNG-pHYs] PixelsPerUnitY: 2835\n[PNG-pHYs] PixelUnits: 1\n",
         exif28},
        {"300 an inch in a JPEG's JFIF alone", "photo.jpg", gradient + "-units PixelsPerInch -density 300 photo.jpg",
         dpi300 + "[JFIF] XResolution: 300\n[JFIF] YResolution: 300\n[JFIF] ResolutionUnit: 1\n",
         dpi300 + "[PNG-pHYs] PixelsPerUnitX: 11811\n[PNG-pHYs] PixelsPerUnitY: 11811\n[PNG-pHYs] PixelUnits: 1\n",
         dpi300},
        {"2000 a metre in a PNG", "photo.png", gradient + "-units PixelsPerCentimeter -density 20 photo.png",
         cm20 + "[JFIF] XResolution: 20\n[JFIF] YResolution: 20\n[JFIF] ResolutionUnit: 2\n",
         cm20 + "[PNG-pHYs] PixelsPerUnitX: 2000\n[PNG-pHYs] PixelsPerUnitY: 2000\n[PNG-pHYs] PixelUnits: 1\n", cm20},
    };
    // The three copies come from one opening, so a copy that changed the editor's metadata would
    // show in the next.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        Open(test.Name, test.Make);
        EXPECT_EQ(Copy("jpg"), test.Jpeg);
        EXPECT_EQ(Copy("png"), test.Png);
        EXPECT_EQ(Copy("tif"), test.Tiff);
        (editor.Folder / test.Name).remove();
    }
}

// The direction with fewer pixels to the unit is stretched until both have the larger number. At 1
// by 2 the width 64 becomes 128 and both say 2; at 3 by 2 the height 48 becomes 48 * 3 / 2 = 72
// and both say 3. Size and tags must change together, or the picture would be shown in the wrong
// shape.
TEST_F(Copies, OfPixelsThatAreNotSquareAreStretchedByTheExactRatioAndKeepTheUnit)
{
    const std::string make = "convert -size 64x48 gradient:red-blue ";
    // The unit's byte of an APP0 segment that comes right after the start of the file.
    const std::string unit7 = " && printf '\\7' | dd of=photo.jpg bs=1 seek=13 conv=notrunc";
    const std::string cm2 = "[IFD0] XResolution: 2\n[IFD0] YResolution: 2\n[IFD0] ResolutionUnit: 3\n";
    // Without a unit the two numbers are still a ratio, so the stretch is done, and no unit is
    // made up.
    const std::string aspect2 = "[IFD0] XResolution: 2\n[IFD0] YResolution: 2\n[IFD0] ResolutionUnit: 1\n";
    // The case with unit7 overwrites byte 13: two bytes of the file's start, two of the marker,
    // two of the length, five of "JFIF" with its zero and two of the version come before it. JFIF
    // has no code 7, so the expected result is that of a file without a unit.
    const struct
    {
        const char* What;
        std::string Make;
        std::uint32_t Width, Height;
        std::string Jpeg, Tiff;
    } cases[] = {
        {"1 by 2 a centimetre", make + "-units PixelsPerCentimeter -density 1x2 photo.jpg", 128, 48,
         cm2 + "[JFIF] XResolution: 2\n[JFIF] YResolution: 2\n[JFIF] ResolutionUnit: 2\n", cm2},
        {"2 by 1 a centimetre", make + "-units PixelsPerCentimeter -density 2x1 photo.jpg", 64, 96,
         cm2 + "[JFIF] XResolution: 2\n[JFIF] YResolution: 2\n[JFIF] ResolutionUnit: 2\n", cm2},
        {"1 by 2 without a unit", make + "-units Undefined -density 1x2 photo.jpg", 128, 48,
         aspect2 + "[JFIF] XResolution: 2\n[JFIF] YResolution: 2\n[JFIF] ResolutionUnit: 0\n", aspect2},
        {"1 by 2 in a unit that JFIF does not have", make + "-units Undefined -density 1x2 photo.jpg" + unit7, 128, 48,
         aspect2 + "[JFIF] XResolution: 2\n[JFIF] YResolution: 2\n[JFIF] ResolutionUnit: 0\n", aspect2},
        {"3 by 2 an inch", make + "-units PixelsPerInch -density 3x2 photo.jpg", 64, 72,
         "[IFD0] XResolution: 3\n[IFD0] YResolution: 3\n[IFD0] ResolutionUnit: 2\n[JFIF] XResolution: 3\n"
         "[JFIF] YResolution: 3\n[JFIF] ResolutionUnit: 1\n",
         "[IFD0] XResolution: 3\n[IFD0] YResolution: 3\n[IFD0] ResolutionUnit: 2\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        Open("photo.jpg", test.Make);
        const Proc::FramePtr picture = editor->GetVideo();
        EXPECT_EQ(picture->GetWidth(), test.Width);
        EXPECT_EQ(picture->GetHeight(), test.Height);
        EXPECT_EQ(Copy("jpg"), test.Jpeg);
        EXPECT_EQ(Copy("tif"), test.Tiff);
        (editor.Folder / "photo.jpg").remove();
    }
}

TEST_F(Copies, InJpegOfAFileWithoutExifStateTheFilesDensityInTheExifThatTheyGain)
{
    // A JPEG file's EXIF must have the three tags; without a unit of length, the unit is "none" and the numbers are an
    // aspect.
    const std::string gradient = "convert -size 40x30 gradient:red-blue ";
    // Neither a PNG nor a BMP made this way has EXIF, so what the JPEG copy says in IFD0 comes
    // from the file's density, or is the aspect 1 where there is none.
    const std::pair<std::string, std::string> cases[] = {
        {gradient + "photo.png",
         "[IFD0] XResolution: 1\n[IFD0] YResolution: 1\n[IFD0] ResolutionUnit: 1\n[JFIF] XResolution: 1\n"
         "[JFIF] YResolution: 1\n[JFIF] ResolutionUnit: 0\n"},
        {gradient + "-units PixelsPerInch -density 300 photo.bmp",
         "[IFD0] XResolution: 300\n[IFD0] YResolution: 300\n[IFD0] ResolutionUnit: 2\n[JFIF] XResolution: 300\n"
         "[JFIF] YResolution: 300\n[JFIF] ResolutionUnit: 1\n"},
    };
    for (const auto& [make, expected] : cases) {
        SCOPED_TRACE(make);
        // The name is what follows the last space, so a command in this table has to end with the
        // file that it makes.
        const std::string name = ioPath(make.substr(make.rfind(' ') + 1)).utf8string();
        Open(name, make);
        EXPECT_EQ(Copy("jpg"), expected);
        // Tags that EXIF demands and the copy lacks would come out as warnings in place of the OK.
        EXPECT_EQ(Copy("jpg", "exiftool -s -s -validate -warning -a "), "Validate: OK\n");
        (editor.Folder / name).remove();
    }
}

TEST_F(Copies, OpenedGiveTheStepTheResolutionThatTheFileStatesInItsUnit)
{
    const std::string gradient = "convert -size 40x30 gradient:red-blue ";
    const struct
    {
        const char* What;
        const char* Name;
        std::string Make;
        const char* Magick; ///< What ImageMagick reads of it.
        // The tolerance of 1e-5 below tells 300 from 299.9994: a PNG of 11,811 a metre gives
        // 118.11 * 2.54 = 299.9994, but the BMP, whose header also has whole pixels a metre, has
        // to open at 300.
        double Dpi;
    } cases[] = {
        {"11,811 a metre in a PNG's pHYs", "photo.png",
         gradient + "-units PixelsPerCentimeter -density 118.11 photo.png", "118.11 PixelsPerCentimeter",
         118.11 * 2.54},
        {"118.11 a centimetre in a TIFF's tags", "photo.tif",
         gradient + "-units PixelsPerCentimeter -density 118.11 photo.tif", "118.11 PixelsPerCentimeter",
         118.11 * 2.54},
        {"599/2 an inch in a JPEG's EXIF, over the JFIF header's 72", "photo.jpg",
         gradient + "-units PixelsPerInch -density 72 photo.jpg && exiftool -q -overwrite_original"
                    " -IFD0:XResolution=299.5 -IFD0:YResolution=299.5 -IFD0:ResolutionUnit=inches photo.jpg",
         "299.5 PixelsPerInch", 299.5},
        {"180 an inch in a JPEG's EXIF, over the JFIF header's 72", "photo.jpg",
         gradient + "-units PixelsPerInch -density 72 photo.jpg && exiftool -q -overwrite_original"
                    " -IFD0:XResolution=180 -IFD0:YResolution=180 -IFD0:ResolutionUnit=inches photo.jpg",
         "180 PixelsPerInch", 180},
        {"300 an inch in a JPEG's JFIF alone", "photo.jpg", gradient + "-units PixelsPerInch -density 300 photo.jpg",
         "300 PixelsPerInch", 300},
        {"40 a centimetre in a JPEG's JFIF alone", "photo.jpg",
         gradient + "-units PixelsPerCentimeter -density 40 photo.jpg", "40 PixelsPerCentimeter", 101.6},
        {"300 an inch in a BMP's header", "photo.bmp", gradient + "-units PixelsPerInch -density 300 photo.bmp",
         "118.11 PixelsPerCentimeter", 300},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        Open(test.Name, test.Make);
        // Makes sure first that the file states what the case says, so that a failure below lies
        // with the editor and not with the tool that made it.
        EXPECT_EQ(Shell(editor.Folder.Path(), std::string("identify -format '%[fx:resolution.x] %U' ") + test.Name),
                  test.Magick);
        // A TIFF file's tags hold 118.11 as the nearest single-precision number.
        EXPECT_NEAR(editor->GetSettings(0).SettingsPassThrough().GetResolution(), test.Dpi, 1e-5);
        (editor.Folder / test.Name).remove();
    }
}

/// What exiftool reads of the resolution of each copy that the editor saves with settings that carry no metadata
/// settings, as a host makes them; the JPEG copy's EXIF, where it has one, is in kResolutionTags too.
std::string SavedWithoutMetadata(Editor& editor, const std::string& extension,
                                 const std::string& read = kResolutionTags)
{
    const ioPath copy = editor.Folder / ("bare." + extension);
    EXPECT_EQ(editor->GetIO().Save(SaveTo(copy)), Status::Saved) << extension;
    const std::string said = Shell(editor.Folder.Path(), read + copy.filename().utf8string());
    copy.remove();
    return said;
}

TEST(SavedCopies, WithoutMetadataSettingsSayTheResolutionThatTheHostSetInEveryFormat)
{
    Editor editor(NoiseFrame(PixFmt::Rgb, 40, 30));
    // No file was opened here, so the copies can take the 300 from this step alone.
    SettingsCore step;
    step.SettingsPassThrough().SetResolution(300);
    editor->AddSettings(step, NoiseFrame(PixFmt::Rgb, 40, 30, 2), nullptr, {});
    const std::string ifd0 = "[IFD0] XResolution: 300\n[IFD0] YResolution: 300\n[IFD0] ResolutionUnit: 2\n";
    const std::string jfif = "[JFIF] XResolution: 300\n[JFIF] YResolution: 300\n[JFIF] ResolutionUnit: 1\n";
    // Without metadata a JPEG copy has no EXIF: its JFIF header is the one place.
    EXPECT_EQ(SavedWithoutMetadata(editor, "jpg"), jfif);
    EXPECT_EQ(SavedWithoutMetadata(editor, "png"),
              "[PNG-pHYs] PixelsPerUnitX: 11811\n[PNG-pHYs] PixelsPerUnitY: 11811\n[PNG-pHYs] PixelUnits: 1\n");
    EXPECT_EQ(SavedWithoutMetadata(editor, "tif"), ifd0);

    // Opened again, each states it, as ImageMagick reads it.
    for (const char* extension : {"jpg", "png", "tif", "bmp"}) {
        const ioPath copy = editor.Folder / (std::string("again.") + extension);
        ASSERT_EQ(editor->GetIO().Save(SaveTo(copy)), Status::Saved) << extension;
        // JPEG and TIFF state it by the inch here; PNG and BMP have whole pixels a metre, 11811,
        // which ImageMagick gives as 118.11 a centimetre.
        EXPECT_THAT(
            Shell(editor.Folder.Path(), "identify -format '%[fx:resolution.x] %U' " + copy.filename().utf8string()),
            testing::AnyOf("300 PixelsPerInch", "118.11 PixelsPerCentimeter"))
            << extension;
        Editor opened;
        opened.Setup.File = copy;
        opened.Open();
        // 11811 a metre is 299.9994 an inch, so 300 is met within 0.01 and not exactly.
        EXPECT_NEAR(opened->GetSettings(0).SettingsPassThrough().GetResolution(), 300, 0.01) << extension;
    }
}

TEST(SavedCopies, OfAPictureThatTheHostGaveStateNoResolutionInAnyFormat)
{
    // A picture handed over as pixels states no resolution. Its step has the 96 dpi that a file which states none
    // opens at, and no copy states one, whether the save's settings carry the editor's metadata or none.
    Editor given(NoiseFrame(PixFmt::Rgb, 40, 30));
    EXPECT_EQ(given->GetSettings(0).SettingsPassThrough().GetResolution(), 96);
    const auto withMetadata = [&](const std::string& extension, const std::string& read) {
        SettingsSave settings = given->GetIO().GetSettingsSave();
        settings.SetMetadataSettings(given->GetIO().GetMetadataSettings());
        settings.SetFileName((given.Folder / ("copy." + extension)).utf8string());
        settings.SetFileExt(extension);
        settings.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(extension, false).CodecID);
        EXPECT_EQ(given->GetIO().Save(settings), Status::Saved) << extension;
        return Shell(given.Folder.Path(), read + "copy." + extension);
    };
    // The EXIF that a JPEG copy has, and a TIFF file's own tags, may say square pixels in no unit.
    const std::string aspect = "[IFD0] XResolution: 1\n[IFD0] YResolution: 1\n[IFD0] ResolutionUnit: 1\n";
    const std::string squarePixels = "[JFIF] XResolution: 1\n[JFIF] YResolution: 1\n[JFIF] ResolutionUnit: 0\n";
    const std::string bmp = "PixelsPerMeterX: 0\nPixelsPerMeterY: 0\n";
    const char* readBmp = "exiftool -s -s -n -PixelsPerMeterX -PixelsPerMeterY ";
    for (const bool metadata : {true, false}) {
        SCOPED_TRACE(metadata ? "with metadata" : "without metadata");
        const auto copy = [&](const std::string& extension, const std::string& read = kResolutionTags) {
            return metadata ? withMetadata(extension, read) : SavedWithoutMetadata(given, extension, read);
        };
        // Without metadata a JPEG copy has no EXIF.
        EXPECT_EQ(copy("jpg"), metadata ? aspect + squarePixels : squarePixels);
        // Empty output means no pHYs and no EXIF resolution: a PNG can leave the statement out,
        // where a BMP header has the fields regardless and says 0.
        EXPECT_EQ(copy("png"), "");
        EXPECT_THAT(copy("tif"), testing::AnyOf("", aspect));
        EXPECT_EQ(copy("bmp", readBmp), bmp);
    }
}

TEST_F(Copies, InJpegStateInTheThumbnailsDirectoryWhatTheFirstOneStates)
{
    const std::string gradient = "convert -size 40x30 gradient:red-blue ";
    // The thumbnail is described by IFD1, which has its own three tags. In the last case the PNG's
    // 11811 a metre comes out as 118.11 a centimetre.
    const std::pair<std::string, std::string> cases[] = {
        {kMake180Dpi, "[IFD1] XResolution: 180\n[IFD1] YResolution: 180\n[IFD1] ResolutionUnit: 2\n"},
        {gradient + "photo.png", "[IFD1] XResolution: 1\n[IFD1] YResolution: 1\n[IFD1] ResolutionUnit: 1\n"},
        {gradient + "-units PixelsPerCentimeter -density 118.11 photo.png",
         "[IFD1] XResolution: 118.11\n[IFD1] YResolution: 118.11\n[IFD1] ResolutionUnit: 3\n"},
    };
    for (const auto& [make, expected] : cases) {
        SCOPED_TRACE(make);
        // Takes nine characters from the first "photo.", which gives "photo.jpg" from the first
        // command though more text follows; it needs an extension of three letters.
        const std::string name = make.substr(make.find("photo."), std::string("photo.jpg").size());
        Open(name, make);
        editor->GetIO().GetSettingsSave().SetSaveThumbnail(true);
        EXPECT_EQ(Copy("jpg", "exiftool -s -s -n -G1 -IFD1:XResolution -IFD1:YResolution -IFD1:ResolutionUnit "),
                  expected);
        EXPECT_EQ(Copy("jpg", "exiftool -s -s -validate -warning -a "), "Validate: OK\n");
        (editor.Folder / name).remove();
    }
}

TEST_F(Copies, OfAFileWithoutAnExtensionTakeTheExtensionOfItsFormat)
{
    // The prefix "jpg:" makes ImageMagick write JPEG to a file named just photo, so its format
    // shows in the content alone.
    Open("photo", "convert -size 40x30 gradient:red-blue jpg:photo");
    // The first copy is left in place, so the second finds photo.jpg taken and moves on to
    // photo_1.jpg. The fixture's Copy would not do, as it sets an extension itself.
    for (const char* expected : {"photo.jpg", "photo_1.jpg"}) {
        ioPath copy;
        EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::Saved);
        EXPECT_EQ(copy, editor.Folder / expected);
        EXPECT_TRUE(copy.is_regular_file()) << expected;
    }
}

} // namespace
} // namespace Dravik::Lumetra
