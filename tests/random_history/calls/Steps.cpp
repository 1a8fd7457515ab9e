// The history driver's calls of steps, masks, undo and reset.

#include "random_history/Driver.h"

namespace Dravik::Lumetra::RandomHistory {

// Plays random calls on a real history and repeats their expected effect on a model of it. The
// numbers A to D of a HistoryCall are cut down by remainders to sizes, rectangles, masks, tools
// and indexes. A typical method writes the call as C++ text with Say, makes it on m_history,
// applies the same change to m_model and ends in CheckAll. Calls that have to be refused go
// through ExpectRefusal instead and leave the model as it was. Where the header leaves a result
// open, a method returns early or adds the state's key to UnknownKeys.
Driver::NewStep Driver::MakeStep(const HistoryCall& call)
{
    const auto [width, height] = kSizes[call.A % 2];
    NewStep step;
    // The seed goes into the text as well as into the frame, so the printed call makes the same
    // noise again.
    const unsigned seed = NextSeed();
    step.Picture = NoiseFrame(call.A % 4 == 1 ? PixFmt::Rgb : PixFmt::Bgra, width, height, seed);
    std::ostringstream code;
    code << "NoiseFrame(PixFmt::" << (call.A % 4 == 1 ? "Rgb" : "Bgra") << ", " << width << ", " << height << ", "
         << seed << "), ";
    // The rectangle may reach past the right or bottom edge and is cut afterwards. With a width of
    // 8, B = 7 and C = 2 it runs from 7 to 10, and Intersected leaves 7 to 8. The left and top
    // edges lie inside the picture, so at least one pixel remains.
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
        // 1 + D % 255 lies between 1 and 255, so the cast loses nothing and the mask is never
        // filled with zero.
        step.Mask = MakeMask(width, height, inside, static_cast<std::uint8_t>(1 + call.D % 255));
        code << "MakeMask(" << width << ", " << height << ", " << Text(inside) << ", " << 1 + call.D % 255 << ")";
        break;
    // A + 1 picks the other entry of kSizes than the picture's, which is what makes the mask's
    // size wrong.
    case 4: {
        const auto [otherWidth, otherHeight] = kSizes[(call.A + 1) % 2];
        step.Mask = MakeMask(otherWidth, otherHeight, {0, 2, 0, 2});
        step.Refusal = LumetraError::MaskSizeMismatch;
        code << "MakeMask(" << otherWidth << ", " << otherHeight << ", {0, 2, 0, 2})";
        break;
    }
    default:
        // The size fits here and only the format is wrong for a mask, hence another error than in
        // the case above.
        step.Mask = NoiseFrame(PixFmt::Bgra, width, height, seed);
        step.Refusal = LumetraError::InvalidInput;
        code << "NoiseFrame(PixFmt::Bgra, " << width << ", " << height << ", " << seed << ")";
        break;
    }
    // This comes after the switch because it overrules it: whatever mask or refusal was chosen, a
    // null picture has to give InvalidInput. The text is replaced as a whole, and the mask is
    // cleared so that the call matches it.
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

// Turns the arguments of a call into the step the model expects. Pictures and masks pass through
// Own, and a mask that selects nothing leaves Masks[0] as it is by default, without a maker. An id
// is used up even when the caller puts another one in its place.
Step Driver::StepOf(const NewStep& made, Tool tool)
{
    // Settings under another tool may or may not count as the same effects.
    Step step{.Id = ++m_stepIds,
              .StepTool = tool,
              .Blurred = tool == Tool::EFFECTS ? std::optional(true) : std::nullopt,
              .Picture = Own(made.Picture)};
    // Who made a mask that selects nothing, the header leaves open.
    if (SelectsAny(made.Mask))
        step.Masks[0] = {Own(made.Mask), MakerOf(made.Info.InfoEx)};
    // A new step changes picture and mask together, so both take one stamp. Later mask changes
    // renew only MaskStamp, in RecordMask.
    step.PictureStamp = step.MaskStamp = Model::NextStamp();
    return step;
}

// Adds a step or replaces the current one, depending on the call's kind. The history is called
// before the model changes, and a refused call returns before the model is touched.
void Driver::AddStep(const HistoryCall& call)
{
    const bool replace = call.Kind == kReplaceCurrent;
    // A step whose mask steps a replacement would drop or make again on the new mask: the header leaves open
    // what becomes of them.
    if (replace && m_model.Current().Masks.size() > 1)
        return;
    const NewStep made = MakeStep(call);
    // An odd D gives EFFECTS, the one tool for which StepOf knows the value of Blurred. An even D
    // walks through kTools: D = 6 takes entry 3, wrapped at the end of the table.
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
        return ExpectRefusal(*made.Refusal, {}, add, name + " with a null picture, a mask of another size or format");
    add();
    if (replace) {
        Step& current = m_model.Current();
        Step replaced = StepOf(made, tool);
        // A replaced step is still the same step to the model. If the current Id is 4 and StepOf
        // has just handed out 7, the step stays 4 and 7 is not used again.
        replaced.Id = current.Id;
        current = std::move(replaced);
        // Once the opened step has been replaced the flag stays set, since |= never clears it.
        m_model.OpenedReplaced |= m_model.At == 0;
    } else {
        // PrepareChange has to come first: push_back puts the step at the end, and ++At points to
        // it only if At was the last index by then.
        m_model.PrepareChange();
        m_model.Steps.push_back(StepOf(made, tool));
        ++m_model.At;
        m_model.Record({{Part::Step}}, Joins());
    }
    m_drawable = {made.Picture->GetWidth(), made.Picture->GetHeight()};
    CheckAll(name);
}

// Paints, clears or wrongly sizes a mask on the current step. A % 7 chooses the case, and rect is
// what the call claims has changed, which need not be the block that was painted.
void Driver::AddMask(const HistoryCall& call)
{
    const Step& current = m_model.Current();
    const std::uint32_t width = current.Picture->GetWidth(), height = current.Picture->GetHeight();
    const CropInfo block{call.B % width, std::min(width, call.B % width + 1 + call.C % 4), call.C % height,
                         std::min(height, call.C % height + 1 + call.D % 3)};
    // A value of zero is wanted now and then, since it can leave a mask that selects nothing. D =
    // 14 gives 0, D = 15 gives 16.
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
        // A % 2 is independent of the case, because 7 is odd: A = 7 lands in case 0 with the
        // block, A = 8 in case 1 with the whole picture.
        rect = call.A % 2 ? block : whole;
        code = "WithBlock(history->GetMaskVideo(kNoIndex), " + std::to_string(width) + ", " + std::to_string(height) +
               ", " + Text(block) + ", " + std::to_string(value) + ")";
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
    // The mask does change here, but the rectangle handed over is empty. The model then expects no
    // mask step at all, see the test of rect.IsEmpty() below.
    case 4:
        mask = WithBlock(current.Mask().Mask, width, height, block, value);
        rect = {0, 0, 0, 0};
        code = "WithBlock(history->GetMaskVideo(kNoIndex), " + std::to_string(width) + ", " + std::to_string(height) +
               ", " + Text(block) + ", " + std::to_string(value) + ")";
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
    // A mask without any selected pixel is recorded as null, so the model has one form for
    // "nothing selected".
    if (!rect.IsEmpty())
        RecordMask({SelectsAny(mask) ? Own(mask) : nullptr, MakerOf(info.InfoEx)});
    CheckAll("AddMask");
}

// Appends a mask state to the current step and makes it the current state. PrepareChange runs
// before the reference is taken and before the push, so that ++MaskAt lands on the state just
// added. PictureStamp stays, because the picture has not changed.
void Driver::RecordMask(const MaskState& state)
{
    m_model.PrepareChange();
    Step& current = m_model.Current();
    current.Masks.push_back(state);
    ++current.MaskAt;
    current.MaskStamp = Model::NextStamp();
    m_model.Record({{Part::Mask}}, Joins());
}

// Sets a mask without saying who made it, so the new state takes over the maker of the mask before
// it. The mask holds at least one pixel of a value from 1 to 255, which is why it is recorded
// without asking SelectsAny.
void Driver::AddMaskVideo(const HistoryCall& call)
{
    const Step& current = m_model.Current();
    const std::uint32_t width = current.Picture->GetWidth(), height = current.Picture->GetHeight();
    const CropInfo block{call.B % width, std::min(width, call.B % width + 1 + call.C % 4), call.C % height,
                         std::min(height, call.C % height + 1)};
    const FramePtr mask = MakeMask(width, height, block, static_cast<std::uint8_t>(1 + call.D % 255));
    // Setting the mask that is already there is left out, before anything is printed or called.
    if (SamePixels(mask, current.Mask().Mask))
        return;
    Say("history->AddMaskVideo(MakeMask(" + std::to_string(width) + ", " + std::to_string(height) + ", " + Text(block) +
        ", " + std::to_string(1 + call.D % 255) + "));");
    m_history->AddMaskVideo(mask);
    RecordMask({Own(mask), current.Mask().Maker});
    CheckAll("AddMaskVideo");
}

// Goes back to an earlier mask by adding a state, not by moving MaskAt. With MaskAt at 3, a reset
// to state 1 makes state 4 with the mask of state 1.
void Driver::ResetMask(const HistoryCall& call)
{
    const Step& current = m_model.Current();
    const auto states = static_cast<std::uint32_t>(current.Masks.size());
    if (call.A % 5 == 0) {
        // The smallest missing index is the number of states itself: with 3 states this tries 3, 4
        // or 5.
        const std::uint32_t missing = states + call.B % 3;
        Say("history->ResetMask(" + std::to_string(missing) + ");");
        return ExpectRefusal(
            LumetraError::InvalidInput, std::to_string(missing), [&] { m_history->ResetMask(missing); },
            "ResetMask to a state that does not exist");
    }
    // Only states up to the current one are drawn, none that a redo would bring back. State 0
    // means no mask, even if the step was added with one in Masks[0].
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

void Driver::Move(const HistoryCall& call)
{
    const bool back = call.Kind == kUndo;
    // Has to be asked before the move, which changes the answer.
    const bool atEnd = back ? !m_model.CanUndo() : !m_model.CanRedo();
    const bool manager = call.A % 3 == 0;
    Say(std::string(manager ? "history->GetUndoManager()->" : "history->") + (back ? "Undo();" : "Redo();"));
    // Made at the ends of the history too, where nothing may happen. Mover takes the same A that
    // chose the object named in the text.
    back ? Mover(call.A).Undo() : Mover(call.A).Redo();
    back ? m_model.Undo() : m_model.Redo();
    if (atEnd && !InTransaction())
        Expect(m_events.Take() == 0, "at the ends of the history Undo and Redo raise no event");
    // The current step may now be another one, so the size kept for drawing no longer holds.
    m_drawable.reset();
    CheckAll(back ? "Undo" : "Redo");
}

// Adds a new step with the picture of an earlier one, and with kNoIndex goes back to step 0 and
// hides the visible shapes too. The expected step is built in full before the history is called
// and before the model changes.
void Driver::Reset(const HistoryCall& call)
{
    const auto count = static_cast<std::uint32_t>(m_model.Steps.size());
    const bool all = call.A % 4 == 0;
    // The remainder by count + 1 also lets index equal count, the first missing step. With 3 steps
    // B = 7 gives 3, which is refused, and B = 6 gives 2.
    const std::uint32_t index = all ? kNoIndex : call.B % (count + 1);
    const std::uint32_t source = all ? 0 : index;
    ResetSettings settings(index);
    const bool keepSource = call.C % 3 == 1, keepCurrent = call.C % 3 == 2;
    settings.SetKeepSrcMask(keepSource);
    settings.SetKeepCurrentMask(keepCurrent);
    const std::string code = "{ ResetSettings reset(" + (all ? std::string("kNoIndex") : std::to_string(index)) +
                             "); reset.SetKeepSrcMask(" + std::to_string(keepSource) + "); reset.SetKeepCurrentMask(" +
                             std::to_string(keepCurrent) + "); history->Reset(reset); }";
    if (index != kNoIndex && index >= count) {
        Say(code);
        return ExpectRefusal(
            LumetraError::InvalidInput, std::to_string(index), [&] { m_history->Reset(settings); },
            "Reset to a step that does not exist");
    }
    if (source == m_model.At)
        return ResetToCurrent(settings, code, all);
    // Hiding shapes adds records of its own, so such a reset runs in a transaction unless one is
    // open already. The answer is kept for the end, when the shapes are hidden and the question
    // would come out differently.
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
        // Copies the mask states up to the current one and drops those a redo would reach. With
        // MaskAt at 2 these are three states, and two mask records follow the step's own below.
        step.Masks.assign(from.Masks.begin(), from.Masks.begin() + from.MaskAt + 1);
        // The present mask can only be kept if it fits the picture gone back to. With another size
        // the new step starts without a mask.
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

/// A reset to the step that is shown adds no step: it clears the selection with a mask step, unless a mask is kept.
/// The model does not say how many undo steps the hiding of shapes makes, so it leaves a reset that hides some.
void Driver::ResetToCurrent(const ResetSettings& settings, const std::string& code, bool all)
{
    if (!m_model.VisibleShapes(all ? ShapeType::All : ShapeType::Foreground).empty())
        return;
    Say(code);
    m_history->Reset(settings);
    // Without a mask there is nothing to clear, and the model expects no mask step.
    if (m_model.Current().Mask().Mask && !settings.GetKeepSrcMask() && !settings.GetKeepCurrentMask())
        RecordMask({nullptr, std::nullopt});
    // Whether the state reached is as saved as the one gone back to, the header does not say.
    m_model.UnknownKeys.insert(m_model.Key());
    CheckAll("Reset");
}

void Driver::SetTool(const HistoryCall& call)
{
    const Tool tool = kTools[call.A % std::size(kTools)];
    Say("history->GetUndoManager()->SetCurrentTool(Tool::" + IToolsId::GetToolName(tool) + ");");
    {
        const std::scoped_lock lock(m_history->GetMutex());
        m_history->GetUndoManager()->SetCurrentTool(tool);
    }
    // The tool is no undo step: nothing is recorded, and PrepareChange is not called.
    m_model.ManagerTool = tool;
    CheckAll("SetCurrentTool");
}

// Asks for steps, shapes and states just past the end. With 4 steps and 2 shapes, B = 5 gives step
// 6 and shape 3. The model is only read, since a refused call must not change anything.
void Driver::Refused(const HistoryCall& call)
{
    const auto steps = static_cast<std::uint32_t>(m_model.Steps.size());
    const auto shapes = static_cast<std::uint32_t>(m_model.Shapes.size());
    const std::uint32_t step = steps + call.B % 3;
    const std::uint32_t shape = shapes + call.B % 2;
    const std::string s = std::to_string(step), k = std::to_string(shape);
    const auto refuse = [&](const std::string& code, const std::string& index, const std::function<void()>& action) {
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
        return refuse("history->GetShapeCurrentIndex(" + k + ");", k, [&] { m_history->GetShapeCurrentIndex(shape); });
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
    // The shape exists here and only the state is missing, so the index expected in the refusal is
    // the state's. With 3 states, D even asks for 3 and D odd for 4.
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

} // namespace Dravik::Lumetra::RandomHistory
