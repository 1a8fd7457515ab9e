// Saving and reopening projects.

#include "editor/SaveSupport.h"

namespace Dravik::Lumetra {
namespace {

using namespace Saving;
using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

TEST(Project, ReopensAloneWithPictureAndShapes)
{
    // Outlives the first editor, so that the second one is given nothing from it but the project
    // file.
    const TempDir keep;
    const ioPath project = keep / "work.lumetra";
    FramePtr picture;
    ShapeInfo arrow = ArrowInfo::Create(IToolsId::Value::SHAPE_ARROW);
    {
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        // Takes index 0, which makes the arrow number 1 below. After reopening it is gone and the
        // arrow alone comes back.
        editor->AddShape(LassoInfo::Create(IToolsId::Value::NONE), nullptr);
        arrow->MoveTo({0.2, 0.7});
        editor->AddShape(arrow, nullptr);
        // Taken back as the editor holds it, to be compared with what reopening gives.
        arrow = editor->GetShapeInfo(1, kNoIndex).GetImpl();
        picture = editor->GetVideo();

        ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
        EXPECT_THAT(ListFolder(editor.Setup.SessionFolder), ElementsAre("session.records")) << "which holds the name";
        // A project save leaves the settings for images as they were and does not count as saving
        // the picture.
        EXPECT_EQ(editor->GetIO().GetSettingsSave().GetFileExt(), "png");
        EXPECT_FALSE(editor->GetIO().IsSaved());
    }
    Editor editor;
    editor.Setup.File = project;
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), picture));
    EXPECT_THAT(editor->GetShapes(ShapeType::All), ElementsAre(arrow));
    // The shapes are part of what was saved, not a step after it.
    EXPECT_FALSE(editor->CanUndo());
    editor->Undo();
    EXPECT_THAT(editor->GetVisibleShapes(ShapeType::All), ElementsAre(arrow));
}

TEST(Project, ThatCannotBeRestoredSaysWhy)
{
    const TempDir keep;
    const ioPath project = keep / "work.lumetra";
    {
        Editor editor(Picture());
        ASSERT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
    }
    // Gives the reason as text. Success gives "opened", which matches none of the expected
    // messages, and an exception of another type passes through and fails the test.
    const auto openingError = [&](const ILumetra::Initializer& setup) {
        try {
            ILumetra::Create(setup);
        } catch (const Tavrin::ImageLoaderException& error) {
            return GetDescription(error);
        }
        return std::string("opened");
    };
    Editor editor;
    editor.Setup.File = project;
    editor.Setup.ProductID = "another";
    EXPECT_EQ(openingError(editor.Setup),
              "Cannot open " + project.utf8string() + ": it was saved under another ProductID");
    // Put right again first, so that the missing session folder is the one thing wrong.
    editor.Setup.ProductID = "test";
    editor.Setup.SessionFolder = {};
    EXPECT_EQ(openingError(editor.Setup), "Cannot open " + project.utf8string() +
                                              ": a project opens only with a session folder and a session name");
}

} // namespace
} // namespace Dravik::Lumetra
