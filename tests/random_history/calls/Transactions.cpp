// The history driver's transactions, and what counts as saved.

#include "random_history/Driver.h"

namespace Dravik::Lumetra::RandomHistory {

void Driver::Begin(std::uint32_t choice)
{
    Say(TransactionsCode(choice) + "BeginTransaction();");
    Transactions(choice).BeginTransaction();
    m_marks.push_back(m_model);
    CheckAll("BeginTransaction");
}

void Driver::BeginCall(const HistoryCall& call)
{
    Begin(call.A);
}

void Driver::EndCall(const HistoryCall& call)
{
    if (InTransaction())
        End(call.Kind == kCommit, call.A);
}

void Driver::End(bool commit, std::uint32_t choice)
{
    Say(TransactionsCode(choice) + (commit ? "CommitTransaction();" : "RollbackTransaction();"));
    commit ? Transactions(choice).CommitTransaction() : Transactions(choice).RollbackTransaction();
    Model mark = std::move(m_marks.back());
    m_marks.pop_back();
    if (!commit) {
        // A shape is never taken out: one made since the begin stays, hidden.
        for (std::size_t shape = mark.Shapes.size(); shape < m_model.Shapes.size(); ++shape) {
            Shape phantom = m_model.Shapes[shape];
            phantom.Phantom = true;
            mark.Shapes.push_back(std::move(phantom));
        }
        // The manager's tool is the host's, not a state of the history.
        mark.ManagerTool = m_model.ManagerTool;
        m_model = std::move(mark);
    }
    if (!InTransaction())
        m_model.Open = false;
    m_drawable.reset();
    CheckAll(commit ? "CommitTransaction" : "RollbackTransaction");
    if (!commit && !InTransaction())
        Walk("the outermost rollback");
}

void Driver::SetSaved(const HistoryCall& call)
{
    const bool saved = call.A % 3 != 0;
    Say("history->SetSaved(" + std::to_string(saved) + ");");
    m_history->SetSaved(saved);
    const DocumentKey key = m_model.Key();
    if (saved) {
        m_model.SavedKey = key;
        m_model.UnknownKeys.clear();
    } else {
        // A state that may count as the saved one takes the saved state's mark along, if it does.
        if (m_model.UnknownKeys.contains(key) && m_model.SavedKey)
            m_model.UnknownKeys.insert(*m_model.SavedKey);
        if (m_model.SavedKey == key)
            m_model.SavedKey.reset();
        m_model.UnknownKeys.erase(key);
    }
    CheckAll("SetSaved");
}

void Driver::ClearRedo(const HistoryCall&)
{
    Say("history->GetUndoManager()->ClearRedo();");
    m_history->GetUndoManager()->ClearRedo();
    m_model.PrepareChange();
    CheckAll("ClearRedo");
}

} // namespace Dravik::Lumetra::RandomHistory
