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
    if (std::ranges::find(m_participants, item) == m_participants.end())
        m_participants.push_back(item);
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

    // The first cut of a transaction only sets the redo part aside, with its frames, for a rollback to bring back.
    const bool hold = !m_openedAt.empty() && !m_held;
    // Every participant has a say, not only those of the steps that stay: a shape whose creation was undone lives on,
    // hidden, and keeps its pixels.
    std::uint32_t last = kNoIndex;
    for (IMultiUndoItem* item : m_participants) {
        hold ? item->HoldRedo() : item->ClearRedo();
        last = MaxFrameIndex(last, item->GetLastFrameIndex());
    }
    if (hold) {
        const auto count = static_cast<std::uint32_t>(m_frames.GetCount());
        m_held = HeldRedo{{m_steps.begin() + static_cast<std::ptrdiff_t>(m_doneCount), m_steps.end()},
                          m_doneCount,
                          m_participants.size(),
                          last == kNoIndex ? count : last + 1,
                          count};
    } else {
        RemoveFramesAbove(last);
    }
    m_steps.resize(m_doneCount);
}

/// Frames that the set-aside redo part needs stay.
void UndoManager::RemoveFramesAbove(std::uint32_t last)
{
    if (m_held && m_held->FramesEnd > 0)
        last = MaxFrameIndex(last, m_held->FramesEnd - 1);
    if (last != kNoIndex)
        m_frames.RemoveFrom(last + 1);
}

/// At the end of the outermost transaction. A rollback, which has taken back what the transaction added, puts the redo
/// part back and frees the frames that only the taken-back changes had; participants that came in with the transaction
/// keep nothing of it to redo. A commit drops the redo part, and with it the frames that its cut would have removed at
/// once, had it not been in a transaction.
void UndoManager::ReleaseHeldRedo(bool restore)
{
    if (!m_held)
        return;
    HeldRedo held = std::move(*m_held);
    m_held.reset();
    // An undo within the transaction has moved the history: what was set aside would no longer follow it.
    restore = restore && m_doneCount == held.DoneCount;
    std::uint32_t last = kNoIndex;
    for (std::size_t i = 0; i < m_participants.size(); ++i) {
        IMultiUndoItem* item = m_participants[i];
        if (i < held.Participants)
            item->ReleaseRedo(restore);
        else if (restore)
            item->ClearRedo();
        last = MaxFrameIndex(last, item->GetLastFrameIndex());
    }
    if (restore) {
        m_steps.resize(m_doneCount);
        m_steps.insert(m_steps.end(), std::make_move_iterator(held.Steps.begin()),
                       std::make_move_iterator(held.Steps.end()));
        if (held.FramesEnd > 0)
            last = MaxFrameIndex(last, held.FramesEnd - 1);
        if (last != kNoIndex)
            m_frames.RemoveFrom(last + 1);
    } else if (m_frames.GetCount() == held.FramesEnd) {
        m_frames.RemoveFrom(held.FramesBegin);
    } else {
        // Later frames keep their indices.
        for (std::uint32_t index = held.FramesBegin; index < held.FramesEnd; ++index)
            m_frames.ReplaceFrame(index, nullptr);
    }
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

bool UndoManager::CanUndo() const
{
    const std::scoped_lock lock(m_mutex);
    return m_doneCount > 1; // The first step is the opened image.
}

bool UndoManager::CanRedo() const
{
    const std::scoped_lock lock(m_mutex);
    return m_doneCount < m_steps.size();
}

std::size_t UndoManager::CountInNextUndo(const IMultiUndoItem* item) const
{
    const std::scoped_lock lock(m_mutex);
    return CanUndo() ? static_cast<std::size_t>(std::ranges::count(m_steps[m_doneCount - 1], item)) : 0;
}

std::size_t UndoManager::CountInNextRedo(const IMultiUndoItem* item) const
{
    const std::scoped_lock lock(m_mutex);
    return CanRedo() ? static_cast<std::size_t>(std::ranges::count(m_steps[m_doneCount], item)) : 0;
}

void UndoManager::Undo()
{
    const std::scoped_lock lock(m_mutex);
    if (!CanUndo())
        return;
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

/// Handlers hear of the move only when it is over, also if it broke off. Its exception then counts, not theirs. Within
/// a transaction they hear of it at the transaction's end, and the deferring must outlast the move: it is what makes
/// the changes after it join the transaction, for its rollback to take back.
void UndoManager::MoveDeferred(std::int32_t site, const std::function<void()>& move)
{
    const bool inTransaction = !m_openedAt.empty();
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

/// A transaction begun inside another joins it: it discards nothing, and only the outermost one makes the step.
void UndoManager::BeginTransaction()
{
    const std::scoped_lock lock(m_mutex);
    if (m_openedAt.empty()) {
        m_events.SetDeferring(true);
        m_events.Discard();
        m_pending.clear();
    }
    m_openedAt.push_back(m_pending.size());
}

void UndoManager::CommitTransaction()
{
    const std::scoped_lock lock(m_mutex);
    if (!m_openedAt.empty())
        m_openedAt.pop_back();
    if (!m_openedAt.empty())
        return;

    m_events.SetDeferring(false);
    ReleaseHeldRedo(false);
    if (m_pending.empty())
        return;
    AppendStep(std::exchange(m_pending, {}));
    m_events.HandOn();
}

/// Takes back what was added since the matching begin. An inner transaction leaves the outer one open and deferring.
void UndoManager::RollbackTransaction()
{
    const std::scoped_lock lock(m_mutex);
    const std::size_t begin = m_openedAt.empty() ? 0 : m_openedAt.back();
    if (!m_openedAt.empty())
        m_openedAt.pop_back();
    const bool outermost = m_openedAt.empty();
    if (outermost)
        m_events.SetDeferring(false);

    // No step will name these changes, so a handler that throws must not keep the rest from being taken back.
    std::exception_ptr firstError;
    Step step(m_pending.begin() + static_cast<std::ptrdiff_t>(std::min(begin, m_pending.size())), m_pending.end());
    m_pending.resize(m_pending.size() - step.size());
    for (; !step.empty(); step.pop_back()) {
        try {
            step.back()->Undo();
        } catch (...) {
            firstError = firstError ? firstError : std::current_exception();
        }
    }
    if (outermost)
        ReleaseHeldRedo(!firstError);
    if (firstError)
        std::rethrow_exception(firstError);
}

void UndoManager::Serialize(const Tavrin::WriterPtr& writer) const
{
    const std::scoped_lock lock(m_mutex);
    ToolsId::Serialize(writer);
    writer->Set(kIndexKey, static_cast<std::uint32_t>(m_doneCount - 1)); // kNoIndex without a step
    const Ptr<Tavrin::ISerializerList> steps = writer->CreateList(kStepsKey);
    for (const Step& step : m_steps) {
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

    const Ptr<const Tavrin::ISerializerList> steps = reader->GetList(kStepsKey);
    for (std::uint64_t i = 0; steps && i < steps->GetCount(); ++i) {
        const Step step = ReadStep(steps->GetItem(i));
        const RAII::UndoTransactionGuard transaction(*this, true);
        for (IMultiUndoItem* item : step)
            AddItem(item);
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
