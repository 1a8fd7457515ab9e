// edit_session FOLDER [IMAGE]
//
// A tour of an editing session: an effect with progress, undo and redo, a brush stroke, a shape, then saving the
// session, reopening it and exporting. Without IMAGE it edits a picture that it draws. The results go into FOLDER.

#include "Host.h"

#include <Lumetra/Effects/Tone.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <unistd.h>

#include <cmath>
#include <future>

namespace Example {
namespace {

/// Prints an effect's progress, and tells when the run has ended. On a terminal the figure rewrites its line; into a
/// file or a pipe, where a carriage return takes nothing back, each figure has a line of its own.
class Progress final : public Core::ProgressController
{
public:
    void SetProgress(std::int64_t position) override
    {
        ProgressController::SetProgress(position);
        std::cout << (kOnTerminal ? "\r" : "") << "Applying a vignette: " << std::lround(100 * GetFraction()) << '%'
                  << (kOnTerminal ? "" : "\n") << std::flush;
    }

    /// Ends the line that the figures rewrite.
    static void EndLine()
    {
        if (kOnTerminal)
            std::cout << '\n';
    }

    void Notify(NotifyEvent event) override
    {
        ProgressController::Notify(event);
        if (event != NotifyEvent::Started)
            m_ended.set_value();
    }

    void Wait() { m_ended.get_future().wait(); }

private:
    static inline const bool kOnTerminal = ::isatty(STDOUT_FILENO) != 0;

    std::promise<void> m_ended;
};

/// Hills in the evening.
Proc::FramePtr DrawPicture()
{
    constexpr int kWidth = 1200;
    constexpr int kHeight = 800;
    Proc::FramePtr frame = Proc::DataVideoFF::Create(PixFmt::Rgb, {kWidth, kHeight});
    std::uint8_t* pixel = frame->GetWritablePlane().Data;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Proc::Color color(std::min(70 + y / 3, 255), 100 + y / 7, 190 - y / 6);
            if (std::hypot(x - 820, y - 330) < 70)
                color = {255, 236, 180};
            for (int hill = 0; hill < 3; ++hill) {
                if (y > 470 + 90 * hill + 45 * std::sin(x / (130.0 + 50 * hill) + 2 * hill))
                    color = Proc::Color(95 - 32 * hill, 100 - 22 * hill, 125 - 35 * hill);
            }
            *pixel++ = color.Red;
            *pixel++ = color.Green;
            *pixel++ = color.Blue;
        }
    }
    return frame;
}

void ApplyVignette(ILumetra& editor)
{
    const auto progress = MakeRef<Progress>();
    editor.SetProgressController(progress);
    EffectsSettings effects(VignetteSettings::CreateBase());
    effects.SetWaitApply(false);
    editor.ApplyEffect(effects);
    progress->Wait(); // A real host would go on serving its window, and could call progress->RequestStop().
    editor.SetProgressController(nullptr);
    Progress::EndLine();
}

void PaintWave(ILumetra& editor)
{
    const Conf::FrameInfo size = editor.GetVideoInfo(kNoIndex);
    SettingsBrush brush;
    brush.SetIndex(255);
    brush.SetSize(std::max(size.Height / 40, 2U));
    brush.SetSmooth(40);
    editor.SetBrushSettings(brush);

    using Look = Blender::IBlender::Initializer;
    const auto tool = SettingsPainterColorBrush::Create();
    tool->SetBlenderInitializer(Look(Look::MaskType::Frame, Proc::Color::White()));
    editor.SetPainterSettings(tool);

    const auto x = [&](int i) { return static_cast<int>(size.Width * (0.15 + 0.003 * i)); };
    const auto y = [&](int i) { return static_cast<int>(size.Height * (0.3 + 0.03 * std::sin(i / 8.0))); };
    editor.PaintStart(x(0), y(0));
    for (int i = 1; i < 100; ++i)
        editor.Paint(x(i), y(i)); // Returns the patch that a host would redraw.
    editor.PaintStop(x(100), y(100), true);
}

void Edit(ILumetra& editor)
{
    const Errors errors(editor);
    ApplyVignette(editor);
    errors.Check();

    editor.Undo();
    std::cout << "After undo: step " << editor.GetCurrentIndex() << '\n';
    editor.Redo();
    std::cout << "After redo: step " << editor.GetCurrentIndex() << '\n';
    PaintWave(editor);

    // The library keeps shapes; drawing them is the host's business.
    ShapeInfo arrow = ArrowInfo::Create(IToolsId::Value::SHAPE_ARROW);
    arrow->MoveTo({0.6, 0.4});
    editor.AddShape(arrow, nullptr);

    editor.GetIO().SaveSession();
    errors.Check();
}

void Run(const ioPath& folder, const ioPath& image)
{
    const ILumetra::Initializer setup{.ProductID = "Lumetra examples",
                                      .SessionName = "tour",
                                      .File = image,
                                      .SessionFolder = folder / "session",
                                      .InitialFrame = image.empty() ? DrawPicture() : nullptr};
    // A saved session would be restored in place of the image.
    (setup.SessionFolder / "tour.json").remove();

    Ptr<ILumetra> editor = ILumetra::Create(setup);
    SaveAs(*editor, folder / "before.png");
    Edit(*editor);
    editor.reset();

    editor = ILumetra::Create(setup);
    editor->GetIO().FinishSessionRestore();
    std::cout << "Reopened at step " << editor->GetCurrentIndex() << " with "
              << editor->GetVisibleShapeCount(ShapeType::All) << " shape\n";
    for (const char* name : {"after.png", "after.jpg", "after.lumetra"})
        SaveAs(*editor, folder / name);
}

} // namespace
} // namespace Example

int main(int argc, char** argv)
{
    return Example::Main("edit_session", [&] {
        if (argc < 2 || argc > 3)
            throw std::runtime_error("usage: edit_session FOLDER [IMAGE]");
        Example::Run(argv[1], argc == 3 ? argv[2] : "");
    });
}
