#include "random_history/RandomHistory.h"

#include "history/Support.h"

#include "Undo/LumetraUndo.h"

#include <Lumetra/RawDataVideoStorage.h>
#include <Lumetra/Settings/SettingsPainter.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace Dravik::Lumetra {
namespace {

using Test::HistoryCall;
using Test::HistoryFailure;
using Test::HistoryOptions;

/// The two picture sizes: a mask made for one is refused by a step of the other.
constexpr std::pair<std::uint32_t, std::uint32_t> kSizes[] = {{kWidth, kHeight}, {7, 5}};
/// Kinds of shape that the driver makes, so that a filter by kind has something to leave out.
constexpr ShapeType kShapeKinds[] = {ShapeType::Arrow, ShapeType::Line};
constexpr Tool kTools[] = {Tool::EFFECTS, Tool::CROP, Tool::ADJUST, Tool::BRUSH};

enum Kind : std::uint32_t
{
    kAddSettings,
    kReplaceCurrent,
    kAddMask,
    kAddMaskVideo,
    kResetMask,
    kUndo,
    kRedo,
    kReset,
    kAddShape,
    kAddShapes,
    kChangeShape,
    kRemoveShapes,
    kBegin,
    kCommit,
    kRollback,
    kSetSaved,
    kClearRedo,
    kReload,
    kCheckMemory,
    kSetTool,
    kRefused,
    kFailWrites,
    kKinds,
};

/// How often each kind is drawn, out of the sum.
constexpr std::uint32_t kWeights[kKinds] = {10, 4, 8, 3, 3, 11, 7, 4, 6, 3, 3, 3, 5, 3, 3, 3, 2, 2, 2, 1, 7, 2};

/// The model's own copy of the pixels that it handed over, so that a write by the history would show.
FramePtr Own(const FramePtr& frame)
{
    return frame ? frame->Copy(Proc::CopyMode::Deep) : nullptr;
}

/// How many pixels of the mask have the value, or with none, are selected.
std::uint64_t CountPixels(const Proc::ConstFramePtr& mask, std::optional<std::uint8_t> value)
{
    std::uint64_t count = 0;
    if (!mask)
        return 0;
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            count += value ? plane.Row(y)[x] == *value : plane.Row(y)[x] != 0;
    return count;
}

/// The value of the first selected pixel.
std::uint8_t FirstSelected(const Proc::ConstFramePtr& mask)
{
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            if (plane.Row(y)[x] != 0)
                return plane.Row(y)[x];
    return 0;
}

/// The bounds of the selected pixels.
CropInfo BoundsOf(const Proc::ConstFramePtr& mask)
{
    CropInfo bounds = CropInfo::Empty();
    if (!mask)
        return bounds;
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            if (plane.Row(y)[x] != 0)
                bounds = {std::min(bounds.Left, x), std::max(bounds.Right, x + 1), std::min(bounds.Top, y),
                          std::max(bounds.Bottom, y + 1)};
    return bounds;
}

bool SamePixels(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b)
{
    if (!a || !b)
        return !a && !b;
    return static_cast<bool>(SameFrame(a, b));
}

/// A copy of the mask, or of an empty one of this size, with the rectangle set to `value`.
FramePtr WithBlock(const FramePtr& mask, std::uint32_t width, std::uint32_t height, const CropInfo& rect,
                   std::uint8_t value)
{
    const FramePtr result = mask ? mask->Copy(Proc::CopyMode::Deep) : MakeMask(width, height);
    const Proc::Plane plane = result->GetWritablePlane();
    for (std::uint32_t y = rect.Top; y < rect.Bottom; ++y)
        for (std::uint32_t x = rect.Left; x < rect.Right; ++x)
            plane.Row(y)[x] = value;
    return result;
}

std::string Text(const CropInfo& rect)
{
    std::ostringstream out;
    out << "{" << rect.Left << ", " << rect.Right << ", " << rect.Top << ", " << rect.Bottom << "}";
    return out.str();
}

/// A mask's painter and blender in a few words, which tell apart those that the driver gives.
std::string MakerOf(const MaskInfo::MaskInfoEx& info)
{
    const int tool = info.Painter ? static_cast<int>(info.Painter->GetCurrentToolID()) : -1;
    return "tool " + std::to_string(tool) + ", opacity " + std::to_string(info.Blender.Opacity);
}

MaskInfo::MaskInfoEx Maker(std::uint32_t choice)
{
    if (choice % 3 == 0)
        return {};
    const Ptr<ISettingsPainter> painter = SettingsPainter::Create();
    painter->SetCurrentTool(choice % 3 == 1 ? Tool::BRUSH : Tool::CROP);
    Blender::IBlender::Initializer blender;
    blender.SetOpacity(static_cast<std::uint8_t>(60 + choice % 150));
    return {painter, blender};
}

std::string MakerCode(std::uint32_t choice)
{
    return "Maker(" + std::to_string(choice) + ")";
}

// The model. It keeps what the headers promise of every participant: the steps with their mask histories, and the
// shapes with their states, and the list of undo steps, each the moves that it made, in order.

struct MaskState
{
    FramePtr Mask; ///< Null when nothing is selected.
    std::optional<std::string> Maker;
};

struct Step
{
    std::uint64_t Id = 0;         ///< Names the step for the revision checks; a cut step's index is used again.
    std::optional<Tool> StepTool; ///< The tool of its settings, where the model set them.
    std::optional<bool> Blurred;  ///< Whether its settings have the driver's effect.
    FramePtr Picture;
    std::vector<MaskState> Masks{1}; ///< Its mask history.
    std::uint32_t MaskAt = 0;
    std::uint64_t PictureStamp = 0, MaskStamp = 0; ///< Change whenever the picture, or the mask, may have.

    const MaskState& Mask() const { return Masks[MaskAt]; }
};

struct ShapeState
{
    bool Visible = false;
    double X = 0;
    FramePtr Pixels;
    std::uint64_t Stamp = 0; ///< Changes with the state.
};

struct Shape
{
    ShapeType Kind = ShapeType::Arrow;
    std::vector<ShapeState> States; ///< State 0 is the shape before it was made.
    std::uint32_t At = 1;
    /// Made within a transaction that was rolled back: it stays, hidden, and the model knows no more of it.
    bool Phantom = false;

    bool Visible() const { return !Phantom && States[At].Visible; }
    /// Whether the driver may give it a state: it has been made and not rolled back.
    bool Usable() const { return !Phantom && At > 0; }
};

enum class Part
{
    Step,
    Mask,
    Shape
};

struct Move
{
    Part Of = Part::Step;
    std::uint32_t Shape = 0;
};

/// What a saved state is made of: the step's picture and the shapes that have been made, each in its state. The
/// selection is not part of it.
using DocumentKey = std::vector<std::uint64_t>;

struct Model
{
    std::vector<Step> Steps;
    std::uint32_t At = 0;
    std::vector<Shape> Shapes;
    /// The undo steps; the first is the opened image, which is never undone.
    std::vector<std::vector<Move>> UndoSteps;
    std::size_t Done = 0;
    /// The last done undo step is the open transaction's, which the next change joins.
    bool Open = false;
    /// The document that was saved last, if any; positions that show it are saved.
    std::optional<DocumentKey> SavedKey;
    /// Documents of which the headers do not say whether they count as saved.
    std::set<DocumentKey> UnknownKeys;
    Tool ManagerTool = Tool::NONE;
    /// The opened image's picture was replaced, which leaves what counts as modified open.
    bool OpenedReplaced = false;

    Step& Current() { return Steps[At]; }
    const Step& Current() const { return Steps[At]; }
    bool CanUndo() const { return Done > 1; }
    bool CanRedo() const { return Done < UndoSteps.size(); }

    /// Before a change: drops what could be redone, unless the open transaction did already.
    void PrepareChange()
    {
        if (Open)
            return;
        UndoSteps.resize(Done);
        Steps.resize(At + 1);
        for (Step& step : Steps)
            step.Masks.resize(step.MaskAt + 1);
        for (Shape& shape : Shapes)
            if (!shape.Phantom)
                shape.States.resize(shape.At + 1);
    }

    /// After a change: its moves make an undo step of their own, or join the open transaction's.
    void Record(const std::vector<Move>& moves, bool inTransaction)
    {
        if (!Open) {
            UndoSteps.emplace_back();
            ++Done;
            Open = inTransaction;
        }
        UndoSteps.back().insert(UndoSteps.back().end(), moves.begin(), moves.end());
    }

    /// At the ends of the history nothing happens; elsewhere the open transaction's changes first make a step.
    void Undo()
    {
        if (!CanUndo())
            return;
        Open = false;
        const std::vector<Move>& moves = UndoSteps[--Done];
        for (auto move = moves.rbegin(); move != moves.rend(); ++move)
            Apply(*move, -1);
    }

    void Redo()
    {
        if (!CanRedo())
            return;
        Open = false;
        for (const Move& move : UndoSteps[Done++])
            Apply(move, +1);
    }

    void Apply(const Move& move, int by)
    {
        switch (move.Of) {
        case Part::Step:
            At += by;
            break;
        case Part::Mask:
            Current().MaskAt += by;
            Current().MaskStamp = NextStamp();
            break;
        case Part::Shape:
            Shapes[move.Shape].At += by;
            break;
        }
    }

    std::vector<std::uint32_t> VisibleShapes(ShapeType kinds) const
    {
        std::vector<std::uint32_t> visible;
        for (std::uint32_t index = 0; index < Shapes.size(); ++index)
            if (Shapes[index].Visible() && (Shapes[index].Kind & kinds) != ShapeType{})
                visible.push_back(index);
        return visible;
    }

    DocumentKey Key() const
    {
        DocumentKey key{Current().Id, Current().PictureStamp};
        for (std::uint32_t shape = 0; shape < Shapes.size(); ++shape)
            if (Shapes[shape].Usable())
                key.insert(key.end(), {shape, Shapes[shape].States[Shapes[shape].At].Stamp});
        return key;
    }

    std::uint64_t ShapeCount(ShapeType kinds) const
    {
        return static_cast<std::uint64_t>(
            std::ranges::count_if(Shapes, [&](const Shape& shape) { return (shape.Kind & kinds) != ShapeType{}; }));
    }

    static std::uint64_t NextStamp()
    {
        static std::uint64_t stamp = 0;
        return ++stamp;
    }
};

/// The storage folder as the history's frames see it, which the driver can make fail for a stretch of calls: each
/// record then takes half of its write and fails as it closes, as on a disk that fails. It notes what the history
/// owes its failure handler, which the header promises: one tell as writes start to fail in the background, until a
/// write succeeds again. A save that fails throws instead.
struct WriteFaults
{
    std::mutex Mutex; ///< The swap thread writes and tells too.
    bool Failing = false;
    /// The driver's own thread is saving, so that its failing writes are the save's.
    bool Saving = false;
    std::thread::id Driver = std::this_thread::get_id();
    /// A background write failed and none has succeeded since.
    bool Unhealthy = false;
    std::size_t Owed = 0, Told = 0;
    std::string WrongTell; ///< What the first tell that was not a storage failure naming the folder said.
    std::string LastTell;  ///< What the history told last, for the report of a broken check.

    bool IsFailing()
    {
        const std::scoped_lock lock(Mutex);
        return Failing;
    }

    /// After a record was written, or failed to be.
    void Note(bool written)
    {
        const std::scoped_lock lock(Mutex);
        if (written)
            Unhealthy = false;
        else if (!(Saving && std::this_thread::get_id() == Driver) && !std::exchange(Unhealthy, true))
            ++Owed;
    }
};

/// A record file of the folder, which fails while the faults say so. A write that comes up short may end the record
/// before it is closed, so it notes its outcome as it goes.
class FaultyRecord final : public Core::IDataOutput, public RefCountImpl
{
public:
    FaultyRecord(const ioPath& path, WriteFaults& faults)
        : m_file(Core::DataOutputFile::Create(path)), m_faults(faults), m_failing(faults.IsFailing())
    {}

    ~FaultyRecord() override { m_faults.Note(m_closed); }

    FaultyRecord(const FaultyRecord&) = delete;
    FaultyRecord& operator=(const FaultyRecord&) = delete;

    std::size_t Write(const void* data, std::size_t size) override
    {
        return m_file->Write(data, m_failing ? size / 2 : size);
    }

    void Close() override
    {
        m_file->Close();
        if (m_failing)
            throw Core::IOException();
        m_closed = true;
    }

private:
    Ptr<Core::IDataOutput> m_file;
    WriteFaults& m_faults;
    const bool m_failing;
    bool m_closed = false;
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

void Expect(bool holds, const std::string& check, const std::string& details = {})
{
    if (!holds)
        throw Broken{check, details};
}

class Driver
{
public:
    explicit Driver(const HistoryOptions& options) : m_options(options)
    {
        m_history = MakeHistory();
        Say("history->AddSettings(ResetStep(), Picture(0), nullptr, {}); history->SetSaved(true);");
        const FramePtr opened = NoiseFrame(PixFmt::Bgra, kWidth, kHeight, NextSeed());
        m_history->AddSettings(ResetStep(), opened, nullptr, {});
        m_history->SetSaved(true);
        m_model.Steps.push_back(Step{.Id = ++m_stepIds, .Blurred = false, .Picture = Own(opened)});
        m_model.UndoSteps.push_back({{Part::Step}});
        m_model.Done = 1;
        m_model.SavedKey = m_model.Key();
    }

    ~Driver()
    {
        if (m_history)
            m_history->UnregisterEventHandler(&m_events);
    }

    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    std::optional<HistoryFailure> Run(const std::vector<HistoryCall>& calls)
    {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (auto failure = Attempt(i, [&] { Make(calls[i]); }))
                return failure;
        return Attempt(calls.size(), [&] { Finish(calls.size()); });
    }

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

    Ptr<ILumetraUndo> MakeHistory()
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
        const std::scoped_lock lock(m_faults.Mutex);
        m_faults.Unhealthy = false;
        return history;
    }

    /// On the thread that swaps frames out, with the history's lock held.
    void Hear(const std::exception_ptr& error)
    {
        const std::optional<std::string> told = StorageErrorOf([&] { std::rethrow_exception(error); });
        const std::scoped_lock lock(m_faults.Mutex);
        ++m_faults.Told;
        m_faults.LastTell = told.value_or("not a storage failure");
        if (m_faults.WrongTell.empty() && (!told || told->find(m_folder.Path().utf8string()) == std::string::npos))
            m_faults.WrongTell = told.value_or("not a storage failure");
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
    /// Transactions are asked of the history or of its manager, which hand out the same.
    IUndoTransactionManager& Transactions(std::uint32_t choice)
    {
        return choice % 2 ? m_history->GetUndoManager()->GetUndoTransactionManager()
                          : m_history->GetUndoTransactionManager();
    }

    static std::string TransactionsCode(std::uint32_t choice)
    {
        return choice % 2 ? "history->GetUndoManager()->GetUndoTransactionManager()."
                          : "history->GetUndoTransactionManager().";
    }

    /// Undo and redo are asked of the history or of its manager, which promise the same.
    ILumetraUndoBase& Mover(std::uint32_t choice) const
    {
        return choice % 3 == 0 ? static_cast<ILumetraUndoBase&>(*m_history->GetUndoManager()) : *m_history;
    }

    void Make(const HistoryCall& call)
    {
        m_events.Take();
        switch (call.Kind) {
        case kAddSettings:
            return AddStep(call, false);
        case kReplaceCurrent:
            return AddStep(call, true);
        case kAddMask:
            return AddMask(call);
        case kAddMaskVideo:
            return AddMaskVideo(call);
        case kResetMask:
            return ResetMask(call);
        case kUndo:
            return Move(call, true);
        case kRedo:
            return Move(call, false);
        case kReset:
            return Reset(call);
        case kAddShape:
            return AddShape(call);
        case kAddShapes:
            return AddShapes(call);
        case kChangeShape:
            return ChangeShape(call);
        case kRemoveShapes:
            return RemoveShapes(call);
        case kBegin:
            return Begin(call.A);
        case kCommit:
            return InTransaction() ? End(true, call.A) : void();
        case kRollback:
            return InTransaction() ? End(false, call.A) : void();
        case kSetSaved:
            return SetSaved(call.A % 3 != 0);
        case kClearRedo:
            return ClearRedo();
        case kReload:
            return InTransaction() ? void() : Reload();
        case kCheckMemory:
            return CheckMemory();
        case kSetTool:
            return SetTool(call);
        case kRefused:
            return Refused(call);
        case kFailWrites:
            return FailWrites();
        default:
            break;
        }
    }

    // Calls that change the history. Each computes what the model expects before it makes the call, makes it, then
    // brings the model along and compares.

    /// A picture of one of the two sizes, and a mask for it, of another size or of another format now and then.
    struct NewStep
    {
        FramePtr Picture, Mask;
        MaskInfo Info;
        std::string Code;
        std::optional<LumetraError> Refusal;
    };

    NewStep MakeStep(const HistoryCall& call)
    {
        const auto [width, height] = kSizes[call.A % 2];
        NewStep step;
        const unsigned seed = NextSeed();
        step.Picture = NoiseFrame(call.A % 4 == 1 ? PixFmt::Rgb : PixFmt::Bgra, width, height, seed);
        std::ostringstream code;
        code << "NoiseFrame(PixFmt::" << (call.A % 4 == 1 ? "Rgb" : "Bgra") << ", " << width << ", " << height << ", "
             << seed << "), ";
        const CropInfo rect{call.B % width, call.B % width + 1 + call.C % 3, call.C % height,
                            call.C % height + 1 + call.B % 2};
        const CropInfo inside = rect.Intersected({0, width, 0, height});
        switch (call.D % 6) {
        case 0:
        case 1:
            code << "nullptr";
            break;
        case 2:
        case 3:
            step.Mask = MakeMask(width, height, inside, static_cast<std::uint8_t>(1 + call.D % 255));
            code << "MakeMask(" << width << ", " << height << ", " << Text(inside) << ", " << 1 + call.D % 255 << ")";
            break;
        case 4: {
            const auto [otherWidth, otherHeight] = kSizes[(call.A + 1) % 2];
            step.Mask = MakeMask(otherWidth, otherHeight, {0, 2, 0, 2});
            step.Refusal = LumetraError::MaskSizeMismatch;
            code << "MakeMask(" << otherWidth << ", " << otherHeight << ", {0, 2, 0, 2})";
            break;
        }
        default:
            step.Mask = NoiseFrame(PixFmt::Bgra, width, height, seed);
            step.Refusal = LumetraError::InvalidInput;
            code << "NoiseFrame(PixFmt::Bgra, " << width << ", " << height << ", " << seed << ")";
            break;
        }
        if (call.B % 11 == 0) {
            step.Picture = nullptr;
            step.Refusal = LumetraError::InvalidInput;
            code.str("nullptr, nullptr");
            step.Mask = nullptr;
        }
        step.Info = {inside, Maker(call.C)};
        step.Code = code.str() + ", {" + Text(inside) + ", " + MakerCode(call.C) + "}";
        return step;
    }

    Step StepOf(const NewStep& made, Tool tool)
    {
        // Settings under another tool may or may not count as the same effects.
        Step step{.Id = ++m_stepIds,
                  .StepTool = tool,
                  .Blurred = tool == Tool::EFFECTS ? std::optional(true) : std::nullopt,
                  .Picture = Own(made.Picture)};
        // Who made a mask that selects nothing, the header leaves open.
        if (SelectsAny(made.Mask))
            step.Masks[0] = {Own(made.Mask), MakerOf(made.Info.InfoEx)};
        step.PictureStamp = step.MaskStamp = Model::NextStamp();
        return step;
    }

    void AddStep(const HistoryCall& call, bool replace)
    {
        // A step whose mask steps a replacement would drop or make again on the new mask: the header leaves open
        // what becomes of them.
        if (replace && m_model.Current().Masks.size() > 1)
            return;
        const NewStep made = MakeStep(call);
        const Tool tool = call.D % 2 ? Tool::EFFECTS : kTools[call.D / 2 % std::size(kTools)];
        const std::string name = replace ? "ReplaceCurrent" : "AddSettings";
        const auto add = [&] {
            if (replace)
                m_history->ReplaceCurrent(Edit(tool), made.Picture, made.Mask, made.Info);
            else
                m_history->AddSettings(Edit(tool), made.Picture, made.Mask, made.Info);
        };
        Say("history->" + name + "(Edit(Tool::" + IToolsId::GetToolName(tool) + "), " + made.Code + ");");
        if (made.Refusal)
            return ExpectRefusal(*made.Refusal, {}, add,
                                 name + " with a null picture, a mask of another size or format");
        add();
        if (replace) {
            Step& current = m_model.Current();
            Step replaced = StepOf(made, tool);
            replaced.Id = current.Id;
            current = std::move(replaced);
            m_model.OpenedReplaced |= m_model.At == 0;
        } else {
            m_model.PrepareChange();
            m_model.Steps.push_back(StepOf(made, tool));
            ++m_model.At;
            m_model.Record({{Part::Step}}, Joins());
        }
        m_drawable = {made.Picture->GetWidth(), made.Picture->GetHeight()};
        CheckAll(name);
    }

    /// A mask step: a block set on the present mask, a whole new mask, or a clear, each with a rectangle that covers
    /// what it changes; an empty rectangle, which records nothing; or a mask that the history refuses.
    void AddMask(const HistoryCall& call)
    {
        const Step& current = m_model.Current();
        const std::uint32_t width = current.Picture->GetWidth(), height = current.Picture->GetHeight();
        const CropInfo block{call.B % width, std::min(width, call.B % width + 1 + call.C % 4), call.C % height,
                             std::min(height, call.C % height + 1 + call.D % 3)};
        const auto value = static_cast<std::uint8_t>(call.D % 7 == 0 ? 0 : 1 + call.D % 255);
        const CropInfo whole{0, width, 0, height};
        FramePtr mask;
        CropInfo rect = whole;
        std::string code;
        std::optional<LumetraError> refusal;
        switch (call.A % 7) {
        case 0:
        case 1:
            mask = WithBlock(current.Mask().Mask, width, height, block, value);
            rect = call.A % 2 ? block : whole;
            code = "WithBlock(history->GetMaskVideo(kNoIndex), " + std::to_string(width) + ", " +
                   std::to_string(height) + ", " + Text(block) + ", " + std::to_string(value) + ")";
            break;
        case 2:
            mask = MakeMask(width, height, block, value);
            code = "MakeMask(" + std::to_string(width) + ", " + std::to_string(height) + ", " + Text(block) + ", " +
                   std::to_string(value) + ")";
            break;
        case 3:
            // Clearing where nothing is selected: the header does not say whether that records a step.
            if (!current.Mask().Mask)
                return;
            code = "nullptr";
            rect = call.B % 2 ? whole : BoundsOf(current.Mask().Mask);
            break;
        case 4:
            mask = WithBlock(current.Mask().Mask, width, height, block, value);
            rect = {0, 0, 0, 0};
            code = "WithBlock(history->GetMaskVideo(kNoIndex), " + std::to_string(width) + ", " +
                   std::to_string(height) + ", " + Text(block) + ", " + std::to_string(value) + ")";
            break;
        case 5:
            mask = MakeMask(width + 1, height, block);
            refusal = LumetraError::MaskSizeMismatch;
            code = "MakeMask(" + std::to_string(width + 1) + ", " + std::to_string(height) + ", " + Text(block) + ")";
            break;
        default:
            mask = NoiseFrame(PixFmt::Rgb, width, height, NextSeed());
            refusal = LumetraError::InvalidInput;
            code = "NoiseFrame(PixFmt::Rgb, " + std::to_string(width) + ", " + std::to_string(height) + ")";
            break;
        }
        const MaskInfo info{rect, Maker(call.C)};
        Say("history->AddMask(" + code + ", {" + Text(rect) + ", " + MakerCode(call.C) + "});");
        const auto add = [&] { m_history->AddMask(mask, info); };
        if (refusal)
            return ExpectRefusal(*refusal, {}, add, "AddMask with a mask of another size or format");
        add();
        if (!rect.IsEmpty())
            RecordMask({SelectsAny(mask) ? Own(mask) : nullptr, MakerOf(info.InfoEx)});
        CheckAll("AddMask");
    }

    void RecordMask(const MaskState& state)
    {
        m_model.PrepareChange();
        Step& current = m_model.Current();
        current.Masks.push_back(state);
        ++current.MaskAt;
        current.MaskStamp = Model::NextStamp();
        m_model.Record({{Part::Mask}}, Joins());
    }

    /// A whole new mask that differs from the present one and selects something, which leaves no doubt about the
    /// rectangle worked out from it.
    void AddMaskVideo(const HistoryCall& call)
    {
        const Step& current = m_model.Current();
        const std::uint32_t width = current.Picture->GetWidth(), height = current.Picture->GetHeight();
        const CropInfo block{call.B % width, std::min(width, call.B % width + 1 + call.C % 4), call.C % height,
                             std::min(height, call.C % height + 1)};
        const FramePtr mask = MakeMask(width, height, block, static_cast<std::uint8_t>(1 + call.D % 255));
        if (SamePixels(mask, current.Mask().Mask))
            return;
        Say("history->AddMaskVideo(MakeMask(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
            Text(block) + ", " + std::to_string(1 + call.D % 255) + "));");
        m_history->AddMaskVideo(mask);
        RecordMask({Own(mask), current.Mask().Maker});
        CheckAll("AddMaskVideo");
    }

    /// Brings back a state up to the current one, or 0 for none, where that changes the mask; a state that does not
    /// exist is refused.
    void ResetMask(const HistoryCall& call)
    {
        const Step& current = m_model.Current();
        const auto states = static_cast<std::uint32_t>(current.Masks.size());
        if (call.A % 5 == 0) {
            const std::uint32_t missing = states + call.B % 3;
            Say("history->ResetMask(" + std::to_string(missing) + ");");
            return ExpectRefusal(
                LumetraError::InvalidInput, std::to_string(missing), [&] { m_history->ResetMask(missing); },
                "ResetMask to a state that does not exist");
        }
        const std::uint32_t state = call.B % (current.MaskAt + 1);
        const FramePtr target = state == 0 ? nullptr : current.Masks[state].Mask;
        if (SamePixels(target, current.Mask().Mask))
            return;
        Say("history->ResetMask(" + std::to_string(state) + ");");
        m_history->ResetMask(state);
        // Which painter a reset names, the header does not say.
        RecordMask({target, std::nullopt});
        CheckAll("ResetMask");
    }

    void Move(const HistoryCall& call, bool back)
    {
        const bool atEnd = back ? !m_model.CanUndo() : !m_model.CanRedo();
        const bool manager = call.A % 3 == 0;
        Say(std::string(manager ? "history->GetUndoManager()->" : "history->") + (back ? "Undo();" : "Redo();"));
        back ? Mover(call.A).Undo() : Mover(call.A).Redo();
        back ? m_model.Undo() : m_model.Redo();
        if (atEnd && !InTransaction())
            Expect(m_events.Take() == 0, "at the ends of the history Undo and Redo raise no event");
        m_drawable.reset();
        CheckAll(back ? "Undo" : "Redo");
    }

    /// A reset to a step other than the current one, or to the opened image, or to a step that does not exist. The
    /// model does not say how many undo steps the shapes that a reset of everything hides make, so such a reset runs
    /// in a transaction of the driver's.
    void Reset(const HistoryCall& call)
    {
        const auto count = static_cast<std::uint32_t>(m_model.Steps.size());
        const bool all = call.A % 4 == 0;
        const std::uint32_t index = all ? kNoIndex : call.B % (count + 1);
        const std::uint32_t source = all ? 0 : index;
        ResetSettings settings(index);
        const bool keepSource = call.C % 3 == 1, keepCurrent = call.C % 3 == 2;
        settings.SetKeepSrcMask(keepSource);
        settings.SetKeepCurrentMask(keepCurrent);
        const std::string code = "{ ResetSettings reset(" + (all ? std::string("kNoIndex") : std::to_string(index)) +
                                 "); reset.SetKeepSrcMask(" + std::to_string(keepSource) +
                                 "); reset.SetKeepCurrentMask(" + std::to_string(keepCurrent) +
                                 "); history->Reset(reset); }";
        if (index != kNoIndex && index >= count) {
            Say(code);
            return ExpectRefusal(
                LumetraError::InvalidInput, std::to_string(index), [&] { m_history->Reset(settings); },
                "Reset to a step that does not exist");
        }
        // A reset to the step that is shown adds no step that shows it: the header leaves that case open.
        if (source == m_model.At)
            return;
        const bool wrap = all && !InTransaction() && !m_model.VisibleShapes(ShapeType::All).empty();
        if (wrap)
            Begin(call.D);
        Say(code);

        const Step& from = m_model.Steps[source];
        m_drawable = {from.Picture->GetWidth(), from.Picture->GetHeight()};
        Step step{.Id = ++m_stepIds, .Picture = from.Picture};
        step.PictureStamp = step.MaskStamp = Model::NextStamp();
        const FramePtr present = m_model.Current().Mask().Mask;
        if (keepSource) {
            step.Masks.assign(from.Masks.begin(), from.Masks.begin() + from.MaskAt + 1);
            step.MaskAt = from.MaskAt;
        } else if (keepCurrent && present && present->GetWidth() == from.Picture->GetWidth() &&
                   present->GetHeight() == from.Picture->GetHeight()) {
            step.Masks[0] = {present, std::nullopt};
        }
        m_history->Reset(settings);

        m_model.PrepareChange();
        m_model.Steps.push_back(step);
        ++m_model.At;
        m_model.Record({{Part::Step}}, Joins());
        // The mask history taken over can be undone step by step, before the reset itself.
        for (std::uint32_t state = 1; state <= step.MaskAt; ++state)
            m_model.Record({{Part::Mask}}, Joins());
        if (all)
            for (const std::uint32_t shape : m_model.VisibleShapes(ShapeType::All))
                AddShapeState(shape, false, m_model.Shapes[shape].States[m_model.Shapes[shape].At].X, nullptr);
        // Whether the state reached is as saved as the one gone back to, the header does not say.
        m_model.UnknownKeys.insert(m_model.Key());
        CheckAll("Reset");
        if (wrap)
            End(true, call.D);
    }

    // Shapes.

    double NextX() { return 0.01 * static_cast<double>(++m_places); }

    /// Gives the shape a new state and records it; pixels null keep those of the state before.
    void AddShapeState(std::uint32_t index, bool visible, double x, const FramePtr& pixels)
    {
        m_model.PrepareChange();
        Shape& shape = m_model.Shapes[index];
        const FramePtr kept = pixels ? Own(pixels) : shape.States[shape.At].Pixels;
        shape.States.push_back({visible, x, kept, Model::NextStamp()});
        ++shape.At;
        m_model.Record({{Part::Shape, index}}, Joins());
        // A shape that came and went may leave the picture as it was saved: the header does not say.
        if (!visible)
            m_model.UnknownKeys.insert(m_model.Key());
    }

    void AddNewShape(ShapeType kind, double x, const FramePtr& pixels)
    {
        m_model.PrepareChange();
        m_model.Shapes.push_back(
            {kind, {{false, x, nullptr, Model::NextStamp()}, {true, x, Own(pixels), Model::NextStamp()}}});
        m_model.Record({{Part::Shape, static_cast<std::uint32_t>(m_model.Shapes.size() - 1)}}, Joins());
    }

    static ShapeInfo ShapeOfKind(ShapeType kind, double x)
    {
        ShapeInfo shape = kind == ShapeType::Line ? NewShape<LineInfo>(Tool::SHAPE_LINE) : NewShape();
        shape->Position.PositionX = x;
        return shape;
    }

    std::string ShapeCode(ShapeType kind, double x) const
    {
        return std::string(kind == ShapeType::Line ? "NewShape<LineInfo>(Tool::SHAPE_LINE)" : "NewShape()") + " at " +
               std::to_string(x);
    }

    /// The highest place in the stack of the visible shapes, or below the lowest of the range.
    double TopOfStack() const
    {
        double top = InfoTypeBase::ZValueMin - 1;
        for (const ShapeInfo& shape : m_history->GetVisibleShapes(ShapeType::All))
            top = std::max(top, shape->ZValue);
        return top;
    }

    /// A new shape whose place in the stack was left 0 lies on top of those that were visible before.
    void ExpectOnTop(std::uint32_t shape, double top) const
    {
        const double z = m_history->GetShapeInfo(shape, kNoIndex)->ZValue;
        Expect(z > top, "a new shape is stacked on top",
               "shape " + std::to_string(shape) + " at " + std::to_string(z) + ", the top " + std::to_string(top));
    }

    /// A shape that the driver may give a state, or none.
    std::optional<std::uint32_t> UsableShape(std::uint32_t choice) const
    {
        std::vector<std::uint32_t> usable;
        for (std::uint32_t index = 0; index < m_model.Shapes.size(); ++index)
            if (m_model.Shapes[index].Usable())
                usable.push_back(index);
        if (usable.empty())
            return std::nullopt;
        return usable[choice % usable.size()];
    }

    /// The shape's present state from the history, with the model's place and visibility.
    ShapeInfo StateOf(std::uint32_t index, bool visible, double x) const
    {
        ShapeInfo shape(m_history->GetShapeInfo(index, kNoIndex).GetImpl());
        shape->Position.PositionX = x;
        shape->Visible = visible;
        return shape;
    }

    void AddShape(const HistoryCall& call)
    {
        const FramePtr pixels = call.C % 2 ? NoiseFrame(PixFmt::Bgra, 3, 2, NextSeed()) : nullptr;
        const std::string pixelsCode = pixels ? "NoiseFrame(PixFmt::Bgra, 3, 2)" : "nullptr";
        const std::optional<std::uint32_t> existing = UsableShape(call.B);
        if (call.A % 3 == 0 || !existing) {
            const ShapeType kind = kShapeKinds[call.D % 2];
            const double x = NextX();
            Say("history->AddShape(" + ShapeCode(kind, x) + ", " + pixelsCode + ");");
            const double top = TopOfStack();
            m_history->AddShape(ShapeOfKind(kind, x), pixels);
            AddNewShape(kind, x, pixels);
            ExpectOnTop(static_cast<std::uint32_t>(m_model.Shapes.size() - 1), top);
        } else {
            const Shape& shape = m_model.Shapes[*existing];
            const bool visible = call.D % 5 == 0 ? !shape.States[shape.At].Visible : shape.States[shape.At].Visible;
            const double x = NextX();
            Say("history->AddShape(Moved(*history, " + std::to_string(*existing) + ", " + std::to_string(x) +
                ") visible " + std::to_string(visible) + ", " + pixelsCode + ");");
            m_history->AddShape(StateOf(*existing, visible, x), pixels);
            AddShapeState(*existing, visible, x, pixels);
        }
        CheckAll("AddShape");
    }

    /// New shapes and new states of distinct shapes, as one undo step.
    void AddShapes(const HistoryCall& call)
    {
        std::vector<ShapeInfo> shapes;
        std::vector<std::pair<std::optional<std::uint32_t>, double>> planned;
        std::vector<std::uint32_t> moved;
        std::ostringstream code;
        code << "history->AddShapes({";
        for (std::uint32_t i = 0; i < 1 + call.A % 3; ++i) {
            const std::optional<std::uint32_t> existing = UsableShape(call.B + i);
            const double x = NextX();
            if ((call.C >> i) % 2 == 0 || !existing || std::ranges::count(moved, *existing)) {
                shapes.push_back(ShapeOfKind(kShapeKinds[(call.D + i) % 2], x));
                planned.emplace_back(std::nullopt, x);
                code << ShapeCode(kShapeKinds[(call.D + i) % 2], x) << ", ";
            } else {
                const Shape& shape = m_model.Shapes[*existing];
                shapes.push_back(StateOf(*existing, shape.States[shape.At].Visible, x));
                planned.emplace_back(*existing, x);
                moved.push_back(*existing);
                code << "Moved(*history, " << *existing << ", " << x << "), ";
            }
        }
        code << "});";
        Say(code.str());
        const double top = TopOfStack();
        const auto first = static_cast<std::uint32_t>(m_model.Shapes.size());
        m_history->AddShapes(shapes);

        AsOneStep([&] {
            for (std::size_t i = 0; i < planned.size(); ++i) {
                const auto [existing, x] = planned[i];
                if (existing)
                    AddShapeState(*existing, m_model.Shapes[*existing].States[m_model.Shapes[*existing].At].Visible, x,
                                  nullptr);
                else
                    AddNewShape(kShapeKinds[(call.D + i) % 2], x, nullptr);
            }
        });
        for (std::uint32_t shape = first; shape < m_model.Shapes.size(); ++shape)
            ExpectOnTop(shape, top);
        CheckAll("AddShapes");
    }

    void ChangeShape(const HistoryCall& call)
    {
        const std::optional<std::uint32_t> existing = UsableShape(call.B);
        if (call.A % 4 == 0 || !existing) {
            const std::int32_t missing =
                call.A % 8 == 0 ? -1 : static_cast<std::int32_t>(m_model.Shapes.size() + call.C % 2);
            ShapeInfo stranger = NewShape();
            stranger->Index = missing;
            Say("{ ShapeInfo stranger = NewShape(); stranger->Index = " + std::to_string(missing) +
                "; history->ChangeShape(stranger); }");
            return ExpectRefusal(
                LumetraError::InvalidInput, std::to_string(missing), [&] { m_history->ChangeShape(stranger); },
                "ChangeShape of a shape that does not exist");
        }
        const double x = NextX();
        Say("history->ChangeShape(Moved(*history, " + std::to_string(*existing) + ", " + std::to_string(x) + "));");
        Shape& shape = m_model.Shapes[*existing];
        m_history->ChangeShape(StateOf(*existing, shape.States[shape.At].Visible, x));
        shape.States[shape.At].X = x;
        // The state shown has changed in place, so it is no longer the state that was saved.
        shape.States[shape.At].Stamp = Model::NextStamp();
        CheckAll("ChangeShape");
    }

    void RemoveShapes(const HistoryCall& call)
    {
        const ShapeType kinds = call.A % 3 == 0 ? ShapeType::All : kShapeKinds[call.A % 2];
        const std::vector<std::uint32_t> hidden = m_model.VisibleShapes(kinds);
        Say("history->RemoveShapes(ShapeType(" + std::to_string(static_cast<std::uint32_t>(kinds)) + "));");
        const bool any = m_history->RemoveShapes(kinds);
        Expect(any == !hidden.empty(), "RemoveShapes tells whether it hid a shape",
               std::to_string(hidden.size()) + " visible shapes of the kinds");
        AsOneStep([&] {
            for (const std::uint32_t shape : hidden)
                AddShapeState(shape, false, m_model.Shapes[shape].States[m_model.Shapes[shape].At].X, nullptr);
        });
        CheckAll("RemoveShapes");
    }

    // Transactions and the rest.

    void Begin(std::uint32_t choice)
    {
        Say(TransactionsCode(choice) + "BeginTransaction();");
        Transactions(choice).BeginTransaction();
        m_marks.push_back(m_model);
        CheckAll("BeginTransaction");
    }

    /// The outermost rollback gives back the whole history as it was at the begin, what could be redone included,
    /// which a walk both ways checks.
    void End(bool commit, std::uint32_t choice)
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

    void SetSaved(bool saved)
    {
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

    void ClearRedo()
    {
        Say("history->GetUndoManager()->ClearRedo();");
        m_history->GetUndoManager()->ClearRedo();
        m_model.PrepareChange();
        CheckAll("ClearRedo");
    }

    void SetTool(const HistoryCall& call)
    {
        const Tool tool = kTools[call.A % std::size(kTools)];
        Say("history->GetUndoManager()->SetCurrentTool(Tool::" + IToolsId::GetToolName(tool) + ");");
        {
            const std::scoped_lock lock(m_history->GetMutex());
            m_history->GetUndoManager()->SetCurrentTool(tool);
        }
        m_model.ManagerTool = tool;
        CheckAll("SetCurrentTool");
    }

    /// Saves the history, lets it go, and loads a new one on the same folder from what was saved.
    void Reload()
    {
        if (m_faults.IsFailing())
            return RefusedSave();
        Say("history = Reopen(Save(*history));");
        const Core::Property tree = SaveHistory();
        m_history->UnregisterEventHandler(&m_events);
        m_history = nullptr;
        m_history = MakeHistory();
        Load(tree, *m_history);
        m_revisions.clear();
        m_drawable.reset();
        CheckAll("a reloaded history");
        if (m_options.SwapThreshold)
            m_saved = {tree, m_model};
    }

    Core::Property SaveHistory()
    {
        const auto saving = [&](bool on) {
            const std::scoped_lock lock(m_faults.Mutex);
            m_faults.Saving = on;
        };
        saving(true);
        try {
            Core::Property tree = Save(*m_history);
            saving(false);
            return tree;
        } catch (...) {
            saving(false);
            throw;
        }
    }

    /// Makes every write to the storage folder fail from here on, or heals the folder. A history writes through the
    /// driver's records from the first failure on, so that until then it writes as a host's does. Outside a
    /// transaction a stretch of failures starts from a saved session, if there is none yet, and ends with a save that
    /// fails and then, healed, with one that succeeds.
    void FailWrites()
    {
        if (!m_options.SwapThreshold)
            return;
        const bool failing = !m_faults.IsFailing();
        if (!InTransaction() && (failing ? !m_saved : true))
            Reload();
        if (failing && !std::exchange(m_faultsInstalled, true)) {
            Say("history->SetDataOutputFactory(FaultyRecords(faults));");
            m_history->SetDataOutputFactory([this](const ioPath& path, const ioPath& name) {
                return MakeRef<FaultyRecord>(path / name, m_faults);
            });
        }
        Say(failing ? "faults.Failing = true;" : "faults.Failing = false;");
        {
            const std::scoped_lock lock(m_faults.Mutex);
            m_faults.Failing = failing;
        }
        CheckAll(failing ? "writes start to fail" : "writes succeed again");
        if (!failing && !InTransaction())
            Reload();
    }

    /// While writes fail, a save throws StorageFailed and changes nothing, and what was saved last still loads whole.
    void RefusedSave()
    {
        Say("Save(*history); // Throws StorageFailed.");
        Expect(StorageErrorOf([&] { SaveHistory(); }).has_value(), "a save whose writes fail throws StorageFailed");
        CheckAll("a save that failed");
        if (!m_saved)
            return;
        Say("Reopen(the last save);");
        Ptr<ILumetraUndo> saved = ILumetraUndo::Create(m_folder.Path(), NumberedNames());
        Load(m_saved->Tree, *saved);
        Model model = m_saved->State;
        std::map<std::uint64_t, Seen> revisions;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> drawable;
        const auto exchange = [&] {
            std::swap(m_history, saved);
            std::swap(m_model, model);
            std::swap(m_revisions, revisions);
            std::swap(m_drawable, drawable);
        };
        exchange();
        try {
            CheckAll("the last save, loaded while writes fail");
        } catch (...) {
            exchange();
            throw;
        }
        exchange();
    }

    /// With frames swapped out on this thread, everything but the current picture has left memory once the
    /// threshold is reached.
    void CheckMemory()
    {
        Say("history->CheckMemory();");
        const std::uint64_t before = m_history->GetDataSize();
        // While writes fail, and until one succeeds again, frames stay in memory.
        const bool unsettled = [&] {
            const std::scoped_lock lock(m_faults.Mutex);
            return m_faults.Failing || m_faults.Unhealthy;
        }();
        m_history->CheckMemory();
        if (m_options.SwapThreshold && m_options.Synchronous && !unsettled) {
            Expect(before < m_options.SwapThreshold || !ListFolder(m_folder.Path()).empty(),
                   "frames that swap out go to the storage folder", std::to_string(before) + " bytes in memory");
            const std::uint64_t size = m_history->GetDataSize();
            const std::uint64_t picture = m_model.Current().Picture->GetDataSize();
            Expect(size < m_options.SwapThreshold || size == picture,
                   "from the threshold on, everything but the current picture swaps out",
                   std::to_string(size) + " bytes in memory, the current picture " + std::to_string(picture) +
                       ", the threshold " + std::to_string(m_options.SwapThreshold));
        }
        CheckAll("CheckMemory");
    }

    /// A getter or a call with an index that does not exist: each throws InvalidInput with the index in the
    /// description, and changes nothing.
    void Refused(const HistoryCall& call)
    {
        const auto steps = static_cast<std::uint32_t>(m_model.Steps.size());
        const auto shapes = static_cast<std::uint32_t>(m_model.Shapes.size());
        const std::uint32_t step = steps + call.B % 3;
        const std::uint32_t shape = shapes + call.B % 2;
        const std::string s = std::to_string(step), k = std::to_string(shape);
        const auto refuse = [&](const std::string& code, const std::string& index,
                                const std::function<void()>& action) {
            Say(code);
            ExpectRefusal(LumetraError::InvalidInput, index, action, code);
        };
        switch (call.A % 12) {
        case 0:
            return refuse("history->GetSettings(" + s + ");", s, [&] { m_history->GetSettings(step); });
        case 1:
            return refuse("history->GetVideo(" + s + ");", s, [&] { m_history->GetVideo(step); });
        case 2:
            return refuse("history->GetMaskVideo(" + s + ");", s, [&] { m_history->GetMaskVideo(step); });
        case 3:
            return refuse("history->GetMaskInfo(" + s + ");", s, [&] { m_history->GetMaskInfo(step); });
        case 4:
            return refuse("history->HasMask(" + s + ");", s, [&] { m_history->HasMask(step); });
        case 5:
            return refuse("history->GetVideoRevision(" + s + ");", s, [&] { m_history->GetVideoRevision(step); });
        case 6:
            return refuse("history->GetShapeInfo(" + k + ", kNoIndex);", k,
                          [&] { m_history->GetShapeInfo(shape, kNoIndex); });
        case 7:
            return refuse("history->GetShapeCurrentIndex(" + k + ");", k,
                          [&] { m_history->GetShapeCurrentIndex(shape); });
        case 8:
            return refuse("history->GetShapeVideo(" + k + ", kNoIndex);", k,
                          [&] { m_history->GetShapeVideo(shape, kNoIndex); });
        case 9: {
            ShapeInfo stranger = NewShape();
            stranger->Index = static_cast<std::int32_t>(shape);
            return refuse("{ ShapeInfo stranger = NewShape(); stranger->Index = " + k +
                              "; history->AddShape(stranger, nullptr); }",
                          k, [&] { m_history->AddShape(stranger, nullptr); });
        }
        case 10: {
            const std::optional<std::uint32_t> existing = UsableShape(call.C);
            if (!existing)
                return;
            const auto state = static_cast<std::uint32_t>(m_model.Shapes[*existing].States.size() + call.D % 2);
            return refuse("history->GetShapeInfo(" + std::to_string(*existing) + ", " + std::to_string(state) + ");",
                          std::to_string(state), [&] { m_history->GetShapeInfo(*existing, state); });
        }
        default:
            return refuse("history->GetMaskRevision(" + s + ");", s, [&] { m_history->GetMaskRevision(step); });
        }
    }

    void ExpectRefusal(LumetraError code, const std::string& index, const std::function<void()>& action,
                       const std::string& what)
    {
        std::optional<std::string> description;
        std::string thrown = "nothing";
        try {
            action();
        } catch (const LumetraException& error) {
            const LumetraError* found = boost::get_error_info<TagLumetraErrorCode>(error);
            if (found && *found == code)
                description = GetDescription(error);
            thrown = GetDescription(error);
        } catch (const std::exception& error) {
            thrown = error.what();
        }
        Expect(description.has_value(), "a refused call throws the error that the header names",
               what + ": threw " + thrown);
        Expect(index.empty() || description->find(index) != std::string::npos,
               "a refusal of an index that does not exist names it", *description);
        Expect(m_events.Take() == 0, "a refused call raises no event", what);
        CheckAll("a refused call");
    }

    // The comparison of every getter with the model.

    void CheckAll(const std::string& after)
    {
        const std::string where = " after " + after;
        if (InTransaction())
            Expect(m_events.Take() == 0, "a transaction holds its drawer events back until it ends", where);
        CheckPosition(where);
        for (std::uint32_t step = 0; step < m_model.Steps.size(); ++step)
            CheckStep(step, where);
        CheckMask(where);
        CheckShapes(where);
        CheckState(where);
        CheckTells(where);
    }

    /// Frames that cannot be swapped out stay in memory, which the pictures show; the failure handler hears of it.
    /// In the background it may hear of it later, or of two stretches of failures once.
    void CheckTells(const std::string& where)
    {
        if (!m_options.SwapThreshold)
            return;
        const std::scoped_lock lock(m_faults.Mutex);
        Expect(m_faults.WrongTell.empty(), "a storage failure is told as a StorageFailed that names the folder" + where,
               m_faults.WrongTell);
        const std::string counts = std::to_string(m_faults.Told) + " told, " + std::to_string(m_faults.Owed) +
                                   " owed; last told: " + m_faults.LastTell;
        if (m_options.Synchronous)
            Expect(m_faults.Told == m_faults.Owed,
                   "frames that cannot be swapped out are told once, until a write succeeds again" + where, counts);
        else
            Expect(m_faults.Told <= m_faults.Owed,
                   "frames that cannot be swapped out are told no more than once until a write succeeds" + where,
                   counts);
    }

    void CheckPosition(const std::string& where) const
    {
        const ILumetraUndo& h = *m_history;
        const IUndoManager& manager = *h.GetUndoManager();
        Expect(h.GetCount() == m_model.Steps.size(), "GetCount counts the steps" + where,
               std::to_string(h.GetCount()) + ", not " + std::to_string(m_model.Steps.size()));
        Expect(h.GetCurrentIndex() == m_model.At, "GetCurrentIndex is the model's step" + where,
               std::to_string(h.GetCurrentIndex()) + ", not " + std::to_string(m_model.At));
        Expect(h.GetCurrentMaskIndex() == m_model.Current().MaskAt, "GetCurrentMaskIndex is the model's" + where,
               std::to_string(h.GetCurrentMaskIndex()) + ", not " + std::to_string(m_model.Current().MaskAt));
        Expect(h.CanUndo() == m_model.CanUndo() && manager.CanUndo() == m_model.CanUndo(),
               "CanUndo tells whether an undo step is done" + where, std::to_string(m_model.CanUndo()));
        Expect(h.CanRedo() == m_model.CanRedo() && manager.CanRedo() == m_model.CanRedo(),
               "CanRedo tells whether an undo step is undone" + where, std::to_string(m_model.CanRedo()));
    }

    /// The revision of a step's picture or mask: never 0, the same while the model's stamp is, another when the pixels
    /// differ from those it was last seen with, and never given to other pixels. Pixels that come back, by a rollback,
    /// may bring their number along: as a key for caches it still names them alone.
    void CheckRevision(std::uint64_t revision, std::uint64_t key, std::uint64_t stamp,
                       const Proc::ConstFramePtr& pixels, const std::string& what)
    {
        Expect(revision != 0, "a revision is never 0", what);
        Seen& seen = m_revisions[key];
        if (seen.Revision != 0) {
            if (seen.Stamp == stamp)
                Expect(revision == seen.Revision, "a revision stays while its pixels do", what);
            else if (!SamePixels(seen.Pixels, pixels))
                Expect(revision != seen.Revision, "a revision changes with the pixels", what);
        }
        seen = {revision, stamp, pixels};
        const auto [given, isNew] = m_given.emplace(revision, pixels);
        Expect(isNew || SamePixels(given->second, pixels), "a revision is never given to other pixels", what);
    }

    void CheckStep(std::uint32_t index, const std::string& where)
    {
        const ILumetraUndo& h = *m_history;
        const Step& step = m_model.Steps[index];
        const std::string at = " at step " + std::to_string(index) + where;
        const FramePtr picture = h.GetVideo(index);
        Expect(SamePixels(picture, step.Picture), "GetVideo gives the step's picture" + at,
               picture ? std::string(SameFrame(picture, step.Picture).message()) : "null");
        const Conf::FrameInfo info = h.GetVideoInfo(index);
        Expect(info.Width == step.Picture->GetWidth() && info.Height == step.Picture->GetHeight(),
               "GetVideoInfo gives the size of the step's picture" + at);
        if (step.StepTool)
            Expect(h.GetSettings(index).SettingsEffects().PackageSettings().GetCurrentToolID() == *step.StepTool,
                   "GetSettings gives the settings of the step" + at);

        const MaskState& mask = step.Mask();
        const FramePtr shown = h.GetMaskVideo(index);
        Expect(SamePixels(shown, mask.Mask), "a step keeps the mask that it was left with" + at,
               shown && mask.Mask ? std::string(SameFrame(shown, mask.Mask).message())
                                  : std::string(shown ? "a mask" : "none") + " for " + (mask.Mask ? "a mask" : "none"));
        Expect(h.HasMask(index) == (mask.Mask != nullptr), "HasMask tells whether anything is selected" + at);
        const MaskInfo& maskInfo = h.GetMaskInfo(index);
        const CropInfo bounds = BoundsOf(mask.Mask);
        Expect(mask.Mask ? maskInfo.Rect == bounds : maskInfo.Rect.IsEmpty(),
               "GetMaskInfo gives the bounds of the selection" + at, Text(maskInfo.Rect) + ", not " + Text(bounds));
        if (mask.Maker)
            Expect(MakerOf(maskInfo.InfoEx) == *mask.Maker,
                   "GetMaskInfo gives the painter and blender that changed the mask last" + at,
                   MakerOf(maskInfo.InfoEx) + ", not " + *mask.Maker);
        CheckRevision(h.GetVideoRevision(index), step.Id * 2, step.PictureStamp, step.Picture, "picture" + at);
        CheckRevision(h.GetMaskRevision(index), step.Id * 2 + 1, step.MaskStamp, mask.Mask, "mask" + at);
    }

    void CheckMask(const std::string& where) const
    {
        const ILumetraUndo& h = *m_history;
        const Step& current = m_model.Current();
        Expect(SamePixels(h.GetVideo(kNoIndex), current.Picture), "GetVideo(kNoIndex) is the current picture" + where);
        Expect(SamePixels(h.GetVideoOriginal(), m_model.Steps[0].Picture),
               "GetVideoOriginal is the first step's picture" + where);
        Expect(SamePixels(h.GetMaskVideo(kNoIndex), current.Mask().Mask),
               "GetMaskVideo(kNoIndex) is the current mask" + where);
        const FramePtr& mask = current.Mask().Mask;
        Expect(h.GetMaskPixelCount({}) == CountPixels(mask, std::nullopt),
               "GetMaskPixelCount counts the selected pixels" + where,
               std::to_string(h.GetMaskPixelCount({})) + ", not " + std::to_string(CountPixels(mask, std::nullopt)));
        if (mask) {
            const std::uint8_t value = FirstSelected(mask);
            Expect(h.GetMaskPixelCount({value, 255}) ==
                       CountPixels(mask, value) + (value == 255 ? 0 : CountPixels(mask, 255)),
                   "GetMaskPixelCount counts the pixels of the values" + where,
                   std::to_string(h.GetMaskPixelCount({value, 255})) + " for " + std::to_string(value));
        }
    }

    void CheckShapes(const std::string& where) const
    {
        const ILumetraUndo& h = *m_history;
        for (const ShapeType kinds : {ShapeType::All, ShapeType::Arrow, ShapeType::Line}) {
            const std::string of = " of kinds " + std::to_string(static_cast<std::uint32_t>(kinds)) + where;
            Expect(h.GetShapeCount(kinds) == m_model.ShapeCount(kinds), "GetShapeCount counts every shape" + of,
                   std::to_string(h.GetShapeCount(kinds)) + ", not " + std::to_string(m_model.ShapeCount(kinds)));
            const std::vector<std::uint32_t> visible = m_model.VisibleShapes(kinds);
            Expect(h.GetVisibleShapeCount(kinds) == visible.size(), "GetVisibleShapeCount counts the visible" + of,
                   std::to_string(h.GetVisibleShapeCount(kinds)) + ", not " + std::to_string(visible.size()));
            std::vector<std::pair<std::uint32_t, double>> listed, expected;
            for (const ShapeInfo& shape : h.GetVisibleShapes(kinds))
                listed.emplace_back(shape->Index, shape->Position.PositionX);
            for (const std::uint32_t index : visible)
                expected.emplace_back(index, m_model.Shapes[index].States[m_model.Shapes[index].At].X);
            std::ranges::sort(listed);
            Expect(listed == expected, "GetVisibleShapes lists the visible shapes in their places" + of);
            Expect(h.GetShapes(kinds).size() == m_model.ShapeCount(kinds), "GetShapes lists every shape" + of);
        }
        for (std::uint32_t index = 0; index < m_model.Shapes.size(); ++index)
            if (!m_model.Shapes[index].Phantom)
                CheckShape(index, where);
    }

    void CheckShape(std::uint32_t index, const std::string& where) const
    {
        const ILumetraUndo& h = *m_history;
        const Shape& shape = m_model.Shapes[index];
        const std::string of = " of shape " + std::to_string(index) + where;
        Expect(h.GetShapeCurrentIndex(index) == shape.At, "GetShapeCurrentIndex is the model's state" + of,
               std::to_string(h.GetShapeCurrentIndex(index)) + ", not " + std::to_string(shape.At));
        std::map<std::uint32_t, FramePtr> byFrame;
        for (std::uint32_t state = 1; state < shape.States.size(); ++state) {
            const std::string at = " in state " + std::to_string(state) + of;
            const ShapeInfo& info = h.GetShapeInfo(index, state);
            Expect(info->Index == static_cast<std::int32_t>(index), "a shape keeps its index" + at);
            Expect(info->Visible == shape.States[state].Visible && info->Position.PositionX == shape.States[state].X,
                   "GetShapeInfo gives the state's visibility and place" + at,
                   std::to_string(info->Visible) + " at " + std::to_string(info->Position.PositionX) + ", not " +
                       std::to_string(shape.States[state].Visible) + " at " + std::to_string(shape.States[state].X));
            const FramePtr pixels = h.GetShapeVideo(index, state);
            Expect(SamePixels(pixels, shape.States[state].Pixels), "GetShapeVideo gives the state's pixels" + at);
            const std::uint32_t frame = h.GetShapeFrameIndex(index, state);
            Expect((frame == kNoIndex) == (shape.States[state].Pixels == nullptr),
                   "GetShapeFrameIndex is kNoIndex exactly for a state without pixels" + at);
            if (frame != kNoIndex) {
                const auto [kept, isNew] = byFrame.emplace(frame, shape.States[state].Pixels);
                Expect(isNew || SamePixels(kept->second, shape.States[state].Pixels),
                       "states with the same frame index show the same pixels" + at);
            }
        }
        // What pixels a shape has before it was made, the header does not say.
        if (shape.At > 0)
            Expect(SamePixels(h.GetShapeVideo(index, kNoIndex), shape.States[shape.At].Pixels),
                   "GetShapeVideo(kNoIndex) gives the current state's pixels" + of);
    }

    /// What follows from the whole position: saved, modified, the newest edit, the tool, the drawable area.
    void CheckState(const std::string& where) const
    {
        const ILumetraUndo& h = *m_history;
        const DocumentKey key = m_model.Key();
        if (!m_model.UnknownKeys.contains(key))
            Expect(h.IsSaved() == (key == m_model.SavedKey), "IsSaved tells whether this is the saved state" + where,
                   std::to_string(h.IsSaved()));
        if (!m_model.OpenedReplaced) {
            const bool modified = !m_model.VisibleShapes(ShapeType::All).empty() || m_model.Current().Mask().Mask ||
                                  !SamePixels(m_model.Current().Picture, m_model.Steps[0].Picture);
            Expect(h.IsModified() == modified,
                   "IsModified tells whether anything differs from the opened image" + where,
                   std::to_string(h.IsModified()));
        }
        // From the current step down: the first with the effects, unless a step of unknown effects comes first.
        std::optional<std::uint32_t> newest = kNoIndex;
        for (std::uint32_t step = m_model.At + 1; step-- > 0;) {
            const std::optional<bool> blurred = m_model.Steps[step].Blurred;
            if (!blurred || *blurred) {
                newest = blurred ? std::optional(step) : std::nullopt;
                break;
            }
        }
        if (newest)
            Expect(h.FindSettings(Edit().SettingsEffects()) == *newest,
                   "FindSettings finds the newest step up to the current one with the effects" + where,
                   std::to_string(h.FindSettings(Edit().SettingsEffects())) + ", not " + std::to_string(*newest));
        Expect(h.GetPackageIndex("no such package") == kNoIndex, "no step has a package of an unknown name" + where);
        {
            const std::scoped_lock lock(h.GetMutex());
            Expect(h.GetUndoManager()->GetCurrentToolID() == m_model.ManagerTool,
                   "the manager keeps the tool that was set" + where);
        }
        if (m_drawable)
            Expect(h.GetDrawableFrameInfo().Width == m_drawable->first &&
                       h.GetDrawableFrameInfo().Height == m_drawable->second,
                   "the drawable area follows the picture of each new step" + where);
        Expect(h.GetDataSize() > 0, "the history holds the bytes of the current picture" + where);
    }

    // The end of a sequence.

    /// Closes the transactions left open, walks the whole history both ways, and does so again on the history
    /// loaded from what it saved.
    void Finish(std::size_t length)
    {
        if (m_faults.IsFailing())
            FailWrites();
        for (std::size_t i = 0; InTransaction(); ++i)
            End((length >> i) % 2 == 0, static_cast<std::uint32_t>(i));
        Say("// At the end: every step undoes and redoes, also once reloaded.");
        Walk("the end");
        Reload();
        Walk("the end, reloaded");
    }

    /// Undoes to the opened image and redoes to the newest step, checking every position, then comes back.
    void Walk(const std::string& after)
    {
        const std::string walk = " of the walk after " + after;
        const std::size_t present = m_model.Done;
        while (m_model.CanUndo()) {
            m_history->Undo();
            m_model.Undo();
            CheckAll("an undo" + walk);
        }
        Expect(!m_history->CanUndo(), "CanUndo is false at the opened image");
        m_events.Take();
        while (m_model.CanRedo()) {
            m_history->Redo();
            m_model.Redo();
            CheckAll("a redo" + walk);
        }
        Expect(!m_history->CanRedo(), "CanRedo is false at the newest step");
        while (m_model.Done > present) {
            m_history->Undo();
            m_model.Undo();
        }
        m_drawable.reset();
        CheckAll("the walk after " + after);
    }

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

} // namespace
} // namespace Dravik::Lumetra

namespace Dravik::Test {

std::vector<HistoryCall> HistoryCallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most)
{
    std::mt19937_64 random(seed);
    std::discrete_distribution<std::uint32_t> kinds(std::begin(Lumetra::kWeights), std::end(Lumetra::kWeights));
    const std::size_t count = fewest + random() % (most - fewest + 1);
    std::vector<HistoryCall> calls(count);
    for (HistoryCall& call : calls) {
        call.Kind = kinds(random);
        call.A = static_cast<std::uint32_t>(random());
        call.B = static_cast<std::uint32_t>(random());
        call.C = static_cast<std::uint32_t>(random());
        call.D = static_cast<std::uint32_t>(random());
    }
    return calls;
}

std::optional<HistoryFailure> RunHistory(const std::vector<HistoryCall>& calls, const HistoryOptions& options)
{
    Lumetra::Driver driver(options);
    return driver.Run(calls);
}

std::pair<std::vector<HistoryCall>, HistoryFailure>
ShrinkHistory(std::vector<HistoryCall> calls, const HistoryOptions& options, const HistoryFailure& failure)
{
    HistoryFailure last = failure;
    calls.resize(std::min(calls.size(), failure.Call + 1));
    for (std::size_t chunk = calls.size() / 2; chunk > 0; chunk /= 2) {
        for (std::size_t start = 0; start + chunk <= calls.size();) {
            std::vector<HistoryCall> fewer = calls;
            fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(start),
                        fewer.begin() + static_cast<std::ptrdiff_t>(start + chunk));
            const std::optional<HistoryFailure> again = RunHistory(fewer, options);
            if (again && again->Check == failure.Check) {
                calls = std::move(fewer);
                last = *again;
            } else {
                start += chunk;
            }
        }
    }
    return {calls, last};
}

} // namespace Dravik::Test
