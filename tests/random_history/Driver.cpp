// Making the calls of the history driver.

#include "random_history/Driver.h"

namespace Dravik::Lumetra::RandomHistory {

// Runs a list of calls against a real history and a model side by side, up to the first failure.
// The constructor puts the same opened image into both, so they start out equal. Run then passes
// each call through Make to the function of its kind, inside Attempt, which turns exceptions into
// a HistoryFailure, and ends with Finish.
Driver::Driver(const HistoryOptions& options) : m_options(options)
{
    m_history = MakeHistory();
    Say("history->AddSettings(ResetStep(), Picture(0), nullptr, {}); history->SetSaved(true);");
    const FramePtr opened = NoiseFrame(PixFmt::Bgra, kWidth, kHeight, NextSeed());
    m_history->AddSettings(ResetStep(), opened, nullptr, {});
    m_history->SetSaved(true);
    m_model.Steps.push_back(Step{.Id = ++m_stepIds, .Blurred = false, .Picture = Own(opened)});
    m_model.UndoSteps.push_back({{Part::Step}});
    // CanUndo asks for more than 1, so the opened image stays put.
    m_model.Done = 1;
    // Key reads the current step, so this must follow the push above.
    m_model.SavedKey = m_model.Key();
}

Driver::~Driver()
{
    if (m_history)
        m_history->UnregisterEventHandler(&m_events);
}

std::optional<HistoryFailure> Driver::Run(const std::vector<HistoryCall>& calls)
{
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (auto failure = Attempt(i, [&] { Make(calls[i]); }))
            return failure;
    // A failure here carries the index past the last call: after 5 calls, 5 means Finish.
    return Attempt(calls.size(), [&] { Finish(calls.size()); });
}

Ptr<ILumetraUndo> Driver::MakeHistory()
{
    Ptr<ILumetraUndo> history =
        m_options.SwapThreshold
            ? Ptr<ILumetraUndo>(MakeRef<LumetraUndo>(m_folder.Path(), NumberedNames(), m_options.SwapThreshold))
            : ILumetraUndo::Create(m_folder.Path(), NumberedNames());
    history->SetSynchronous(m_options.Synchronous);
    history->RegisterEventHandler(&m_events);
    if (m_options.SwapThreshold)
        history->SetStorageFailureHandler([this](const std::exception_ptr& error) { Hear(error); });
    m_faultsInstalled = false;
    // The swap thread shares these fields, hence the lock.
    const std::scoped_lock lock(m_faults.Mutex);
    m_faults.Unhealthy = false;
    return history;
}

void Driver::Hear(const std::exception_ptr& error)
{
    const std::optional<std::string> told = StorageErrorOf([&] { std::rethrow_exception(error); });
    const std::scoped_lock lock(m_faults.Mutex);
    ++m_faults.Told;
    m_faults.LastTell = told.value_or("not a storage failure");
    // Keeps the first wrong report instead of throwing, since a Broken raised on the swap thread
    // would not reach Attempt.
    if (m_faults.WrongTell.empty() && (!told || told->find(m_folder.Path().utf8string()) == std::string::npos))
        m_faults.WrongTell = told.value_or("not a storage failure");
}

IUndoTransactionManager& Driver::Transactions(std::uint32_t choice)
{
    return choice % 2 ? m_history->GetUndoManager()->GetUndoTransactionManager()
                      : m_history->GetUndoTransactionManager();
}

std::string Driver::TransactionsCode(std::uint32_t choice)
{
    return choice % 2 ? "history->GetUndoManager()->GetUndoTransactionManager()."
                      : "history->GetUndoTransactionManager().";
}

ILumetraUndoBase& Driver::Mover(std::uint32_t choice) const
{
    // Choices 0, 3 and 6 go to the manager, 1 and 2 to the history.
    return choice % 3 == 0 ? static_cast<ILumetraUndoBase&>(*m_history->GetUndoManager()) : *m_history;
}

void Driver::Make(const HistoryCall& call)
{
    // Built from the same list as the enum, so each kind indexes its own function.
    static constexpr void (Driver::*kCalls[kKinds])(const HistoryCall&) = {
#define LUMETRA_HISTORY_FUNCTION(kind, weight, function) &Driver::function,
        LUMETRA_HISTORY_CALLS(LUMETRA_HISTORY_FUNCTION)
#undef LUMETRA_HISTORY_FUNCTION
    };
    // Drops events counted earlier, so that the count covers this call alone.
    m_events.Take();
    if (call.Kind < kKinds)
        (this->*kCalls[call.Kind])(call);
}

} // namespace Dravik::Lumetra::RandomHistory
