// The history driver's calls of shapes.

#include "random_history/Driver.h"

namespace Dravik::Lumetra::RandomHistory {

// Gives an existing shape a further state in the model, after the history has taken the same
// change. The push and the step of At together land on the new state only if At stood at the last
// one.
void Driver::AddShapeState(std::uint32_t index, bool visible, double x, const FramePtr& pixels)
{
    m_model.PrepareChange();
    Shape& shape = m_model.Shapes[index];
    // Null pixels mean that the shape keeps those of its current state, so they are read before
    // the new state goes in.
    const FramePtr kept = pixels ? Own(pixels) : shape.States[shape.At].Pixels;
    shape.States.push_back({visible, x, kept, Model::NextStamp()});
    ++shape.At;
    m_model.Record({{Part::Shape, index}}, Joins());
    // A shape that came and went may leave the picture as it was saved: the header does not say.
    if (!visible)
        m_model.UnknownKeys.insert(m_model.Key());
}

// A new shape enters the model with two states at the same x, hidden and then visible, so there is
// a state from before it appeared. The recorded index is the last one, which holds only after the
// push.
void Driver::AddNewShape(ShapeType kind, double x, const FramePtr& pixels)
{
    m_model.PrepareChange();
    m_model.Shapes.push_back(
        {kind, {{false, x, nullptr, Model::NextStamp()}, {true, x, Own(pixels), Model::NextStamp()}}});
    m_model.Record({{Part::Shape, static_cast<std::uint32_t>(m_model.Shapes.size() - 1)}}, Joins());
}

ShapeInfo Driver::ShapeOfKind(ShapeType kind, double x)
{
    ShapeInfo shape = kind == ShapeType::Line ? NewShape<LineInfo>(Tool::SHAPE_LINE) : NewShape();
    shape->Position.PositionX = x;
    return shape;
}

// Follows the same choice of kind as ShapeOfKind, so that the code in a report builds the shape
// that the driver added.
std::string Driver::ShapeCode(ShapeType kind, double x) const
{
    return std::string(kind == ShapeType::Line ? "NewShape<LineInfo>(Tool::SHAPE_LINE)" : "NewShape()") + " at " +
           std::to_string(x);
}

// The highest Z value among the visible shapes; hidden ones do not count. It has to be read before
// shapes are added, or a new shape would be compared with itself.
double Driver::TopOfStack() const
{
    // One below the minimum, so that with no visible shape even a new one at ZValueMin passes the
    // strict comparison in ExpectOnTop.
    double top = InfoTypeBase::ZValueMin - 1;
    for (const ShapeInfo& shape : m_history->GetVisibleShapes(ShapeType::All))
        top = std::max(top, shape->ZValue);
    return top;
}

void Driver::ExpectOnTop(std::uint32_t shape, double top) const
{
    const double z = m_history->GetShapeInfo(shape, kNoIndex)->ZValue;
    Expect(z > top, "a new shape is stacked on top",
           "shape " + std::to_string(shape) + " at " + std::to_string(z) + ", the top " + std::to_string(top));
}

// Maps any number to a usable shape: with shapes 0, 2 and 5 usable, choice 7 gives 7 % 3 = 1,
// which is shape 2. With none usable there is no index to give, and the modulo would divide by
// zero.
std::optional<std::uint32_t> Driver::UsableShape(std::uint32_t choice) const
{
    std::vector<std::uint32_t> usable;
    for (std::uint32_t index = 0; index < m_model.Shapes.size(); ++index)
        if (m_model.Shapes[index].Usable())
            usable.push_back(index);
    if (usable.empty())
        return std::nullopt;
    return usable[choice % usable.size()];
}

// Starts from what the history holds for the shape, so that only x and visibility are set here and
// the rest stays as the history reports it.
ShapeInfo Driver::StateOf(std::uint32_t index, bool visible, double x) const
{
    ShapeInfo shape(m_history->GetShapeInfo(index, kNoIndex).GetImpl());
    shape->Position.PositionX = x;
    shape->Visible = visible;
    return shape;
}

// Adds a new shape when A is a multiple of 3 or no shape is usable, and otherwise a further state
// of an existing one. With A = 4 and D = 10 an existing shape changes its visibility, as 10 % 5 is
// 0; with D = 11 it only moves. The history is called first and the model follows, so that
// CheckAll can compare the two.
void Driver::AddShape(const HistoryCall& call)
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
        Say("history->AddShape(Moved(*history, " + std::to_string(*existing) + ", " + std::to_string(x) + ") visible " +
            std::to_string(visible) + ", " + pixelsCode + ");");
        m_history->AddShape(StateOf(*existing, visible, x), pixels);
        AddShapeState(*existing, visible, x, pixels);
    }
    CheckAll("AddShape");
}

// Passes one to three shapes in a single call, new and moved ones mixed; A = 5 gives 1 + 5 % 3 =
// 3. The plan keeps their order, with no index for a new shape, and is replayed on the model
// afterwards.
void Driver::AddShapes(const HistoryCall& call)
{
    std::vector<ShapeInfo> shapes;
    std::vector<std::pair<std::optional<std::uint32_t>, double>> planned;
    std::vector<std::uint32_t> moved;
    std::ostringstream code;
    code << "history->AddShapes({";
    for (std::uint32_t i = 0; i < 1 + call.A % 3; ++i) {
        const std::optional<std::uint32_t> existing = UsableShape(call.B + i);
        const double x = NextX();
        // Bit i of C picks between new and moved: C = 6 makes the first shape new and lets the
        // next two move. A shape already moved in this call is not taken twice; a new one takes
        // its place.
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

    // The history got the shapes in one call, so the model groups their records as well. The kind
    // comes from the same (D + i) % 2 as above, and the two must stay alike.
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
    // The model's size from before the call marks where the new shapes begin. Each is held against
    // the old top, not against the others, and moved shapes are not checked.
    for (std::uint32_t shape = first; shape < m_model.Shapes.size(); ++shape)
        ExpectOnTop(shape, top);
    CheckAll("AddShapes");
}

void Driver::ChangeShape(const HistoryCall& call)
{
    const std::optional<std::uint32_t> existing = UsableShape(call.B);
    if (call.A % 4 == 0 || !existing) {
        // An index just outside the valid range: A = 8 gives -1, while A = 4 with three shapes
        // gives 3 or 4, depending on C.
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
    // Unlike AddShapeState, this adds no state and records no step: x is overwritten in the state
    // that At points to, and visibility is passed on as it was.
    Shape& shape = m_model.Shapes[*existing];
    m_history->ChangeShape(StateOf(*existing, shape.States[shape.At].Visible, x));
    shape.States[shape.At].X = x;
    // The state shown has changed in place, so it is no longer the state that was saved.
    shape.States[shape.At].Stamp = Model::NextStamp();
    CheckAll("ChangeShape");
}

void Driver::RemoveShapes(const HistoryCall& call)
{
    const ShapeType kinds = call.A % 3 == 0 ? ShapeType::All : kShapeKinds[call.A % 2];
    // Listed before the history hides anything, because both the expected result and the model's
    // update need the shapes that were visible until now.
    const std::vector<std::uint32_t> hidden = m_model.VisibleShapes(kinds);
    Say("history->RemoveShapes(ShapeType(" + std::to_string(static_cast<std::uint32_t>(kinds)) + "));");
    const bool any = m_history->RemoveShapes(kinds);
    Expect(any == !hidden.empty(), "RemoveShapes tells whether it hid a shape",
           std::to_string(hidden.size()) + " visible shapes of the kinds");
    // Removing hides: each shape gets a hidden state at its old x with its old pixels and stays in
    // the list, so the indices of other shapes do not shift. With nothing visible the loop adds no
    // state.
    AsOneStep([&] {
        for (const std::uint32_t shape : hidden)
            AddShapeState(shape, false, m_model.Shapes[shape].States[m_model.Shapes[shape].At].X, nullptr);
    });
    CheckAll("RemoveShapes");
}

} // namespace Dravik::Lumetra::RandomHistory
