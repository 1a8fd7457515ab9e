/*
 * Encodes images and packs projects, either at once on the caller's thread or later on a worker.
 * Both public calls bundle their arguments into a SaveParams for Impl::Save, which picks the
 * thread by the settings' wait mode; either way Encode does the work and tells the two kinds apart
 * by the history pointer. A request for the worker waits in a single slot, m_waiting, which the
 * worker base reaches through the task overrides.
 */
#include "CoreUtil/SaveThreadManager.h"

#include "CoreUtil/ImageEncoding.h"
#include "CoreUtil/SessionKeys.h"

#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/ThreadWorker.h>
#include <Lumetra/ILumetraUndo.h>
#include <Lumetra/Settings/SettingsCore.h>

namespace Dravik::Lumetra::CoreUtil {

namespace {

// Owns a copy of the settings, so a queued request and the event that hands them back do not
// depend on the caller's object.
class SettingsSaveWrapper final : public ISettingsSave, public RefCountImpl
{
public:
    explicit SettingsSaveWrapper(const SettingsSave& settings) : m_settings(settings) {}

    const SettingsSave& GetSettingsSave() const override { return m_settings; }

private:
    const SettingsSave m_settings;
};

/// One request. With a history it asks for a project, without one for an image.
struct SaveParams
{
    Ptr<ISettingsSave> Settings;

    Proc::ConstFramePtr Frame{};
    PassThroughSettings PassThrough{};
    Core::Property CodecParameters{};
    std::vector<std::string> LeftOut{};

    std::string SessionDump{};
    Ptr<ILumetraUndo> History{};
};

Ptr<IBlob> PackProject(const std::string& sessionDump, ILumetraUndo& history)
{
    Core::Property session = Core::PropertySerializer::FromJson(sessionDump);
    const Tavrin::WriterPtr serializer = Tavrin::SerializerProperty::Create(session);
    const Ptr<Tavrin::IBlobSerializer> archive =
        Tavrin::BlobSerializerZip::Create(Tavrin::SaltPassword(serializer->Get(Settings::PRODUCT_ID, "")));

    // Serialising the history now writes each of its frames into the archive, or throws.
    history.SetSynchronous(true);
    // The lambda holds its own reference to the archive, so the history keeps the archive alive
    // for as long as it keeps this factory.
    history.SetDataOutputFactory(
        [archive](const ioPath&, const ioPath& name) { return archive->CreateEntry(name.utf8string()); });
    serializer->Set(Settings::UNDO, history);

    // Comes after the history was set, because only then does the session tree contain it; a dump
    // written earlier would lack it.
    const Ptr<Core::IDataOutput> entry = archive->CreateEntry(Settings::SESSION);
    Core::PropertySerializer::Serialize(session, entry);
    entry->Close();
    return archive->Finish();
}

} // namespace

class SaveThreadManager::Impl final : Tavrin::ThreadWorker<SaveParams, SavedEvent>
{
public:
    Impl(Callback onSaved, FailureCallback onFailed, LeftOutCallback onLeftOut)
        : ThreadWorker("Save manager"),
          m_onSaved(std::move(onSaved)),
          m_onFailed(std::move(onFailed)),
          m_onLeftOut(std::move(onLeftOut))
    {
        // Comes last, once all members exist, because the worker calls the overrides below, which
        // use them.
        Start(/*lowPriority=*/false);
    }

    // Stops here and not in the base destructor, which runs after the slot, the callbacks and the
    // mutex are gone.
    ~Impl() override { Stop(); }

    SavedEvent Save(SaveParams request)
    {
        // The direct path neither touches the slot nor calls m_onSaved, and what Encode throws
        // goes straight to the caller.
        if (request.Settings->GetSettingsSave().GetWaitMode())
            return {Encode(request), request.Settings, true};
        Push(std::make_unique<SaveParams>(std::move(request)));
        return {};
    }

private:
    // Overwriting the slot is what drops an older request that the worker has not taken yet.
    void SetTask(std::unique_ptr<SaveParams> task) override { m_waiting = std::move(task); }
    std::unique_ptr<SaveParams> TakeTask() override { return std::move(m_waiting); }
    void ClearTask() override { m_waiting.reset(); }
    bool HasTask() const override { return m_waiting != nullptr; }

    SavedEvent Process(const SaveParams& task) override
    {
        const Ptr<IBlob> blob = Encode(task);
        // Taken only after encoding, so the lock is not held for that long. The flag tells whether
        // this was the last request: if B arrives while A is encoded, A's event carries false.
        const auto lock = LockTasks();
        return {blob, task.Settings, !HasTask()};
    }

    /// On the caller's thread or on the worker.
    Ptr<IBlob> Encode(const SaveParams& request)
    {
        if (request.History)
            return PackProject(request.SessionDump, *request.History);
        const SettingsSave& settings = request.Settings->GetSettingsSave();
        std::vector<std::string> leftOut = request.LeftOut;
        Ptr<IBlob> blob =
            EncodeImage(request.Frame, settings, request.PassThrough, request.CodecParameters, m_encoderMutex, leftOut);
        // Reached only when EncodeImage has returned, so a failed encode reports none of these
        // sentences.
        if (m_onLeftOut)
            for (const std::string& sentence : leftOut)
                m_onLeftOut(sentence, settings);
        return blob;
    }

    void OnResult(const SavedEvent& event) override { m_onSaved(event); }
    void OnException(const SaveParams&, const std::exception_ptr& error) override { m_onFailed(error); }

    // This callback and m_onFailed are called without a test, so both must be callable; only
    // m_onLeftOut may be empty.
    const Callback m_onSaved;
    const FailureCallback m_onFailed;
    const LeftOutCallback m_onLeftOut;
    std::unique_ptr<SaveParams> m_waiting;
    /// Lets one encoder run at a time, whether a save runs on the caller's thread or on the worker.
    std::mutex m_encoderMutex;
};

SaveThreadManager::SaveThreadManager(Callback onSaved, FailureCallback onFailed, LeftOutCallback onLeftOut)
    : m_impl(std::make_unique<Impl>(std::move(onSaved), std::move(onFailed), std::move(onLeftOut)))
{}

SaveThreadManager::~SaveThreadManager() = default;

SaveThreadManager::SavedEvent SaveThreadManager::SaveImage(const Proc::ConstFramePtr& frame,
                                                           const SettingsSave& settings,
                                                           const PassThroughSettings& passThrough,
                                                           const Core::Property& codecParameters,
                                                           std::vector<std::string> leftOut)
{
    return m_impl->Save({.Settings = MakeRef<SettingsSaveWrapper>(settings),
                         .Frame = frame,
                         .PassThrough = passThrough,
                         .CodecParameters = codecParameters,
                         .LeftOut = std::move(leftOut)});
}

// The history must not be null: without it, Encode would take this for an image request that has
// no frame.
SaveThreadManager::SavedEvent SaveThreadManager::SaveProject(const SettingsSave& settings, std::string sessionDump,
                                                             const Ptr<ILumetraUndo>& history)
{
    return m_impl->Save({.Settings = MakeRef<SettingsSaveWrapper>(settings),
                         .SessionDump = std::move(sessionDump),
                         .History = history});
}

} // namespace Dravik::Lumetra::CoreUtil
