#pragma once

// The history driver: the kinds of call it draws, and the calls and checks that it makes.

#include "random_history/WriteFaults.h"

namespace Dravik::Lumetra::RandomHistory {

/// Every kind of call that the driver draws, with how often it is drawn (`DrawCalls`, support/Seeds.h) and the
/// function that makes it. A new kind goes at the end: what a row draws depends on the seed and its place alone, so the
/// calls that the seeds draw stay, and the new kind's calls come in between them, up to the length that each seed
/// draws.
#define LUMETRA_HISTORY_CALLS(X)                                                                                       \
    X(AddSettings, 10, AddStep)                                                                                        \
    X(ReplaceCurrent, 4, AddStep)                                                                                      \
    X(AddMask, 8, AddMask)                                                                                             \
    X(AddMaskVideo, 3, AddMaskVideo)                                                                                   \
    X(ResetMask, 3, ResetMask)                                                                                         \
    X(Undo, 11, Move)                                                                                                  \
    X(Redo, 7, Move)                                                                                                   \
    X(Reset, 4, Reset)                                                                                                 \
    X(AddShape, 6, AddShape)                                                                                           \
    X(AddShapes, 3, AddShapes)                                                                                         \
    X(ChangeShape, 3, ChangeShape)                                                                                     \
    X(RemoveShapes, 3, RemoveShapes)                                                                                   \
    X(Begin, 5, BeginCall)                                                                                             \
    X(Commit, 3, EndCall)                                                                                              \
    X(Rollback, 3, EndCall)                                                                                            \
    X(SetSaved, 3, SetSaved)                                                                                           \
    X(ClearRedo, 2, ClearRedo)                                                                                         \
    X(Reload, 2, ReloadCall)                                                                                           \
    X(CheckMemory, 2, CheckMemory)                                                                                     \
    X(SetTool, 1, SetTool)                                                                                             \
    X(Refused, 7, Refused)                                                                                             \
    X(FailWrites, 2, FailWritesCall)

enum Kind : std::uint32_t
{
#define LUMETRA_HISTORY_KIND(kind, weight, function) k##kind,
    LUMETRA_HISTORY_CALLS(LUMETRA_HISTORY_KIND)
#undef LUMETRA_HISTORY_KIND
    kKinds,
};

/// How often each kind is drawn.
constexpr std::uint32_t kWeights[kKinds] = {
#define LUMETRA_HISTORY_WEIGHT(kind, weight, function) weight,
    LUMETRA_HISTORY_CALLS(LUMETRA_HISTORY_WEIGHT)
#undef LUMETRA_HISTORY_WEIGHT
};

/// Raised by a check; it ends the run.
struct Broken
{
    std::string Check;
    std::string Details;
};

/// Counts the drawer events, which a transaction holds back and which the ends of the history do not raise.
struct EventCount final : DrawerEventHandler
{
    void HandleUndo(const DrawerEventUndo&) override { ++Count; }
    void HandleFrame(const DrawerEventFrame&) override { ++Count; }
    void HandleChangeToSave(const DrawerEventChangeToSave&) override { ++Count; }
    void HandleToolIdChange(const DrawerEventToolIdChange&) override { ++Count; }
    void HandleShapeItem(const DrawerEventShapeItem&) override { ++Count; }

    std::size_t Take() { return std::exchange(Count, 0); }

    std::size_t Count = 0;
};

inline void Expect(bool holds, const std::string& check, const std::string& details = {})
{
    if (!holds)
        throw Broken{check, details};
}

class Driver
{
public:
    explicit Driver(const HistoryOptions& options);
    ~Driver();

    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    std::optional<HistoryFailure> Run(const std::vector<HistoryCall>& calls);

private:
    template <class Action>
    std::optional<HistoryFailure> Attempt(std::size_t call, Action&& action)
    {
        try {
            action();
            return std::nullopt;
        } catch (const Broken& broken) {
            return HistoryFailure{broken.Check, call, broken.Details, m_code.str()};
        } catch (const std::exception& error) {
            return HistoryFailure{"no exception escapes the calls and checks", call, error.what(), m_code.str()};
        }
    }

    void Say(const std::string& statement) { m_code << statement << "\n"; }

    unsigned NextSeed() { return m_seeds++; }

    bool InTransaction() const { return !m_marks.empty(); }

    /// Whether a change joins the undo step of others: in a transaction, or within a call that makes one step.
    bool Joins() const { return InTransaction() || m_oneStep; }

    /// Brings the model along a call whose moves make one undo step, in a transaction of its own or in the open one.
    template <class Moves>
    void AsOneStep(Moves&& moves)
    {
        m_oneStep = true;
        moves();
        m_oneStep = false;
        if (!InTransaction())
            m_model.Open = false;
    }

    /// A picture of one of the two sizes, and a mask for it, of another size or of another format now and then.
    struct NewStep
    {
        FramePtr Picture, Mask;
        MaskInfo Info;
        std::string Code;
        std::optional<LumetraError> Refusal;
    };

    double NextX() { return 0.01 * static_cast<double>(++m_places); }

    struct Seen
    {
        std::uint64_t Revision = 0;
        std::uint64_t Stamp = 0;
        Proc::ConstFramePtr Pixels;
    };

    struct SavedState
    {
        Core::Property Tree;
        Model State;
    };

    // Making the calls (Driver.cpp).
    Ptr<ILumetraUndo> MakeHistory();
    /// On the thread that swaps frames out, with the history's lock held.
    void Hear(const std::exception_ptr& error);
    /// Transactions are asked of the history or of its manager, which hand out the same.
    IUndoTransactionManager& Transactions(std::uint32_t choice);
    static std::string TransactionsCode(std::uint32_t choice);
    /// Undo and redo are asked of the history or of its manager, which promise the same.
    ILumetraUndoBase& Mover(std::uint32_t choice) const;
    void Make(const HistoryCall& call);

    // Calls that change the history. Each computes what the model expects before it makes the call, makes it,
    // then brings the model along and compares. Steps, masks, undo and reset (calls/Steps.cpp).
    NewStep MakeStep(const HistoryCall& call);
    Step StepOf(const NewStep& made, Tool tool);
    /// A new step, or the current one replaced.
    void AddStep(const HistoryCall& call);
    /// A mask step: a block set on the present mask, a whole new mask, or a clear, each with a rectangle that covers
    /// what it changes; an empty rectangle, which records nothing; or a mask that the history refuses.
    void AddMask(const HistoryCall& call);
    void RecordMask(const MaskState& state);
    /// A whole new mask that differs from the present one and selects something, which leaves no doubt about the
    /// rectangle worked out from it.
    void AddMaskVideo(const HistoryCall& call);
    /// Brings back a state up to the current one, or 0 for none, where that changes the mask; a state that does not
    /// exist is refused.
    void ResetMask(const HistoryCall& call);
    /// An undo or a redo.
    void Move(const HistoryCall& call);
    /// A reset to a step, or to the opened image, or to a step that does not exist. The
    /// model does not say how many undo steps the shapes that a reset of everything hides make, so such a reset runs
    /// in a transaction of the driver's.
    void Reset(const HistoryCall& call);
    void ResetToCurrent(const ResetSettings& settings, const std::string& code, bool all);
    void SetTool(const HistoryCall& call);
    /// A getter or a call with an index that does not exist: each throws InvalidInput with the index in the
    /// description, and changes nothing.
    void Refused(const HistoryCall& call);

    // Shapes (calls/Shapes.cpp).
    /// Gives the shape a new state and records it; pixels null keep those of the state before.
    void AddShapeState(std::uint32_t index, bool visible, double x, const FramePtr& pixels);
    void AddNewShape(ShapeType kind, double x, const FramePtr& pixels);
    static ShapeInfo ShapeOfKind(ShapeType kind, double x);
    std::string ShapeCode(ShapeType kind, double x) const;
    /// The highest place in the stack of the visible shapes, or below the lowest of the range.
    double TopOfStack() const;
    /// A new shape whose place in the stack was left 0 lies on top of those that were visible before.
    void ExpectOnTop(std::uint32_t shape, double top) const;
    /// A shape that the driver may give a state, or none.
    std::optional<std::uint32_t> UsableShape(std::uint32_t choice) const;
    /// The shape's present state from the history, with the model's place and visibility.
    ShapeInfo StateOf(std::uint32_t index, bool visible, double x) const;
    void AddShape(const HistoryCall& call);
    /// New shapes and new states of distinct shapes, as one undo step.
    void AddShapes(const HistoryCall& call);
    void ChangeShape(const HistoryCall& call);
    void RemoveShapes(const HistoryCall& call);

    // Transactions and what counts as saved (calls/Transactions.cpp).
    void Begin(std::uint32_t choice);
    void BeginCall(const HistoryCall& call);
    /// The outermost rollback gives back the whole history as it was at the begin, what could be redone included,
    /// which a walk both ways checks.
    void End(bool commit, std::uint32_t choice);
    /// A commit or a rollback, where a transaction is open.
    void EndCall(const HistoryCall& call);
    void SetSaved(const HistoryCall& call);
    void ClearRedo(const HistoryCall& call);

    // Saving, reloading, and the storage folder (calls/Storage.cpp).
    /// Saves the history, lets it go, and loads a new one on the same folder from what was saved.
    void Reload();
    /// A reload, outside of a transaction.
    void ReloadCall(const HistoryCall& call);
    Core::Property SaveHistory();
    /// Makes every write to the storage folder fail from here on, or heals the folder. A history writes through the
    /// driver's records from the first failure on, so that until then it writes as a host's does. Outside a
    /// transaction a stretch of failures starts from a saved session, if there is none yet, and ends with a save that
    /// fails and then, healed, with one that succeeds.
    void FailWrites();
    void FailWritesCall(const HistoryCall& call);
    /// While writes fail, a save throws StorageFailed and changes nothing, and what was saved last still loads whole.
    void RefusedSave();
    /// With frames swapped out on this thread, everything but the current picture has left memory once the
    /// threshold is reached.
    void CheckMemory(const HistoryCall& call);

    // The checks after each call (Checks.cpp).
    void ExpectRefusal(LumetraError code, const std::string& index, const std::function<void()>& action,
                       const std::string& what);
    void CheckAll(const std::string& after);
    /// Frames that cannot be swapped out stay in memory, which the pictures show; the failure handler hears of it.
    /// In the background it may hear of it later, or of two stretches of failures once.
    void CheckTells(const std::string& where);
    void CheckPosition(const std::string& where) const;
    /// The revision of a step's picture or mask: never 0, the same while the model's stamp is, another when the pixels
    /// differ from those it was last seen with, and never given to other pixels. Pixels that come back, by a rollback,
    /// may bring their number along: as a key for caches it still names them alone.
    void CheckRevision(std::uint64_t revision, std::uint64_t key, std::uint64_t stamp,
                       const Proc::ConstFramePtr& pixels, const std::string& what);
    void CheckStep(std::uint32_t index, const std::string& where);
    void CheckMask(const std::string& where) const;
    void CheckShapes(const std::string& where) const;
    void CheckShape(std::uint32_t index, const std::string& where) const;
    /// What follows from the whole position: saved, modified, the newest edit, the tool, the drawable area.
    void CheckState(const std::string& where) const;
    /// Closes the transactions left open, walks the whole history both ways, and does so again on the history
    /// loaded from what it saved.
    void Finish(std::size_t length);
    /// Undoes to the opened image and redoes to the newest step, checking every position, then comes back.
    void Walk(const std::string& after);

    const HistoryOptions m_options;
    TempDir m_folder;
    WriteFaults m_faults; ///< Outlives the history, whose swap thread writes through it.
    EventCount m_events;
    Ptr<ILumetraUndo> m_history;
    Model m_model;
    std::vector<Model> m_marks; ///< The model at the begin of each open transaction, the outermost first.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> m_drawable;
    std::map<std::uint64_t, Seen> m_revisions;            ///< By step and picture or mask.
    std::map<std::uint64_t, Proc::ConstFramePtr> m_given; ///< Every revision seen, with its pixels.
    std::uint64_t m_stepIds = 0;
    unsigned m_seeds = 0;
    unsigned m_places = 0;
    bool m_oneStep = false;
    bool m_faultsInstalled = false;    ///< The history writes through the faulty records.
    std::optional<SavedState> m_saved; ///< What was saved last, as the model had it then.
    std::ostringstream m_code;
};

} // namespace Dravik::Lumetra::RandomHistory
