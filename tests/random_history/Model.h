#pragma once

// The history driver's model: the steps, masks and shapes that it predicts.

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

namespace Dravik::Lumetra::RandomHistory {

using Test::HistoryCall;
using Test::HistoryFailure;
using Test::HistoryOptions;

/// The two picture sizes: a mask made for one is refused by a step of the other.
constexpr std::pair<std::uint32_t, std::uint32_t> kSizes[] = {{kWidth, kHeight}, {7, 5}};
/// Kinds of shape that the driver makes, so that a filter by kind has something to leave out.
constexpr ShapeType kShapeKinds[] = {ShapeType::Arrow, ShapeType::Line};
constexpr Tool kTools[] = {Tool::EFFECTS, Tool::CROP, Tool::ADJUST, Tool::BRUSH};

/// The model's own copy of the pixels that it handed over, so that a write by the history would show.
FramePtr Own(const FramePtr& frame);

/// How many pixels of the mask have the value, or with none, are selected.
std::uint64_t CountPixels(const Proc::ConstFramePtr& mask, std::optional<std::uint8_t> value);

/// The value of the first selected pixel.
std::uint8_t FirstSelected(const Proc::ConstFramePtr& mask);

/// The bounds of the selected pixels.
CropInfo BoundsOf(const Proc::ConstFramePtr& mask);

bool SamePixels(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b);

/// A copy of the mask, or of an empty one of this size, with the rectangle set to `value`.
FramePtr WithBlock(const FramePtr& mask, std::uint32_t width, std::uint32_t height, const CropInfo& rect,
                   std::uint8_t value);

std::string Text(const CropInfo& rect);

/// A mask's painter and blender in a few words, which tell apart those that the driver gives.
std::string MakerOf(const MaskInfo::MaskInfoEx& info);

MaskInfo::MaskInfoEx Maker(std::uint32_t choice);

std::string MakerCode(std::uint32_t choice);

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

} // namespace Dravik::Lumetra::RandomHistory
