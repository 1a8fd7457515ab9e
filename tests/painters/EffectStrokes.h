#pragma once

#include "support/Editor.h"

#include <Dravik/Proc/Settings/Tone.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/EffectPainterSettings.h>

#include <atomic>
#include <future>
#include <optional>

namespace Dravik::Test {

/// An editor over noise, with a hard square brush that paints at full strength.
class EffectStrokes : public testing::Test
{
protected:
    static constexpr std::uint32_t kWidth = 64;
    static constexpr std::uint32_t kHeight = 48;
    static constexpr int kBrushSize = 10;
    static constexpr int kNone = Lumetra::ILumetraDrawerPainter::MAX_POS;
    static constexpr char kPackage[] = "package";

    explicit EffectStrokes(PixFmt format = PixFmt::Rgb)
        : source(NoiseFrame(format, kWidth, kHeight)), editor(source->Copy(Proc::CopyMode::Deep))
    {
        editor->ResetBrush(MakeMask(kBrushSize, kBrushSize, {0, kBrushSize, 0, kBrushSize}));
    }

    /// What the brush covers around a point.
    static Proc::CropInfo Dab(int x, int y)
    {
        constexpr int kHalf = kBrushSize / 2;
        return Proc::CropInfo::Clipped(x - kHalf, x + kHalf, y - kHalf, y + kHalf, {kWidth, kHeight});
    }

    static Proc::FramePtr Negative(const Proc::FramePtr& frame)
    {
        return Proc::RunEffect(Proc::SettingsEffectNegateVideo(), frame);
    }

    static Lumetra::EffectsSettings Negate() { return EffectsOf(Proc::SettingsEffectNegateVideo()); }

    /// No effects, only a strength.
    static Lumetra::EffectsSettings BlendSource(int value)
    {
        Lumetra::EffectsSettings effects;
        effects.PackageSettings().SetBlendSource(value);
        return effects;
    }

    /// `outside`, but `inside` within the rectangles.
    static Proc::FramePtr Patched(const Proc::FramePtr& outside, const Proc::FramePtr& inside,
                                  std::initializer_list<Proc::CropInfo> rects)
    {
        Proc::FramePtr result = outside->Copy(Proc::CopyMode::Deep);
        const auto alike = Proc::RunEffect(Proc::SettingsColorspaceConverter(outside->GetPixelFormat(), true), inside);
        for (const Proc::CropInfo& rect : rects)
            Proc::CopyDataVideo(*alike->View(rect), *result, rect.Left, rect.Top);
        return result;
    }

    Proc::FramePtr NegativeIn(std::initializer_list<Proc::CropInfo> rects) const
    {
        return Patched(source, Negative(source), rects);
    }

    /// Makes a new tool of this class the current one.
    template <class Settings>
    Ptr<Settings> Choose()
    {
        const Ptr<Settings> settings = Settings::Create();
        if constexpr (requires { settings->SetPackageName(kPackage); })
            settings->SetPackageName(kPackage);
        editor->SetPainterSettings(settings);
        return settings;
    }

    void Select(const Proc::CropInfo& rect) { editor->AddMask(MakeMask(kWidth, kHeight, rect), {rect, {}}); }
    void Start() { editor->PaintStart(kNone, kNone); }
    bool Stop(bool apply = true) { return editor->PaintStop(kNone, kNone, apply); }

    /// Sets the effects and waits for their preview.
    Proc::FramePtr Preview(const Lumetra::EffectsSettings& effects)
    {
        editor.Log.Take();
        editor->SetPainterEffect(effects, false);
        events = editor.Log.TakeWhen([](const EventLog::Events& seen) { return !seen.Temporaries.empty(); });
        return events.Temporaries.back();
    }

    const Lumetra::EffectsSettingsPackage& PackageOf(std::uint32_t step = Lumetra::kNoIndex) const
    {
        return editor->GetSettings(step).SettingsEffects().PackageSettings();
    }

    /// The code of the only error among the events.
    static std::optional<Lumetra::LumetraError> ErrorCodeOf(const EventLog::Events& events)
    {
        try {
            if (events.Errors.size() == 1)
                std::rethrow_exception(events.Errors.front().Error);
        } catch (const Lumetra::LumetraException& error) {
            if (const auto* code = boost::get_error_info<Lumetra::TagLumetraErrorCode>(error))
                return *code;
        }
        return std::nullopt;
    }

    /// The code of the only error that has been reported.
    std::optional<Lumetra::LumetraError> TakeErrorCode() { return ErrorCodeOf(editor.Log.Take()); }

    const Proc::FramePtr source;
    Editor editor;
    EventLog::Events events; ///< Up to the last preview.
};

/// An effect that negates, counts its runs, and can be held up in the middle of one.
class Probe
{
public:
    static Lumetra::EffectsSettings Request() { return ScriptedEffect::Request(true); }

    /// The next run waits for Release. This works once.
    void HoldNextRun() { m_hold = true; }
    void WaitUntilHeld() { m_held.get_future().wait(); }
    void Release() { m_released.set_value(); }

    std::atomic<int> Runs = 0;
    std::atomic<bool> Fails = false;
    Proc::FramePtr LastInput;

private:
    void Run(Proc::FramePtr& frame)
    {
        ++Runs;
        LastInput = frame->Copy(Proc::CopyMode::Deep);
        if (Fails)
            throw std::runtime_error("The probe fails");
        if (m_hold.exchange(false)) {
            m_held.set_value();
            m_released.get_future().wait();
        }
        frame = Proc::RunEffect(Proc::SettingsEffectNegateVideo(), frame);
    }

    std::atomic<bool> m_hold = false;
    std::promise<void> m_held;
    std::promise<void> m_released;
    ScriptedEffect m_effect{[this](Proc::FramePtr& frame, Core::IProgressController&) { Run(frame); }};
};

} // namespace Dravik::Test
