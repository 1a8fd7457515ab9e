// Drives editing objects with random calls while their effect, painter, save and swap threads run, one object alone
// and several at once on threads of their own. It checks little itself: under the sanitizers it is there to show
// races, leaks and misuse, and a deadlock is a run that does not end.

#include "support/Editor.h"

#include <Lumetra/Settings/EffectPainterSettings.h>

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <gmock/gmock.h>

#include <random>
#include <thread>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using testing::Contains;
using testing::Not;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;
constexpr int kCallsPerObject = 300;
constexpr unsigned kObjects = 4;
constexpr int kMaxMoves = 6;
constexpr int kMargin = 10; ///< How far outside the picture a stroke may go.
constexpr int kSlowPasses = 100;

constexpr const char* kTools[] = {
    "typePaintSelBrush",       "typePaintSelEraser",   "typePaintSelLasso",
    "typePaintColorBrush",     "typePaintEffectBrush", "typePaintEffectBlenderWithBrush",
    "typePaintEffectsPackage", "typePaintPaintClone",
};

/// An effect that takes long enough for a stop to reach it, and heeds one as real effects do.
void Slow(Proc::FramePtr& frame, const Core::IProgressController& progress)
{
    for (int pass = 0; pass < kSlowPasses && !progress.IsStopRequested(); ++pass)
        frame = Proc::RunEffect(Proc::SettingsEffectNegateVideo(), frame);
}

/// The effects that an application or a tool gets, run or not. The slow one must be registered.
std::vector<EffectsSettings> Choices()
{
    Proc::SettingsEffectTranspose turn;
    turn.AddAngle90();
    return {EffectsOf(Proc::SettingsEffectNegateVideo()), EffectsOf(Proc::SettingsEffectBlur()), EffectsOf(turn),
            EffectsOf(Proc::SettingsEffectBlur(), Proc::SettingsEffectNegateVideo()), ScriptedEffect::Request(false)};
}

/// One host of one object, calling it at random from one thread, as a host must.
class Host
{
public:
    explicit Host(unsigned seed) : m_random(seed), m_editor(NoiseFrame(PixFmt::Rgb, kWidth, kHeight, seed))
    {
        Attach();
    }

    void Run(int calls)
    {
        const std::vector<std::function<void()>> actions = {
            [&] { Apply(); },          [&] { m_controller->RequestStop(); },
            [&] { Paint(); },          [&] { m_editor->Undo(); },
            [&] { m_editor->Redo(); }, [&] { Preview(); },
            [&] { Save(); },           [&] { m_editor->GetIO().SaveSession(); },
            [&] { Release(); },
        };
        for (int call = 0; call < calls; ++call)
            actions[Pick(actions.size())]();
        m_editor.WaitForApply();
        EXPECT_TRUE(m_editor->GetVideo());
        TakeErrors();
        EXPECT_THAT(m_errors, Not(Contains("FATAL_ERROR")));
    }

private:
    std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
    bool Chance() { return Pick(2) == 0; }

    /// A point in or near the picture, whatever its size is now.
    std::pair<int, int> Point()
    {
        const Conf::FrameInfo size = m_editor->GetVideoInfo(kNoIndex);
        return {static_cast<int>(Pick(size.Width + 2 * kMargin)) - kMargin,
                static_cast<int>(Pick(size.Height + 2 * kMargin)) - kMargin};
    }

    EffectsSettings Effects(bool wait)
    {
        EffectsSettings effects = m_choices[Pick(m_choices.size())];
        effects.SetWaitApply(wait);
        return effects;
    }

    void Attach()
    {
        m_editor->SetProgressController(m_controller);
        SettingsBrush brush;
        brush.SetSize(kMargin);
        m_editor->SetBrushSettings(brush);
    }

    void TakeErrors()
    {
        for (std::string& name : m_editor.Log.Take().ErrorNames())
            m_errors.push_back(std::move(name));
    }

    void Apply() { m_editor->ApplyEffect(Effects(Chance())); }

    /// A whole stroke, with previews running while it goes on for the tools that have them.
    void Paint()
    {
        m_editor->SetPainterSettings(ISettingsPainter::CreatePainterSettings(kTools[Pick(std::size(kTools))]));
        try {
            auto [x, y] = Point();
            m_editor->PaintStart(x, y);
            for (std::size_t move = Pick(kMaxMoves); move > 0; --move) {
                if (m_editor->IsEffectPainter())
                    m_editor->SetPainterEffect(Effects(false), Chance());
                std::tie(x, y) = Point();
                m_editor->Paint(x, y);
                m_editor->GetVideo();
            }
            if (Chance())
                m_editor->PaintStop(x, y, true);
            else
                m_editor->PaintCancel(Chance());
        } catch (const std::exception&) {
            // Some tools refuse to start without a selection; the error event says so.
        }
    }

    void Preview()
    {
        const Proc::ResizerFrameSize size{.Width = kWidth / 2, .Height = kHeight / 2};
        m_editor->GetPreviewWithSettings(Effects(false), size, {}, kNoIndex);
        m_editor->GetVideoMasked();
    }

    void Save()
    {
        SettingsSave settings;
        settings.SetFileName((m_editor.Folder / "photo.png").utf8string());
        settings.SetFileExt("png");
        settings.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension("png", false).CodecID);
        settings.SetWaitMode(Chance());
        m_editor->GetIO().Save(settings);
    }

    /// Lets go of the object, whatever is running, and goes on with the last saved session.
    void Release()
    {
        TakeErrors();
        m_editor.Open();
        Attach();
    }

    std::mt19937 m_random;
    Editor m_editor;
    const Ptr<Core::ProgressController> m_controller = Core::ProgressController::Create();
    const std::vector<EffectsSettings> m_choices = Choices();
    std::vector<std::string> m_errors;
};

TEST(Stress, OneObjectTakesRandomCallsWhileItsThreadsWork)
{
    const ScriptedEffect slow(Slow);
    Host(1).Run(kCallsPerObject);
}

TEST(Stress, ObjectsOnThreadsOfTheirOwnDoNotMeet)
{
    const ScriptedEffect slow(Slow);
    std::vector<std::thread> threads;
    for (unsigned seed = 1; seed <= kObjects; ++seed)
        threads.emplace_back([seed] { Host(seed + kObjects).Run(kCallsPerObject); });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace
} // namespace Dravik::Test
