#include "Undo/ShapeUndoItem.h"

#include "Undo/LoadCheck.h"

#include <Lumetra/Shapes/TextInfo.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace Dravik::Lumetra {
namespace {

constexpr char kSource[] = "Undo/ShapeUndoItem";

std::string NameOf(const ShapeInfo& shape)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "Item_%08d", shape->Index);
    return name.data();
}

bool IsText(const ShapeInfo& shape)
{
    return shape->GetShapeType() == ShapeType::Text;
}

} // namespace

ShapeUndoItem::ShapeUndoItem(IDrawerEventHandler& events, const State& first)
    : ShapeUndoItem(events, NameOf(first.Value))
{
    ShapeInfo hidden(first.Value.GetImpl());
    hidden->Visible = false;
    hidden->SetSaved(true);
    m_states.Add({hidden, first.FrameIndex});
}

bool ShapeUndoItem::Mark()
{
    m_marks.push_back(m_states);
    return true;
}

/// States are never changed in place, only replaced, so the same handles at the same position are the same history.
bool ShapeUndoItem::ReturnToMark()
{
    TUndoImpl<ShapeInfo> marked = std::move(m_marks.back());
    m_marks.pop_back();
    const auto same = [](const State& a, const State& b) {
        return &a.Value.GetImpl() == &b.Value.GetImpl() && a.FrameIndex == b.FrameIndex;
    };
    const bool changed = marked.GetCurrentIndex() != GetCurrentIndex() ||
                         !std::ranges::equal(marked.GetItems(), m_states.GetItems(), same);
    if (!changed)
        return false;
    const IToolsId::Value tool = GetShape()->GetCurrentToolID();
    m_states = std::move(marked);
    NotifyMoved(ChangeCode::Undone, tool);
    return true;
}

void ShapeUndoItem::Add(State state)
{
    m_states.Add(std::move(state));
    // A shape that comes and goes between two saves leaves the picture as saved as it was.
    if (GetCurrentIndex() >= 2 && !GetShape()->Visible && !IsSaved() && ReturnsToSavedHidden())
        SetSaved(true);
}

/// Whether the unbroken run of visible states before the current one was never saved, and the hidden state before the
/// run was: the shape was not in the saved picture, and is out of it again.
bool ShapeUndoItem::ReturnsToSavedHidden() const
{
    std::uint32_t state = GetCurrentIndex();
    while (state-- > 0) {
        const ShapeInfo& shape = GetState(state).Value;
        if (!shape->Visible || shape->IsSaved())
            return !shape->Visible && shape->IsSaved();
    }
    return false;
}

void ShapeUndoItem::SaveHere()
{
    for (std::uint32_t state = 0; state < m_states.GetCount(); ++state) {
        ShapeInfo& shape = m_states.GetItem(state).Value;
        const bool saved = state == GetCurrentIndex();
        if (shape->IsSaved() == saved)
            continue;
        // States are replaced, never changed in place: a rollback tells a changed state by its handle.
        ShapeInfo replaced(shape.GetImpl());
        replaced->SetSaved(saved);
        shape = std::move(replaced);
    }
}

void ShapeUndoItem::SetSaved(bool saved)
{
    ShapeInfo shape(GetShape().GetImpl());
    shape->SetSaved(saved);
    ReplaceShape(std::move(shape));
}

void ShapeUndoItem::Undo()
{
    if (!m_states.CanUndo())
        return;
    const IToolsId::Value tool = GetShape()->GetCurrentToolID();
    m_states.Undo();
    NotifyMoved(ChangeCode::Undone, tool);
}

void ShapeUndoItem::Redo()
{
    if (!m_states.CanRedo())
        return;
    m_states.Redo();
    NotifyMoved(ChangeCode::Redone, GetShape()->GetCurrentToolID());
}

void ShapeUndoItem::NotifyMoved(ChangeCode code, IToolsId::Value tool)
{
    const DrawerEvent origin{kSource, {}, __LINE__};
    m_events.OnShapeItem({GetShape(), code, origin});
    m_events.OnChangeToSave(IDrawerEventHandler::DrawerEventChangeToSave(origin));
    m_events.OnToolIdChange(IDrawerEventHandler::DrawerEventToolIdChange(tool, origin));
}

void ShapeUndoItem::RefreshShapeItem()
{
    if (!IsText(GetShape()))
        return;

    // The newest states without a text show a placeholder, whose size only the host knows.
    for (auto state = static_cast<std::uint32_t>(m_states.GetCount()); state-- > 0;) {
        ShapeInfo& shape = m_states.GetItem(state).Value;
        if (!IsText(shape) || !shape->ToTextInfo().Rendering.Text.empty())
            break;
        shape->ToTextInfo().Rendering.LayoutWidth = 0;
        shape->ToTextInfo().Rendering.LayoutHeight = 0;
    }
    if (!GetShape()->ToTextInfo().Rendering.IsMeasured())
        m_events.OnShapeItem({GetShape(), ChangeCode::MeasureText, {kSource, {}, __LINE__}});
}

bool ShapeUndoItem::NamesFrame(std::uint32_t index) const
{
    return std::ranges::find(m_states.GetItems(), index, &State::FrameIndex) != m_states.GetItems().end();
}

void ShapeUndoItem::CheckLoaded(FrameClaims& claims, std::int32_t index) const
{
    RequireStored(m_states.HasCurrentItem(), "shape position");
    for (const State& state : m_states.GetItems()) {
        RequireStored(state.Value && state.Value->Index == index, "shape index");
        if (state.FrameIndex != kNoIndex)
            claims.ClaimPicture(state.FrameIndex);
    }
}

} // namespace Dravik::Lumetra
