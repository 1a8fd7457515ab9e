/*
 * Checks what reaches the file when an editor saves: metadata, an alpha channel, one page out of
 * several, and the warnings about what is left out. The tests build their inputs with command-line
 * tools in a temporary folder, open them through an Editor, save through GetIO() and read the
 * results back with exiftool or tiffinfo, so a saved file is judged by another program than the
 * one that wrote it. The input has to exist before Open(), and metadata has to be changed before
 * it is put into the settings of a save. Warnings do not show in the status of a save; they are
 * taken from the editor's event log.
 */
#include "editor/SaveSupport.h"

#include <Lumetra/Shapes.h>

#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <gmock/gmock.h>

#include <array>
#include <cstdio>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using namespace std::string_literals;
using Metadata = Proc::IImageMetadata;
using Status = ILumetraIO::SaveStatus;
using Tool = IToolsId::Value;
using testing::ElementsAre;

/// A colour profile of the RGB space with a sound header and one private tag.
std::string MakeProfile()
{
    constexpr std::uint32_t kSize = 200;
    std::string profile(kSize, '\0');
    // The filler starts after the bytes replaced below, which end at 148, and leaves 148 to 151
    // zero. It varies from byte to byte, so a profile that is cut short or shifted does not
    // compare equal. At 152 the value is 23104 >> 7 = 180.
    for (std::uint32_t i = 152; i < kSize; ++i)
        profile[i] = static_cast<char>(i * i >> 7);
    profile[3] = static_cast<char>(kSize);
    // The s suffix matters here and below: a plain literal would end at its first zero byte. Every
    // replacement is as long as the range that it replaces, so the profile keeps its 200 bytes and
    // agrees with the size written into byte 3.
    profile.replace(8, 16, "\2\0\0\0mntrRGB XYZ "s);
    profile.replace(128, 20, "\0\0\0\1priv\0\0\0\x90\0\0\0\x08text"s);
    return profile.replace(36, 4, "acsp").replace(68, 12, "\0\0\xF6\xD6\0\1\0\0\0\0\xD3\x2D"s);
}

std::string Value(const Ptr<Metadata>& metadata, const char* kind, const char* block = "", const char* tag = "")
{
    // Without a block and a tag this asks for the metadata kind as a whole. A missing value gives
    // "absent", which a failed comparison shows plainly and which differs from an empty text.
    const auto value = metadata->GetValue(kind, block, tag).FindChild(Metadata::TEXT_VALUE);
    return value ? value->GetString() : "absent";
}

/// What exiftool reads of the values that a photo of kMakePhoto has, or of the host's, in a copy.
constexpr char kValues[] = "exiftool -s3 -IFD0:Make -XMP-dc:Title -IPTC:City -ICC_Profile:ProfileClass ";

// Reads profile.icc from the folder where it runs, so that file must be written first.
constexpr char kMakePhoto[] = "convert -size 40x30 gradient:red-blue photo.jpg && exiftool -q -overwrite_original"
                              " -Make=Acme -XMP-dc:Title=Harbour -IPTC:City=Oslo '-ICC_Profile<=profile.icc'"
                              " photo.jpg";

TEST(Export, AProjectHoldsThePhotosMetadataUnlessItsSettingsCarryTheirOwnAndSoDoCopiesFromIt)
{
    const std::string photo = "Acme\nHarbour\nOslo\nDisplay Device Profile\n";
    const struct
    {
        const char* What;
        bool HostsOwn;
        // The lines that exiftool prints for a copy made from the reopened project. A value that
        // is missing has no line at all, not an empty one.
        std::string Expected;
    } cases[] = {
        {"as the README saves one", false, photo},
        // The host's own metadata decides, as for an image: here it renames the maker and leaves out the XMP.
        {"with the host's metadata", true, "Host\nOslo\nDisplay Device Profile\n"},
    };
    for (const auto& [what, hostsOwn, expected] : cases) {
        SCOPED_TRACE(what);
        // A new folder for each case keeps the files of one from changing the names or contents of
        // the next. It is declared before the editors, so it is destroyed after them.
        const TempDir folder;
        WriteText(folder / "profile.icc", MakeProfile());
        Shell(folder.Path(), kMakePhoto);
        ASSERT_EQ(Shell(folder.Path(), kValues + "photo.jpg"s), photo);
        {
            // The block ends this editor before the project is opened again by another one.
            Editor editor;
            editor.Setup.File = folder / "photo.jpg";
            editor.Open();
            SettingsSave project;
            project.SetFileName((folder / "edited.lumetra").utf8string());
            project.SetFileExt("lumetra");
            project.SetCodecID(Tavrin::FormatHelper::FORMAT_PROJECT);
            if (hostsOwn) {
                MetadataSettings own(editor->GetIO().GetMetadataSettings());
                own.GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, "Make", "Host");
                own.GetMetadata()->Clear(Metadata::XMP, "", "", {});
                project.SetMetadataSettings(own);
            }
            ASSERT_EQ(editor->GetIO().Save(project), Status::Saved);
            // The host's changes went into its own settings for this save and must not reach the
            // editor's metadata, so the maker is still Acme here, even where the project was given
            // Host.
            EXPECT_EQ(Value(editor->GetIO().GetMetadataSettings().GetMetadata(), Metadata::EXIF, Metadata::BLOCK_IMAGE,
                            "Make"),
                      "Acme");
        }
        Editor reopened;
        reopened.Setup.SessionName = "edited";
        reopened.Setup.File = folder / "edited.lumetra";
        reopened.Open();
        // Value() dereferences this pointer, hence the fatal check that follows.
        const Ptr<Metadata> metadata = reopened->GetIO().GetMetadataSettings().GetMetadata();
        ASSERT_TRUE(metadata);
        EXPECT_EQ(Value(metadata, Metadata::EXIF, Metadata::BLOCK_IMAGE, "Make"), hostsOwn ? "Host" : "Acme");
        // With the XMP cleared, Value() may give "absent" or a text without the title; the search
        // finds nothing in either.
        EXPECT_EQ(Value(metadata, Metadata::XMP).find("Harbour") != std::string::npos, !hostsOwn);
        EXPECT_THAT(Value(metadata, Metadata::IPTC), testing::HasSubstr("Oslo"));
        EXPECT_EQ(Value(metadata, Metadata::ICC_PROFILE), MakeProfile());

        // A copy beside the photo, and an image saved as the README saves one.
        ioPath copy;
        // SaveCopy() chooses the name itself and hands it back in the argument. The name follows
        // the photo, not the project that was opened.
        ASSERT_EQ(reopened->GetIO().SaveCopy(copy), Status::Saved);
        EXPECT_EQ(copy, folder / "photo_1.jpg");
        EXPECT_EQ(Shell(folder.Path(), kValues + copy.filename().utf8string()), expected);
        for (const char* name : {"copy.png", "copy.tif"}) {
            SettingsSave image = SaveTo(folder / name);
            image.SetMetadataSettings(reopened->GetIO().GetMetadataSettings());
            ASSERT_EQ(reopened->GetIO().Save(image), Status::Saved) << name;
            // PNG has no place for IPTC.
            std::string said = expected;
            // The suffix makes this a comparison of text, not of pointers. Both expected texts
            // contain "Oslo\n", five characters, so find() succeeds: "Host\nOslo\nDisplay Device
            // Profile\n" becomes "Host\nDisplay Device Profile\n".
            if (name == "copy.png"s)
                said.erase(said.find("Oslo\n"), 5);
            EXPECT_EQ(Shell(folder.Path(), kValues + std::string(name)), said) << name;
        }
    }
}

TEST(Export, ShapesDrawnIntoAnOpaquePhotoLeaveItOpaque)
{
    // The renderer draws on the picture in the host's format, which has alpha.
    constexpr Proc::Color kOpaque(0, 0, 255);
    constexpr Proc::Color kClear(0, 0, 255, 0);
    const struct
    {
        const char* Photo;
        Proc::Color Drawn;
        // Three samples are RGB and four add alpha; PNG colour type 2 is RGB and 6 is RGB with
        // alpha. The first character is also used alone in the tiffinfo check, so the sample count
        // must stay a single digit in front.
        const char* Samples; ///< Of a TIFF copy, and a PNG copy's colour type.
    } cases[] = {
        {"photo.jpg", kOpaque, "3\n2\n"},
        // What the drawing makes transparent stays so, and so does a picture that was.
        {"photo.jpg", kClear, "4\n6\n"},
        {"clear.png", kOpaque, "4\n6\n"},
    };
    for (const auto& [photo, drawn, samples] : cases) {
        SCOPED_TRACE(photo + " drawn with alpha "s + std::to_string(drawn.Alpha));
        Editor editor;
        // In clear.png the columns 0 to 4 are transparent. The drawing lies at 10 to 12 and does
        // not cover them, so an opaque colour drawn there still leaves a picture that needs alpha.
        Shell(editor.Folder.Path(), "convert -size 40x30 gradient:red-blue photo.jpg && convert -size 40x30"
                                    " gradient:red-blue -alpha set -channel A -fx 'i<5?0:1' clear.png");
        editor.Setup.File = editor.Folder / photo;
        editor.Open();
        // The shape merely gives the renderer something to be called for: the renderer ignores it
        // and fills a fixed spot.
        editor->AddShape(LineInfo::Create(Tool::NONE), nullptr);
        struct Renderer final : IShapeRenderer
        {
            explicit Renderer(Proc::Color color) : Drawn(color) {}
            RenderResult RenderShape(Proc::FramePtr picture, const ShapeInfo&) override
            {
                // The filled bounds, the returned rectangle and the pixel 11, 11 read below
                // describe the same spot, so they have to be changed together.
                picture->Fill(Drawn, {10, 12, 10, 12});
                return {picture, {10, 10, 2, 2}};
            }
            Proc::Color Drawn;
        } renderer(drawn);
        editor->ApplyShapes(renderer);
        ASSERT_EQ(editor->GetVisibleShapeCount(ShapeType::All), 0U);
        EXPECT_EQ(editor->GetPixelColor(11, 11), drawn);

        for (const char* name : {"copy.tif", "copy.png"})
            ASSERT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / name)), Status::Saved) << name;
        // With -n exiftool prints numbers instead of names such as "RGB". The TIFF is read first,
        // which gives the order of the two lines in the expected text.
        EXPECT_EQ(Shell(editor.Folder.Path(),
                        "exiftool -s3 -n -SamplesPerPixel copy.tif && exiftool -s3 -n -ColorType copy.png"),
                  samples);
        // A second reader confirms the sample count. grep counts matching lines, so "1\n" also
        // means that just one directory of the file has it.
        EXPECT_EQ(Shell(editor.Folder.Path(),
                        "tiffinfo copy.tif | grep -c 'Samples/Pixel: " + std::string(1, samples[0]) + "'"),
                  "1\n");
    }
}

/// The "SAVE_WARNING" events among some, with what each says.
std::vector<std::string> SaveWarnings(const EventLog::Events& events, const ioPath& file)
{
    std::vector<std::string> said;
    for (const ICoreEventHandler::ThrowEvent& event : events.Errors) {
        // These checks are not fatal: an event of another kind is reported and its text still
        // joins the list, in the order of arrival. Callers that compare with ElementsAre thus
        // check the number of warnings too.
        EXPECT_EQ(event.Name, ICoreEventHandler::SAVE_WARNING);
        EXPECT_EQ(event.Parameters.at(StatisticsVocabulary::KEY_FILE_NAME), file.utf8string());
        said.push_back(Saving::DescriptionOf(event));
    }
    return said;
}

TEST(Export, WhatACopyHasNoRoomForIsAWarningOfASaveThatSucceeds)
{
    Editor editor;
    Shell(editor.Folder.Path(), "convert -size 40x30 gradient:red-blue photo.jpg && exiftool -q -overwrite_original"
                                " -Make=Acme -Artist=Ann photo.jpg");
    editor.Setup.File = editor.Folder / "photo.jpg";
    editor.Open();
    // Takes the metadata from the editor at the time of the call, so a value set between two calls
    // is in the later settings.
    const auto saveTo = [&](const char* name, bool wait) {
        SettingsSave settings = SaveTo(editor.Folder / name);
        settings.SetMetadataSettings(editor->GetIO().GetMetadataSettings());
        settings.SetWaitMode(wait);
        return settings;
    };
    // The same metadata without the long value saves silently, which ties the later warning to
    // that value.
    ASSERT_EQ(editor->GetIO().Save(saveTo("fits.jpg", true)), Status::Saved);
    EXPECT_THAT(editor.Log.Take().Errors, testing::IsEmpty());

    // This changes the editor's own metadata. A JPEG segment has a 16-bit length, at most 65535
    // bytes, so 70000 characters cannot fit into the one that holds EXIF.
    editor->GetIO().GetMetadataSettings().GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE,
                                                                  "ImageDescription", std::string(70000, 'd'));
    // Waiting, and on the save thread, where the warning comes before the bytes.
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "in the background");
        const SettingsSave settings = saveTo("copy.jpg", wait);
        // Without waiting, the call returns Failed even though the save goes on. Its outcome is
        // told by the event in Saves, not by this status.
        EXPECT_EQ(editor->GetIO().Save(settings), wait ? Status::Saved : Status::Failed);
        // A background save may still be running here, so the log is read once a save event has
        // come. The warning precedes it and is in the same batch.
        const EventLog::Events events =
            wait ? editor.Log.Take() : editor.Log.TakeWhen([](const auto& got) { return !got.Saves.empty(); });
        EXPECT_THAT(SaveWarnings(events, settings.GetFileName()),
                    ElementsAre("EXIF values are left out: together they are too long for a JPEG file"
                                " (ImageDescription)"));
        if (wait) {
            // Only the long value is dropped: the two short ones stay, and there is no third line.
            EXPECT_EQ(Shell(editor.Folder.Path(), "exiftool -s3 -Make -Artist -ImageDescription copy.jpg"),
                      "Acme\nAnn\n");
        }
    }
}

TEST(Export, AnImageSavedFromAFileOfSeveralPagesSaysThatItHoldsTheFirstAlone)
{
    Editor editor;
    Shell(editor.Folder.Path(), "convert -size 40x30 gradient:red-blue gradient:blue-red xc:red xc:green pages.tif");
    const auto pages = [&](const char* name) {
        return Shell(editor.Folder.Path(), "tiffinfo "s + name + " | grep -c 'TIFF Directory'");
    };
    // Makes sure that the input really has four directories before anything is concluded from the
    // warnings.
    ASSERT_EQ(pages("pages.tif"), "4\n");
    const std::string said = "Only the first of the 4 pages of the opened file is saved: the other 3 are left out";
    editor.Setup.File = editor.Folder / "pages.tif";
    editor.Open();
    // Over itself, with the metadata as a host saves it, in another format without, and after a restore, whose
    // session keeps the number.
    for (const char* name : {"pages.tif", "copy.jpg", "restored.png"}) {
        // The order of the names matters: the first save overwrites pages.tif with one page, and
        // the later ones must still speak of 4, the number found when the file was opened.
        SCOPED_TRACE(name);
        SettingsSave settings = SaveTo(editor.Folder / name);
        if (name == "pages.tif"s)
            settings.SetMetadataSettings(editor->GetIO().GetMetadataSettings());
        if (name == "restored.png"s) {
            // pages.tif has a single page by now, so after this reopening the 4 can come only from
            // the session, which must be saved first.
            editor->GetIO().SaveSession();
            editor.Open();
        }
        ASSERT_EQ(editor->GetIO().Save(settings), Status::Saved);
        EXPECT_THAT(SaveWarnings(editor.Log.Take(), settings.GetFileName()), ElementsAre(said));
    }
    EXPECT_EQ(pages("pages.tif"), "1\n");

    // A picture at a reduced resolution shows the first small, and is no page of its own.
    for (const char* name : {"one.tif", "thumbnail.tif"}) {
        Editor single;
        // tiffset marks directory 1, the second one counted from 0, as a reduced-resolution
        // picture through TIFF tag 254, NewSubfileType. Without that mark thumbnail.tif would be a
        // file of two pages. The plain one.tif serves as the comparison.
        Shell(single.Folder.Path(), "convert -size 40x30 gradient:red-blue one.tif && convert one.tif \\( -size 8x6"
                                    " xc:red \\) thumbnail.tif && tiffset -d 1 -s 254 1 thumbnail.tif");
        single.Setup.File = single.Folder / name;
        single.Open();
        ASSERT_EQ(single->GetIO().Save(SaveTo(single.Folder / "copy.tif")), Status::Saved);
        EXPECT_THAT(single.Log.Take().Errors, testing::IsEmpty()) << name;
    }
}

} // namespace
} // namespace Dravik::Lumetra
