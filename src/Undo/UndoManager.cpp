#include "Undo/UndoManager.h"

#include "Undo/LoadCheck.h"
#include "Undo/TUndoImpl.h"

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace Dravik::Lumetra {
namespace {

constexpr char kIndexKey[] = "Index";
constexpr char kStepsKey[] = "Storage";
constexpr char kStepKey[] = "ItemList";
constexpr char kParticipantKey[] = "Item";

constexpr char kSource[] = "Undo/UndoManager";
constexpr std::int32_t kSiteUndone = 58;
constexpr std::int32_t kSiteRedone = 70;
constexpr std::int32_t kSiteJoinedTransaction = 170;
constexpr std::int32_t kSiteOwnStep = 177;

/// For clean-up that runs handlers where no exception may get out.
void RunQuietly(const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (...) {
        LOG(ERROR) << boost::current_exception_diagnostic_information();
    }
}

/// Erases up to `count` occurrences of the item, the last ones first, and returns how many it erased.
std::size_t EraseLast(std::vector<IMultiUndoItem*>& step, const IMultiUndoItem* item, std::size_t count)
{
    std::size_t erased = 0;
    for (auto at = step.end(); erased < count && at != step.begin();) {
        if (*--at == item) {
            at = step.erase(at);
            ++erased;
        }
    }
    return erased;
}

/// Erases up to `count` occurrences of the item, the first ones first, and returns how many it erased.
std::size_t EraseFirst(std::vector<IMultiUndoItem*>& step, const IMultiUndoItem* item, std::size_t count)
{
    std::size_t erased = 0;
    for (auto at = step.begin(); erased < count && at != step.end();) {
        if (*at == item) {
            at = step.erase(at);
            ++erased;
        } else {
            ++at;
        }
    }
    return erased;
}

} // namespace

RAII::UndoTransactionGuard::UndoTransactionGuard(IUndoTransactionManager& manager, bool commit)
    : m_manager(manager), m_commit(commit)
{
    m_manager.BeginTransaction();
}

RAII::UndoTransactionGuard::~UndoTransactionGuard()
{
    RunQuietly([this] { m_commit ? m_manager.CommitTransaction() : m_manager.RollbackTransaction(); });
}

UndoManager::UndoManager(FrameStorage& frames, std::recursive_mutex& mutex)
    : ToolsId(Value::NONE, false), m_frames(frames), m_mutex(mutex)
{}

void UndoManager::RegisterItem(IMultiUndoItem* item)
{
    const std::scoped_lock lock(m_mutex);
    if (std::ranges::find(m_participants, item) != m_participants.end())
        return;
    // Every participant has one mark for each open transaction.
    MarkParticipant(item, m_marks.size());
    m_participants.push_back(item);
}

/// Either all the marks are made, or none.
void UndoManager::MarkParticipant(IMultiUndoItem* item, std::size_t times)
{
    if (std::ranges::count(m_unmarked, item) != 0)
        return;
    for (std::size_t made = 0; made < times; ++made) {
        try {
            if (!item->Mark()) {
                m_unmarked.push_back(item);
                return;
            }
        } catch (...) {
            for (; made > 0; --made)
                item->DropMark();
            throw;
        }
    }
}

void UndoManager::AddItem(IMultiUndoItem* item)
{
    const std::scoped_lock lock(m_mutex);
    RegisterItem(item);
    if (m_events.IsDeferring()) {
        m_pending.push_back(item);
        RaiseUndoEvent(kSiteJoinedTransaction);
    } else {
        AppendStep({item});
        RaiseUndoEvent(kSiteOwnStep);
    }
}

void UndoManager::AppendStep(Step step)
{
    m_steps.resize(m_doneCount);
    m_steps.push_back(std::move(step));
    ++m_doneCount;
}

void UndoManager::ClearRedo()
{
    const std::scoped_lock lock(m_mutex);
    if (m_steps.empty())
        return;

    // Every participant has a say, not only those of the steps that stay: a shape whose creation was undone lives on,
    // hidden, and keeps its pixels. Within a transaction the marks keep what a rollback needs.
    std::uint32_t last = kNoIndex;
    for (IMultiUndoItem* item : m_participants) {
        item->ClearRedo();
        last = MaxFrameIndex(last, item->GetLastFrameIndex());
    }
    if (last != kNoIndex)
        m_frames.RemoveFrom(last + 1);
    m_steps.resize(m_doneCount);
}

void UndoManager::Forget(const IMultiUndoItem* item, std::size_t done, std::size_t undone)
{
    const std::scoped_lock lock(m_mutex);
    done -= EraseLast(m_pending, item, done);
    // The first step is the opened image, which no state replaces.
    for (std::size_t index = m_doneCount; done > 0 && index-- > 1;) {
        done -= EraseLast(m_steps[index], item, done);
        if (m_steps[index].empty()) {
            m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(index));
            --m_doneCount;
        }
    }
    for (std::size_t index = m_doneCount; undone > 0 && index < m_steps.size();) {
        undone -= EraseFirst(m_steps[index], item, undone);
        if (m_steps[index].empty())
            m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(index));
        else
            ++index;
    }
}

// The changes of an open transaction count as a step after the current one, which is what an undo takes back first.
bool UndoManager::CanUndo() const
{
    const std::scoped_lock lock(m_mutex);
    return m_doneCount + (m_pending.empty() ? 0 : 1) > 1; // The first step is the opened image.
}

bool UndoManager::CanRedo() const
{
    const std::scoped_lock lock(m_mutex);
    return m_pending.empty() && m_doneCount < m_steps.size();
}

std::size_t UndoManager::CountInNextUndo(const IMultiUndoItem* item) const
{
    const std::scoped_lock lock(m_mutex);
    if (!m_pending.empty())
        return static_cast<std::size_t>(std::ranges::count(m_pending, item));
    return CanUndo() ? static_cast<std::size_t>(std::ranges::count(m_steps[m_doneCount - 1], item)) : 0;
}

std::size_t UndoManager::CountInNextRedo(const IMultiUndoItem* item) const
{
    const std::scoped_lock lock(m_mutex);
    return CanRedo() ? static_cast<std::size_t>(std::ranges::count(m_steps[m_doneCount], item)) : 0;
}

/// Within a transaction, makes a step of the changes so far, so that an undo or a redo moves over whole steps. The
/// rollback takes the step back with the rest.
void UndoManager::ClosePending()
{
    if (!m_pending.empty())
        AppendStep(std::exchange(m_pending, {}));
}

void UndoManager::Undo()
{
    const std::scoped_lock lock(m_mutex);
    if (!CanUndo())
        return;
    ClosePending();
    m_moved = !m_marks.empty();
    MoveDeferred(kSiteUndone, [this] {
        const Step& step = m_steps[m_doneCount - 1];
        MoveAll(step.rbegin(), step.rend(), &IMultiUndoItem::Undo, &IMultiUndoItem::Redo);
        --m_doneCount;
    });
}

void UndoManager::Redo()
{
    const std::scoped_lock lock(m_mutex);
    if (!CanRedo())
        return;
    m_moved = !m_marks.empty();
    MoveDeferred(kSiteRedone, [this] {
        const Step& step = m_steps[m_doneCount];
        MoveAll(step.begin(), step.end(), &IMultiUndoItem::Redo, &IMultiUndoItem::Undo);
        ++m_doneCount;
    });
}

/// All participants move, or none does: when one cannot, those before it go back and nobody hears of the attempt.
template <class Iterator>
void UndoManager::MoveAll(Iterator first, Iterator last, void (IMultiUndoItem::*move)(), void (IMultiUndoItem::*back)())
{
    for (Iterator item = first; item != last; ++item) {
        try {
            ((*item)->*move)();
        } catch (...) {
            while (item != first) {
                --item;
                RunQuietly([&] { ((*item)->*back)(); });
            }
            m_events.Discard();
            throw;
        }
    }
}

/// Handlers hear of the move only when it is over, also if it broke off. Its exception then counts, not theirs.
/// Within an open transaction the queue goes on deferring until the transaction ends: were it to stop, the changes
/// that follow the move would make steps of their own, which no rollback could take back.
void UndoManager::MoveDeferred(std::int32_t site, const std::function<void()>& move)
{
    const bool inTransaction = !m_marks.empty();
    m_events.SetDeferring(true);
    try {
        move();
    } catch (...) {
        m_events.SetDeferring(inTransaction);
        if (!inTransaction)
            RunQuietly([this] { m_events.HandOn(); });
        throw;
    }
    m_events.SetDeferring(inTransaction);
    RaiseUndoEvent(site);
}

void UndoManager::RaiseUndoEvent(std::int32_t site)
{
    m_events.OnUndo(IDrawerEventHandler::DrawerEventUndo({kSource, {}, site}));
}

/// A transaction begun inside another joins it: it discards nothing, and only the outermost one makes the step. Each
/// one marks the steps and every participant, for its rollback to come back to.
void UndoManager::BeginTransaction()
{
    const std::scoped_lock lock(m_mutex);
    Mark mark{m_steps, m_doneCount, m_pending};
    for (std::size_t marked = 0; marked < m_participants.size(); ++marked) {
        try {
            MarkParticipant(m_participants[marked], 1);
        } catch (...) {
            while (marked > 0)
                if (IMultiUndoItem* item = m_participants[--marked]; std::ranges::count(m_unmarked, item) == 0)
                    item->DropMark();
            throw;
        }
    }
    if (m_marks.empty()) {
        m_events.SetDeferring(true);
        m_events.Discard();
        m_pending.clear();
        mark.Pending.clear();
        m_moved = false;
    }
    m_marks.push_back(std::move(mark));
}

void UndoManager::CommitTransaction()
{
    const std::scoped_lock lock(m_mutex);
    if (!m_marks.empty()) {
        m_marks.pop_back();
        for (IMultiUndoItem* item : m_participants)
            if (std::ranges::count(m_unmarked, item) == 0)
                item->DropMark();
    }
    if (!m_marks.empty())
        return;

    // A transaction that moved the history tells of it, with or without a step.
    m_events.SetDeferring(false);
    const bool moved = std::exchange(m_moved, false);
    if (!m_pending.empty())
        AppendStep(std::exchange(m_pending, {}));
    else if (!moved)
        return;
    m_events.HandOn();
}

/// Comes back to the steps and participants of the matching begin. An inner transaction leaves the outer one open and
/// deferring.
void UndoManager::RollbackTransaction()
{
    const std::scoped_lock lock(m_mutex);
    if (m_marks.empty()) {
        m_events.SetDeferring(false);
        return;
    }
    const Mark mark = std::move(m_marks.back());
    m_marks.pop_back();

    std::exception_ptr firstError;
    bool changed = false;
    try {
        changed = ReturnToMark(mark);
    } catch (...) {
        firstError = std::current_exception();
    }
    m_steps = mark.Steps;
    m_doneCount = mark.DoneCount;
    m_pending = mark.Pending;

    if (m_marks.empty()) {
        m_events.SetDeferring(false);
        m_moved = false;
        if (changed)
            RunQuietly([this] { m_events.HandOn(); });
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

/// Participants come back in the reverse order of their registration: the history, which owns the frames, comes last.
/// One that fails must not keep the others from coming back, so the first failure waits until all have.
bool UndoManager::ReturnToMark(const Mark& mark)
{
    std::exception_ptr firstError;
    bool changed = false;
    for (std::size_t index = m_participants.size(); index-- > 0;) {
        IMultiUndoItem* item = m_participants[index];
        try {
            if (std::ranges::count(m_unmarked, item) == 0) {
                changed = item->ReturnToMark() || changed;
                continue;
            }
            // What a participant without marks gained since the begin, the newest first.
            for (std::size_t at = m_pending.size(); at-- > mark.Pending.size();) {
                if (m_pending[at] == item) {
                    item->Undo();
                    changed = true;
                }
            }
        } catch (...) {
            firstError = firstError ? firstError : std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    return changed;
}

void UndoManager::Serialize(const Tavrin::WriterPtr& writer) const
{
    const std::scoped_lock lock(m_mutex);
    ToolsId::Serialize(writer);
    // Within a transaction the participants write the states that it gained, so the steps are written as its commit
    // would leave them: what is open is the newest step, and the position is on it.
    std::vector<Step> written = m_steps;
    std::size_t doneCount = m_doneCount;
    if (!m_pending.empty()) {
        written.resize(doneCount);
        written.push_back(m_pending);
        ++doneCount;
    }
    writer->Set(kIndexKey, static_cast<std::uint32_t>(doneCount - 1)); // kNoIndex without a step
    const Ptr<Tavrin::ISerializerList> steps = writer->CreateList(kStepsKey);
    for (const Step& step : written) {
        const Ptr<Tavrin::ISerializerList> names = steps->AddItem()->CreateList(kStepKey);
        for (const IMultiUndoItem* item : step)
            names->Set(kParticipantKey, item->GetName());
    }
}

void UndoManager::Deserialize(const Tavrin::ReaderPtr& reader)
{
    if (!reader)
        return;
    const std::scoped_lock lock(m_mutex);
    SetPreserveToolIdOnUndo(true); // The flag is written only when it is clear.
    ToolsId::Deserialize(reader);
    if (!reader->HasKey(kIndexKey)) {
        m_steps.clear();
        m_doneCount = 0;
        return;
    }

    // Each stored step is appended as a transaction's commit would append it, and told of likewise.
    const Ptr<const Tavrin::ISerializerList> steps = reader->GetList(kStepsKey);
    for (std::uint64_t i = 0; steps && i < steps->GetCount(); ++i) {
        Step step = ReadStep(steps->GetItem(i));
        if (step.empty())
            continue;
        AppendStep(std::move(step));
        RaiseUndoEvent(kSiteJoinedTransaction);
    }

    const std::uint32_t current = reader->Get(kIndexKey, static_cast<std::uint32_t>(m_doneCount - 1));
    RequireStored(m_steps.empty() ? current == kNoIndex : current < m_steps.size(), "undo position");
    m_doneCount = m_steps.empty() ? 0 : std::size_t{current} + 1;
}

UndoManager::Step UndoManager::ReadStep(const Tavrin::ReaderPtr& reader) const
{
    Step step;
    const Ptr<const Tavrin::ISerializerList> names = reader->GetList(kStepKey);
    for (std::uint64_t i = 0; names && i < names->GetCount(); ++i) {
        const auto item =
            std::ranges::find(m_participants, names->GetItem(i)->Get(kParticipantKey, ""), &IMultiUndoItem::GetName);
        RequireStored(item != m_participants.end(), "participant name");
        step.push_back(*item);
    }
    return step;
}

} // namespace Dravik::Lumetra
