/*
 * Builds and ends the engine behind ILumetra, and lays requested settings over the current ones.
 * The constructor loads the session, then ties the history, the saver and the painting to one
 * event publisher, through which their errors reach the host. Code that changes the history first
 * waits for the running effect and then takes the history lock, in that order. Destruction goes
 * through Destroy, which ends the threads with Shutdown before it deletes the object.
 */
#include "Core/LumetraImpl.h"

#include <Dravik/Core/CoreManager.h>

#include <sstream>

namespace Dravik::Lumetra {

Ptr<ILumetra> ILumetra::Create(const Initializer& initializer)
{
    return MakeRef<LumetraImpl>(initializer);
}

SettingsCore ILumetra::PrepareFrameInfo(const SettingsCore& current, const EffectsSettings& effects)
{
    SettingsCore step = current;
    step.SettingsEffects() = effects;
    return step;
}

// Nothing set in the request means "keep the present one": an empty pass-through or a null
// background leaves what `current` has. So a request cannot clear a background; MergeForeground
// does that on the result. The effects are the exception and are replaced even by an empty list.
SettingsCore ILumetra::PrepareFrameInfo(const SettingsCore& current, const SettingsCore& request)
{
    SettingsCore step = PrepareFrameInfo(current, request.SettingsEffects());
    if (!request.SettingsPassThrough().IsEmpty())
        step.SettingsPassThrough() = request.SettingsPassThrough();
    if (const auto background = request.GetBackgroundSettings())
        step.SetBackgroundSettings(background->Clone());
    return step;
}

LumetraImpl::LumetraImpl(const Initializer& initializer)
    : m_session(initializer),
      m_document(m_session.LoadSession(initializer, m_restoring)),
      m_converter(Core::CoreManager::Instance().GetEffectFactory()),
      m_blenders(Blender::IBlendersFactory::Create(Core::CoreManager::Instance().GetEffectFactory())),
      m_maskBlender(m_blenders->CreateBlender({}))
{
    m_undo->RegisterEventHandler(&m_previews);
    m_undo->RegisterEventHandler(&m_contours);
    m_events.emplace(*m_undo, [this] { return m_runner->IsOwnThread(); });
    m_undo->SetStorageFailureHandler([this](const std::exception_ptr& error) {
        RunLogged([&] { m_events->PublishError({error, "SWAP", GetErrorParameters()}); });
    });
    m_events->StatisticsHandlers().RegisterEventHandler(initializer.StatisticsHandler);
    m_saver.emplace([this](const ICoreEventHandler::SavedEvent& event) { m_events->PublishSaved(event); },
                    [this](const std::exception_ptr& error) { ReportSaveFailure(error); },
                    [this](const std::string& sentence, const SettingsSave& settings) {
                        ReportSaveWarning(sentence, settings.GetFileName());
                    });
    // Made after m_events, which it is handed by reference along with this object as drawer, host
    // and tracker.
    m_painting.emplace(Painting::Initializer{.Saved = m_document,
                                             .Drawer = *this,
                                             .Host = *this,
                                             .Tracker = *this,
                                             .Events = *m_events,
                                             .Converter = m_converter,
                                             .Blenders = m_blenders,
                                             .Runner = *m_runner});
}

LumetraImpl::~LumetraImpl()
{
    // The history may live on after this object, so it must not keep pointers to these two
    // members.
    m_undo->UnregisterEventHandler(&m_contours);
    m_undo->UnregisterEventHandler(&m_previews);
    if (VLOG_IS_ON(30)) {
        RunLogged([&] {
            std::ostringstream text;
            Core::PrintCorePropertyValue(GetStatistic(), 0, text);
            VLOG(30) << text.str();
        });
    }
}

void LumetraImpl::Destroy() const
{
    // Handlers can still run, and a reference that one of them takes and drops must not bring us here again.
    AddRef();
    // Holds a plain pointer by value, because on a detached thread it runs on after Destroy has
    // returned. If a handler drops the last reference, that thread waits in Shutdown for the
    // history lock until the handler is done, and only then deletes.
    const auto destroy = [self = const_cast<LumetraImpl*>(this)] {
        self->Shutdown();
        delete self;
    };
    // A thread cannot join itself, nor one that waits for the lock which it holds.
    if (m_runner->IsOwnThread() || m_events->IsInHandler())
        std::thread(destroy).detach();
    else
        destroy();
}

// Ends all other threads while the object is still whole.
void LumetraImpl::Shutdown()
{
    m_runner->Close();
    m_painting->Close();
    m_saver.reset();
    // The history may outlive this object, in a handler's hands.
    m_undo->SetStorageFailureHandler(nullptr);
    // Waits for a delivery that is still in progress on another thread. The lock is released on
    // return, before Destroy goes on to `delete`.
    const Lock lastHandlerHasReturned = LockHistory();
}

void LumetraImpl::WaitForApply()
{
    // The worker would wait for its own end, and a handler may hold the lock that the worker needs
    // to finish. For these two the call returns at once, so the run may still be going.
    if (!m_runner->IsOwnThread() && !m_events->IsInHandler())
        m_runner->WaitUntilIdle();
}

LumetraImpl::Lock LumetraImpl::BeginChange()
{
    // Waiting must come first: ApplyWorker takes the same lock before it ends, so waiting with the
    // lock held would never finish.
    WaitForApply();
    return LockHistory();
}

void LumetraImpl::SetColorspaceSettings(const Proc::SettingsColorspaceConverter& settings)
{
    m_converter.SetSettings(settings);
}

void LumetraImpl::SetProgressController(const Ptr<Core::IProgressController>& controller)
{
    m_runner->SetHostController(controller);
}

Tavrin::WriterPtr LumetraImpl::GetUISettings()
{
    return Tavrin::SerializerProperty::Create(m_document.UISettings);
}

void LumetraImpl::RegisterCoreEventHandler(ICoreEventHandler* handler)
{
    m_events->CoreHandlers().RegisterEventHandler(handler);
}

// With the lock no delivery is in progress on another thread, so the host may destroy the handler at once.
void LumetraImpl::UnregisterCoreEventHandler(ICoreEventHandler* handler)
{
    const Lock lock = LockHistory();
    m_events->CoreHandlers().UnregisterEventHandler(handler);
}

void LumetraImpl::RegisterDrawerEventHandler(IDrawerEventHandler* handler)
{
    m_events->DrawerHandlers().RegisterEventHandler(handler);
}

void LumetraImpl::UnregisterDrawerEventHandler(IDrawerEventHandler* handler)
{
    const Lock lock = LockHistory();
    m_events->DrawerHandlers().UnregisterEventHandler(handler);
}

void LumetraImpl::PublishFrame(ChangeCode code, DrawerEvent origin)
{
    m_undo->Notify(&IDrawerEventHandler::OnFrame, IDrawerEventHandler::DrawerEventFrame(code, std::move(origin)));
}

// To be called from within a catch block; elsewhere std::current_exception gives null and the
// event would carry no error.
void LumetraImpl::ReportError(const std::string& name)
{
    m_events->PublishError({std::current_exception(), name, GetErrorParameters()});
}

// Tells whether the object is in the fatal state, and publishes the stored error again on each
// call that finds it so.
bool LumetraImpl::ReportFatalError()
{
    const Lock lock = LockHistory();
    if (m_fatal)
        m_events->PublishError({m_fatalError, "FATAL_ERROR", GetErrorParameters()});
    return m_fatal;
}

// The argument is ignored; the value comes from m_debugInfo, cut to 32 unsigned bits. A failure
// becomes an event without a name and does not reach the caller.
void LumetraImpl::DebugResetMask(const std::string&)
{
    try {
        ResetMask(static_cast<std::uint32_t>(m_debugInfo.GetValue()));
    } catch (...) {
        m_events->PublishError({std::current_exception(), {}, {}});
    }
}

Core::Property LumetraImpl::GetStatistic() const
{
    constexpr char kName[] = "Dravik::Lumetra::LumetraImpl::GetStatistic";
    // Both records bear the same name, so only their nesting tells them apart: results outside,
    // video requests inside.
    Core::Property record = Core::MakeStatistics(kName, 0, m_resultCount);
    record.Add(Core::MakeStatistics(kName, 0, m_videoRequestCount));
    return record;
}

} // namespace Dravik::Lumetra
