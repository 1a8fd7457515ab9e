#pragma once

#include "support/Files.h"
#include "support/Frames.h"

#include <Lumetra/ILumetra.h>

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Core/Progress.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Dravik::Test {

/// Records all that an editor tells its host, from whatever thread.
class EventLog final : public Lumetra::DrawerEventHandler,
                       public Lumetra::ICoreEventHandler,
                       public Lumetra::IStatisticsEventHandler
{
public:
    struct Statistic
    {
        std::string Name;
        Parameters Values;
        bool Once;
    };

    struct Events
    {
        std::vector<Lumetra::ChangeCode> Frames;
        std::vector<Proc::FramePtr> Temporaries;
        std::thread::id TemporaryThread; ///< Of the last one.
        std::vector<Proc::FramePtr> Foregrounds;
        std::vector<ThrowEvent> Errors;
        std::vector<SavedEvent> Saves;
        std::vector<Statistic> Statistics;

        std::vector<std::string> ErrorNames() const
        {
            std::vector<std::string> names;
            for (const ThrowEvent& error : Errors)
                names.push_back(error.Name);
            return names;
        }
    };

    /// What has arrived since the last Take.
    Events Take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }

    /// Waits until what has arrived satisfies `done`, then takes it. Waiting too long fails the test, which then gets
    /// what has arrived so far.
    Events TakeWhen(const std::function<bool(const Events&)>& done)
    {
        constexpr std::chrono::minutes kLongEnough{1};
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, kLongEnough, [&] { return done(m_events); }))
            ADD_FAILURE() << "The events did not arrive";
        return std::exchange(m_events, {});
    }

    void OnThrow(const ThrowEvent& event) override { Add(&Events::Errors, event); }
    void OnSaved(const SavedEvent& event) override { Add(&Events::Saves, event); }
    void OnStatistics(const std::string& name, const Parameters& values) override
    {
        Add(&Events::Statistics, Statistic{name, values, false});
    }
    void OnStatisticsOnce(const std::string& name, const Parameters& values) override
    {
        Add(&Events::Statistics, Statistic{name, values, true});
    }

private:
    void HandleFrame(const DrawerEventFrame& event) override { Add(&Events::Frames, event.Code); }
    void HandleForeground(const DrawerEventForeground& event) override { Add(&Events::Foregrounds, event.Frame); }
    void HandleFrameTemporary(const DrawerEventFrameTemporary& event) override
    {
        const std::lock_guard lock(m_mutex);
        m_events.Temporaries.push_back(event.Frame);
        m_events.TemporaryThread = std::this_thread::get_id();
        m_changed.notify_all();
    }

    template <class T>
    void Add(std::vector<T> Events::*list, const T& event)
    {
        const std::lock_guard lock(m_mutex);
        (m_events.*list).push_back(event);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Events m_events;
};

/// An editing object with a session in a folder of its own, and a log of its events.
struct Editor
{
    explicit Editor(const Proc::FramePtr& picture = nullptr)
    {
        Setup.ProductID = "test";
        Setup.SessionName = "session";
        Setup.SessionFolder = Folder / "work";
        Setup.File = Folder / "photo.png";
        Setup.StatisticsHandler = &Log;
        Setup.InitialFrame = picture;
        if (picture)
            Open();
    }

    /// Releases the object and creates another from Setup, which restores the session if one was saved.
    void Open()
    {
        Object = nullptr;
        Object = Lumetra::ILumetra::Create(Setup);
        Object->GetIO().FinishSessionRestore();
        Object->RegisterCoreEventHandler(&Log);
        Object->RegisterDrawerEventHandler(&Log);
        Log.Take();
    }

    /// Returns when no effect is running, as does every call that may change the history.
    void WaitForApply() const { Object->GetUndoTransactionManager(); }

    Lumetra::ILumetra* operator->() const { return Object.get(); }

    TempDir Folder;
    EventLog Log;
    Lumetra::ILumetra::Initializer Setup;
    Ptr<Lumetra::ILumetra> Object;
};

/// Settings that save to `path` in the format that its extension names.
inline Lumetra::SettingsSave SaveTo(const ioPath& path)
{
    Lumetra::SettingsSave settings;
    settings.SetFileName(path.utf8string());
    settings.SetFileExt(path.extension().utf8string().substr(1));
    settings.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(settings.GetFileExt(), false).CodecID);
    return settings;
}

/// The settings object of the effect that these parameters are for.
inline Ptr<Lumetra::IEffectSettings> EffectOf(const Proc::Settings& parameters)
{
    Ptr<Lumetra::IEffectSettings> effect = Lumetra::IEffectSettings::CreateEffectSettings(parameters.GetClassId());
    effect->SetEffectSettings(parameters);
    return effect;
}

template <class... Parameters>
Lumetra::EffectsSettings EffectsOf(const Parameters&... parameters)
{
    Lumetra::EffectsSettings effects;
    effects.Effects() = {EffectOf(parameters)...};
    return effects;
}

/// While it lives, a function is the implementation of an effect that has none built in.
class ScriptedEffect
{
public:
    static constexpr char CLASS_ID[] = "SettingsEffectDeepColorizer";
    using Script = std::function<void(Proc::FramePtr& frame, Core::IProgressController& progress)>;

    explicit ScriptedEffect(const Script& script)
    {
        Factory().Register(Proc::EffectInputs::One, CLASS_ID, Proc::ImplNames::DEFAULT,
                           [script] { return MakeRef<Effect>(script); });
    }

    ScriptedEffect(const ScriptedEffect&) = delete;
    ScriptedEffect& operator=(const ScriptedEffect&) = delete;
    ~ScriptedEffect() { Factory().Unregister(Proc::EffectInputs::One, CLASS_ID, Proc::ImplNames::DEFAULT); }

    static Lumetra::EffectsSettings Request(bool wait)
    {
        Lumetra::EffectsSettings effects(Lumetra::IEffectSettings::CreateEffectSettings(CLASS_ID));
        effects.SetWaitApply(wait);
        return effects;
    }

private:
    struct Effect final : Proc::IOneInputEffectVideo, RefCountImpl
    {
        explicit Effect(Script script) : Run(std::move(script)) {}
        void SetSettings(const Proc::Settings& settings) override { Parameters = settings.Clone(); }
        const Proc::Settings& GetSettings() const override { return *Parameters; }
        void SetProgressController(const Ptr<Core::IProgressController>& controller) override { Progress = controller; }
        void Process(Proc::FramePtr& frame) override { Run(frame, *Progress); }

        Script Run;
        std::unique_ptr<Proc::Settings> Parameters;
        /// Nobody sets one when the effect runs in a save.
        Ptr<Core::IProgressController> Progress = Core::ProgressControllerStub::Create();
    };

    static Proc::IEffectFactory& Factory() { return *Core::CoreManager::Instance().GetEffectFactory(); }
};

} // namespace Dravik::Test
