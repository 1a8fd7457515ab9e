#include "support/Editor.h"

#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Core/Files.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/FormatHelper.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

FramePtr Picture(unsigned seed = 1)
{
    return NoiseFrame(PixFmt::Rgb, 40, 30, seed);
}

SettingsSave SaveTo(const ioPath& path)
{
    SettingsSave settings;
    settings.SetFileName(path.utf8string());
    settings.SetFileExt(path.extension().utf8string().substr(1));
    settings.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(settings.GetFileExt(), false).CodecID);
    return settings;
}

std::optional<LumetraError> CodeOf(const ICoreEventHandler::ThrowEvent& event)
{
    try {
        std::rethrow_exception(event.Error);
    } catch (const LumetraException& error) {
        const auto* code = boost::get_error_info<TagLumetraErrorCode>(error);
        return code ? std::optional(*code) : std::nullopt;
    }
}

TEST(Session, ReopensWithItsRedoEvenWhenEditingWentOn)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const FramePtr negative = editor->GetVideo();
    editor->ApplyEffect(EffectsOf(SettingsEffectBlur()));
    const FramePtr blurred = editor->GetVideo();
    editor->Undo();
    editor->GetUISettings()->Set("zoom", 1.5);
    editor->SetPainterSettings(SettingsPainterSelBrush::Create());
    editor->GetIO().SaveSession();
    editor->Undo();
    editor->ApplyEffect(EffectsOf(SettingsEffectCrop(0, 0, 5, 5)));

    editor.Object = nullptr;
    editor.Setup.InitialFrame = Picture(2);
    editor.Object = ILumetra::Create(editor.Setup);
    editor->SetPainterSettings(SettingsPainterColorBrush::Create()); // Ignored until the restore is finished.
    EXPECT_EQ(editor->GetPainterSettings()->GetClassId(), SettingsPainterSelBrush::CLASS_ID);
    EXPECT_EQ(editor->GetUISettings()->Get("zoom", 0.0), 1.5);
    EXPECT_TRUE(SameFrame(editor->GetVideo(), negative));
    editor->Redo();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), blurred));
    EXPECT_TRUE(SameColors(editor->GetVideoOriginal(), Picture()));
    EXPECT_THAT(ListFolder(editor.Folder.Path()), ElementsAre("work"));
}

TEST(Session, OneThatCannotBeReadGivesANewOneWithNothingOfTheOld)
{
    const auto replaceInDump = [](const char* from, const char* to) {
        return [=](const ioPath& dump) {
            std::string text = ReadText(dump);
            WriteText(dump, text.replace(text.find(from), std::strlen(from), to));
        };
    };
    const std::function<void(const ioPath&)> damages[] = {
        [](const ioPath& dump) { std::filesystem::resize_file(dump.c_str(), dump.file_size() / 2); },
        [](const ioPath& dump) {
            for (const std::string& name : ListFolder(dump.parent_path()))
                std::ignore = name == dump.filename() || (dump.parent_path() / name).remove();
        },
        replaceInDump("LumetraDump", "Other"),
        replaceInDump("\"test\"", "\"another product\""),
        replaceInDump("\"Undo\"", "\"Missing\""),
        replaceInDump(SettingsPainterSelBrush::CLASS_ID, "typePaintUnknown"),
    };
    for (const auto& damage : damages) {
        Editor editor(Picture());
        editor->GetUISettings()->Set("zoom", 1.5);
        editor->SetPainterSettings(SettingsPainterSelBrush::Create());
        editor->GetIO().SaveSession();
        damage(editor.Setup.SessionFolder / "session.json");

        editor.Setup.File = editor.Folder / "other.tif";
        editor.Setup.InitialFrame = Picture(2);
        editor.Open();
        EXPECT_TRUE(SameColors(editor->GetVideo(), Picture(2)));
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileName(), editor.Setup.File.utf8string());
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileExt(), "tif");
        EXPECT_FALSE(editor->GetUISettings()->HasKey("zoom"));
    }
}

TEST(Session, GoesOnInTheFormatOfItsLastSave)
{
    Editor editor(Picture());
    ASSERT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "out.bmp")), Status::Saved);
    editor->GetIO().SaveSession();
    editor.Open();
    ASSERT_EQ(editor->GetIO().Save(editor->GetIO().GetSettingsSave()), Status::Saved);
    EXPECT_THAT(ReadText(editor.Folder / "out.bmp"), testing::StartsWith("BM"));
}

TEST(Session, AHistoryThatCannotBeStoredIsFatal)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    {
        const FileSizeLimit limit(100);
        editor->GetIO().SaveSession();
    }
    editor->Undo();
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("FATAL_ERROR"));
    EXPECT_EQ(editor->GetCurrentIndex(), 1U);
    EXPECT_FALSE(editor->GetVideo());
    EXPECT_FALSE((editor.Setup.SessionFolder / "session.json").exists());
}

TEST(Project, ReopensAloneWithPictureAndShapes)
{
    const TempDir keep;
    const ioPath project = keep / "work.lumetra";
    FramePtr picture;
    ShapeInfo arrow = ArrowInfo::Create(IToolsId::Value::SHAPE_ARROW);
    {
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        editor->AddShape(LassoInfo::Create(IToolsId::Value::NONE), nullptr);
        arrow->MoveTo({0.2, 0.7});
        editor->AddShape(arrow, nullptr);
        arrow = editor->GetShapeInfo(1, kNoIndex).GetImpl();
        picture = editor->GetVideo();

        ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
        EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), IsEmpty());
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileExt(), "png");
        EXPECT_FALSE(editor->GetIO().IsSaved());
    }
    Editor editor;
    editor.Setup.File = project;
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), picture));
    EXPECT_THAT(editor->GetShapes(ShapeType::All), ElementsAre(arrow));
}

TEST(Project, WithAnEntryOutsideItsFolderWritesNothing)
{
    Editor editor;
    const auto archive = Tavrin::BlobSerializerZip::Create(Tavrin::SaltPassword(editor.Setup.ProductID));
    for (const char* name : {"harmless", "../evil", "Session"})
        archive->CreateEntry(name)->Write("x", 1);
    editor.Setup.File = editor.Folder / "evil.lumetra";
    Core::ReplaceFile(editor.Setup.File, archive->Finish()->GetBytes());

    EXPECT_THROW(editor.Open(), Tavrin::ImageLoaderException);
    EXPECT_THAT(ListFolder(editor.Folder.Path()), ElementsAre("evil.lumetra", "work"));
    EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), IsEmpty());
}

TEST(Save, AFailureLeavesTheOldFileAndSaysWhatFailed)
{
    Editor editor(Picture());
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    SettingsSave settings = SaveTo(editor.Setup.File);
    WriteText(editor.Setup.File, "the original");
    {
        const FileSizeLimit limit(100);
        EXPECT_EQ(editor->GetIO().Save(settings), Status::FileError);
    }
    EXPECT_EQ(editor->GetIO().Save(SaveTo(editor.Folder / "missing/photo.png")), Status::FileError);
    settings.SetCodecID(Conf::IFormatCodecVideo::CODEC_ID_WEBP);
    settings.SetFileExt("webp");
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Failed);

    const auto events = editor.Log.Take();
    ASSERT_THAT(events.ErrorNames(), ElementsAre("SAVE", "SAVE", "SAVE"));
    EXPECT_EQ(CodeOf(events.Errors[0]), LumetraError::WriteIncomplete);
    EXPECT_EQ(CodeOf(events.Errors[1]), LumetraError::IoFailed);
    EXPECT_EQ(ReadText(editor.Setup.File), "the original");
    EXPECT_FALSE(editor->GetIO().IsSaved());
}

TEST(Save, ACopyTakesAFreeNameAndAFormatThatCanBeWritten)
{
    for (const auto& [format, name] : {std::pair(PixFmt::Rgb, "photo_1.jpg"), {PixFmt::Bgra, "photo.png"}}) {
        Editor editor(NoiseFrame(format, 8, 8));
        WriteText(editor.Folder / "photo.jpg", "taken");
        editor->GetIO().GetSettingsSave() = SaveTo(editor.Folder / "photo.webp");
        ASSERT_TRUE(editor->GetIO().IsFormatFlagSet());
        ioPath copy;
        EXPECT_EQ(editor->GetIO().SaveCopy(copy), Status::Saved);
        EXPECT_EQ(copy, editor.Folder / name);
        EXPECT_GT(copy.file_size(), 0U);
    }
}

TEST(Save, WithoutWaitingTheBytesArriveAsAnEvent)
{
    Editor editor(Picture());
    SettingsSave settings = SaveTo(editor.Folder / "later.bmp");
    settings.SetWaitMode(false);
    EXPECT_EQ(editor->GetIO().Save(settings), Status::Failed);
    const auto events = editor.Log.TakeWhen([](const auto& log) { return !log.Saves.empty(); });
    EXPECT_GT(events.Saves[0].Blob->GetSize(), 40U * 30 * 3);
    EXPECT_FALSE((editor.Folder / "later.bmp").exists());
}

TEST(MaskFiles, LoadUndoablyAndReportWhatGoesWrong)
{
    Editor editor(Picture());
    ILumetraIO& io = editor->GetIO();
    const ioPath path = editor.Folder / "mask.pgm";
    io.SaveMask(path, nullptr);
    io.LoadMask(path);
    EXPECT_THAT(editor.Log.Take().ErrorNames(), ElementsAre("SAVE_MASK", "READ_MASK"));

    const FramePtr first = MakeMask(40, 30, {0, 5, 0, 5}, 90);
    const FramePtr second = MakeMask(40, 30, {20, 30, 20, 30}, 91);
    for (const FramePtr& mask : {first, second, MakeMask(40, 30)}) {
        io.SaveMask(path, mask);
        io.LoadMask(path);
    }
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), second));
    editor->Undo();
    EXPECT_TRUE(SameFrame(editor->GetMaskVideo(kNoIndex), first));

    io.SaveMask(path, MakeMask(4, 3));
    EXPECT_THROW(io.LoadMask(path), LumetraException);
}

} // namespace
} // namespace Dravik::Lumetra
