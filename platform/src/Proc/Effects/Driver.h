#pragma once

#include <Dravik/Core/Parallel.h>
#include <Dravik/Core/PerformanceTimer.h>
#include <Dravik/Proc/Effect.h>

#include <type_traits>
#include <utility>

// What all built-in effects share. An effect is a kernel, a plain function from frames and parameters to its result:
//
//     FramePtr Kernel(const FramePtr& source, const SettingsX& settings, Job& job);
//     FramePtr Kernel(const FramePtr& source, const ConstFramePtr& second, const SettingsX& settings, Job& job);
//     FramePtr Kernel(const std::vector<FramePtr>& frames, const SettingsX& settings, Job& job);
//
// A kernel that reports what it found takes its settings by non-const reference. Before it is called, the declared
// parameters have been validated and the first two forms' frames are known not to be null.

namespace Dravik::Proc {

/// Throws EffectException with the description.
[[noreturn]] void ThrowEffectError(std::string description);

/// One run of a kernel: its bands, its progress and its stop check. Used on the thread that runs the effect only.
class Job
{
public:
    /// Unwinds a kernel that was asked to stop. It never leaves the effect.
    struct Stopped
    {};

    explicit Job(Core::IProgressController* controller);

    /// Shares the progress among this many passes instead of one. Progress never goes back, whatever is promised.
    void ExpectPasses(int count);

    /// One pass over rows, on all processors. `rowCost` is a row's work in pixels of a simple effect: more gives
    /// thinner bands, and so a quicker stop.
    void ForEachBand(std::uint32_t rows, std::uint64_t rowCost, const Core::BandFunction& work);
    void ForEachBand(const IDataVideo& frame, const Core::BandFunction& work);

    /// Ends a pass that was not made of bands, and checks for a stop.
    void EndPass();
    void CheckStop() const;

    /// Runs another effect as one pass.
    [[nodiscard]] FramePtr Run(const Settings& settings, FramePtr frame);
    [[nodiscard]] FramePtr Run(const Settings& settings, FramePtr frame, const ConstFramePtr& second);

    void Finish();

private:
    void Report(double passes);

    Core::IProgressController* m_controller;
    int m_passCount = 1;
    int m_passesDone = 0;
    std::int64_t m_position = 0;
};

/// An uninitialised frame with the format and description of `source`.
FramePtr CreateLike(const IDataVideo& source);

/// Where a kernel that reads each pixel only to write that pixel puts its result: `source` itself if nobody else can
/// see it, else a new frame. Pass the kernel's own argument, for a copy of the pointer counts as somebody else.
FramePtr InPlaceTarget(const FramePtr& source);

/// The part of an effect that does not depend on its inputs.
template <class Interface, class EffectSettings>
class BasicEffect : public Interface, public RefCountImpl
{
public:
    using SettingsType = EffectSettings;

    void SetSettings(const Settings& settings) override { m_settings.Assign(settings); }
    const Settings& GetSettings() const override { return m_settings; }
    void SetProgressController(const Ptr<Core::IProgressController>& controller) override { m_controller = controller; }

    Core::Property GetProperty() const override
    {
        return Core::MakeStatistics(EffectSettings::CLASS_ID, m_totalTime, m_runCount);
    }

protected:
    /// Stores what `kernel(settings, job)` gives in `result`, unless it is stopped or fails.
    template <class Kernel>
    void Run(FramePtr& result, const Kernel& kernel)
    {
        m_settings.Validate();
        const Core::PerformanceTimer timer;
        try {
            Job job(m_controller.get());
            result = kernel(m_settings, job);
            job.Finish();
        } catch (const Job::Stopped&) {
            return;
        }
        m_totalTime += timer.GetElapsed();
        ++m_runCount;
    }

    static void RequireFrame(const IDataVideo* frame)
    {
        if (!frame)
            ThrowEffectError(std::string(EffectSettings::CLASS_ID) + " was given no frame");
    }

    EffectSettings m_settings;

private:
    Ptr<Core::IProgressController> m_controller;
    std::int64_t m_totalTime = 0;
    std::uint64_t m_runCount = 0;
};

/// The effect class for a kernel.
template <class Kernel>
class KernelEffect;

template <class S>
class KernelEffect<FramePtr(const FramePtr&, S&, Job&)> : public BasicEffect<IOneInputEffectVideo, std::decay_t<S>>
{
public:
    static constexpr EffectInputs kInputs = EffectInputs::One;
    using Kernel = FramePtr(const FramePtr&, S&, Job&);

    explicit KernelEffect(Kernel* kernel) : m_kernel(kernel) {}

    void Process(FramePtr& frame) override
    {
        this->RequireFrame(frame.get());
        this->Run(frame, [&](S& settings, Job& job) { return m_kernel(frame, settings, job); });
    }

private:
    Kernel* m_kernel;
};

template <class S>
class KernelEffect<FramePtr(const FramePtr&, const ConstFramePtr&, S&, Job&)>
    : public BasicEffect<ITwoInputEffectVideo, std::decay_t<S>>
{
public:
    static constexpr EffectInputs kInputs = EffectInputs::Two;
    using Kernel = FramePtr(const FramePtr&, const ConstFramePtr&, S&, Job&);

    explicit KernelEffect(Kernel* kernel) : m_kernel(kernel) {}

    void Process(FramePtr& frame, const ConstFramePtr& second) override
    {
        this->RequireFrame(frame.get());
        this->RequireFrame(second.get());
        this->Run(frame, [&](S& settings, Job& job) { return m_kernel(frame, second, settings, job); });
    }

private:
    Kernel* m_kernel;
};

template <class S>
class KernelEffect<FramePtr(const std::vector<FramePtr>&, S&, Job&)>
    : public BasicEffect<IVarInputEffectVideo, std::decay_t<S>>
{
public:
    static constexpr EffectInputs kInputs = EffectInputs::Variable;
    using Kernel = FramePtr(const std::vector<FramePtr>&, S&, Job&);

    explicit KernelEffect(Kernel* kernel) : m_kernel(kernel) {}

    FramePtr Process(const std::vector<FramePtr>& frames) override
    {
        FramePtr result = frames.empty() ? nullptr : frames.front();
        this->RequireFrame(result.get());
        this->Run(result, [&](S& settings, Job& job) { return m_kernel(frames, settings, job); });
        return result;
    }

private:
    Kernel* m_kernel;
};

/// Registers a kernel under the class id of the settings that it takes.
template <class Kernel>
void AddEffect(IEffectFactory& factory, Kernel* kernel, const char* implName = ImplNames::DEFAULT)
{
    using Effect = KernelEffect<Kernel>;
    factory.Register(Effect::kInputs, Effect::SettingsType::CLASS_ID, implName,
                     [kernel] { return MakeRef<Effect>(kernel); });
}

} // namespace Dravik::Proc
