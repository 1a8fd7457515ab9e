/*
 * Keeps the undo history of shapes, one item per shape, whose place in m_items is the shape's
 * index. AddShape takes both new shapes and new states of known ones: it cuts the redo states,
 * stores the pixels, records the step with the manager and then tells the event handlers. Hiding
 * goes through it too, so no item is erased here and indices stay valid. ChangeShape edits a shape
 * without recording a step. Items name their pixels by an index into m_frames, which saving
 * translates.
 */
#include "Undo/ShapeUndo.h"

#include "Undo/TUndoImpl.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Dravik::Lumetra {
namespace {

constexpr char kItemsKey[] = "Items";
constexpr char kNameKey[] = "Name";
constexpr char kDataKey[] = "Data";

/// A z value this close to 0 is one that the caller has not set.
constexpr double kUnsetZTolerance = 1e-5;

ShapeInfo UnsavedClone(const ShapeInfo& shape)
{
    ShapeInfo clone(shape.GetImpl());
    clone->SetSaved(false);
    return clone;
}

} // namespace

ShapeUndoItem& ShapeUndo::ItemOf(const ShapeInfo& shape)
{
    // The sign is tested before the cast, so that an index of -1 is reported as -1 and not as
    // 4294967295.
    if (shape->Index < 0)
        ThrowNoSuchIndex("shape " + std::to_string(shape->Index), m_items.size());
    return const_cast<ShapeUndoItem&>(std::as_const(*this).ItemOf(static_cast<std::uint32_t>(shape->Index)));
}

const ShapeUndoItem& ShapeUndo::ItemOf(std::uint32_t shape) const
{
    if (shape >= m_items.size())
        ThrowNoSuchIndex("shape " + std::to_string(shape), m_items.size());
    return m_items[shape];
}

void ShapeUndo::AddShape(const ShapeInfo& shape, const Proc::FramePtr& frame)
{
    // `shape` may be a state that the redo cut destroys, so it is cloned before that.
    ShapeUndoItem* item = shape->Index < 0 ? nullptr : &ItemOf(shape);
    ShapeUndoItem::State state;
    if (item) {
        // An unchanged shape without a frame records nothing, and returning here leaves the redo
        // states uncut.
        if (!frame && shape == item->GetShape())
            return;
        // Without a new frame the state takes over the frame index, so a changed or hidden shape
        // needs no second copy of its pixels.
        state = {UnsavedClone(shape), item->GetState().FrameIndex};
    } else {
        state.Value = shape.GetImpl();
        // ItemOf finds the shape by this place in m_items later: with three items there, the new
        // one gets 3.
        state.Value->Index = static_cast<std::int32_t>(m_items.size());
        state.Value->ZValue = NewZValue(shape->ZValue);
    }

    m_manager.ClearRedo();
    if (frame)
        state.FrameIndex = m_frames.Add(frame);
    if (!item) {
        // Known to the manager before it is shown, so that a rollback comes back to the hidden copy.
        item = &m_items.emplace_back(m_events, state);
        m_manager.RegisterItem(item);
    }
    // A new item was created with this state already, so it now has two that share a frame index;
    // TakePixels reads it from state 0.
    item->Add(std::move(state));

    m_manager.AddItem(item);
    // Comes last, so that a handler that asks for the shape finds the new state recorded.
    NotifyChanged(item->GetShape().GetImpl());
}

double ShapeUndo::NewZValue(double requested) const
{
    if (!(std::abs(requested) <= kUnsetZTolerance))
        return requested;

    // One below the range stands for no visible shape. Hidden ones do not count, so once all are
    // hidden the next shape is placed like the first.
    double top = InfoTypeBase::ZValueMin - 1;
    for (const ShapeUndoItem& item : m_items)
        if (item.GetShape()->Visible)
            top = std::max(top, item.GetShape()->ZValue);

    // The first shape goes into the middle of the range, which leaves room below it too.
    if (top < InfoTypeBase::ZValueMin)
        return (InfoTypeBase::ZValueMax - InfoTypeBase::ZValueMin) / 2;
    if (top + 1 <= InfoTypeBase::ZValueMax)
        return top + 1;
    LOG(ERROR) << "ZValue for new ShapeInfo item is greater than maximum allowed! Shape items count is "
               << m_items.size() << ".";
    return InfoTypeBase::ZValueMax;
}

void ShapeUndo::AddShapes(const std::vector<ShapeInfo>& shapes)
{
    const RAII::UndoTransactionGuard transaction(m_manager.GetUndoTransactionManager(), true);
    for (const ShapeInfo& shape : shapes)
        AddShape(shape, nullptr);
}

// The manager is not called, so this adds no undo step and cuts no redo states.
void ShapeUndo::ChangeShape(const ShapeInfo& shape)
{
    ShapeUndoItem& item = ItemOf(shape);
    if (shape == item.GetShape())
        return;
    item.ReplaceShape(UnsavedClone(shape));
    NotifyChanged(item.GetShape());
}

void ShapeUndo::NotifyChanged(const ShapeInfo& shape)
{
    const DrawerEvent origin{"Undo/ShapeUndo", {}, __LINE__};
    m_events.OnShapeItem({shape, ChangeCode::Applied, origin});
    m_events.OnChangeToSave(IDrawerEventHandler::DrawerEventChangeToSave(origin));
}

bool ShapeUndo::RemoveShapes(ShapeType kinds)
{
    if (GetVisibleShapeCount(kinds) == 0)
        return false;
    const RAII::UndoTransactionGuard transaction(m_manager.GetUndoTransactionManager(), true);
    return HideShapes(kinds, false);
}

// Opens no transaction itself: RemoveShapes holds one around the call, and another caller that
// wants the shapes hidden together needs its own.
bool ShapeUndo::HideShapes(ShapeType kinds, bool clearTool)
{
    bool anyHidden = false;
    // The loop runs over a separate list, since AddShape changes the items meanwhile.
    for (const ShapeInfo& shape : GetVisibleShapes(ShapeType::All)) {
        if ((shape->GetShapeType() & kinds) == ShapeType{})
            continue;
        ShapeInfo hidden(shape.GetImpl());
        hidden->Remove(clearTool);
        AddShape(hidden, nullptr);
        anyHidden = true;
    }
    return anyHidden;
}

std::vector<ShapeInfo> ShapeUndo::GetShapes(ShapeType kinds) const
{
    std::vector<ShapeInfo> shapes;
    for (const ShapeUndoItem& item : m_items)
        if (item.GetShape()->In(kinds))
            shapes.push_back(item.GetShape());
    return shapes;
}

std::vector<ShapeInfo> ShapeUndo::GetVisibleShapes(ShapeType kinds) const
{
    std::vector<ShapeInfo> shapes = GetShapes(kinds);
    std::erase_if(shapes, [](const ShapeInfo& shape) { return !shape->Visible; });
    return shapes;
}

const ShapeInfo& ShapeUndo::GetShapeInfo(std::uint32_t shape, std::uint32_t state) const
{
    return ItemOf(shape).GetState(state).Value;
}

std::uint32_t ShapeUndo::GetShapeFrameIndex(std::uint32_t shape, std::uint32_t state) const
{
    return ItemOf(shape).GetState(state).FrameIndex;
}

Proc::FramePtr ShapeUndo::GetShapeVideo(std::uint32_t shape, std::uint32_t state) const
{
    const std::uint32_t index = GetShapeFrameIndex(shape, state);
    // A null result means that the state has no pixels; an error while reading them is passed on,
    // unlike in TakePixels.
    return index == kNoIndex ? nullptr : m_frames.GetFrame(index);
}

Conf::FrameInfo ShapeUndo::GetVideoInfo(std::uint32_t shape) const
{
    const std::uint32_t index = GetShapeFrameIndex(shape, kNoIndex);
    return index == kNoIndex ? kNoFrameInfo : m_frames.GetFrameInfo(index);
}

// The count is taken once, so shapes that a handler adds meanwhile are not refreshed; AddShape has
// announced them already.
void ShapeUndo::RefreshShapeItems()
{
    // By position, because a handler may add shapes.
    for (std::size_t i = 0, count = m_items.size(); i < count; ++i) // NOLINT(modernize-loop-convert)
        m_items[i].RefreshShapeItem();
}

bool ShapeUndo::IsSaved() const
{
    return std::ranges::all_of(m_items, &ShapeUndoItem::IsSaved);
}

void ShapeUndo::SetSaved(bool saved)
{
    for (ShapeUndoItem& item : m_items)
        if (item.IsSaved() != saved)
            item.SetSaved(saved);
}

void ShapeUndo::SaveHere()
{
    for (ShapeUndoItem& item : m_items)
        item.SaveHere();
}

void ShapeUndo::Serialize(const Tavrin::WriterPtr& writer) const
{
    const Ptr<Tavrin::ISerializerList> list = writer->CreateList(kItemsKey);
    for (const ShapeUndoItem& item : m_items) {
        const Tavrin::WriterPtr node = list->AddItem();
        node->Set(kNameKey, item.GetName());
        item.SaveStates(node->CreateChild(kDataKey),
                        [this](std::uint32_t index) { return m_frames.GetSavedIndex(index); });
    }
}

void ShapeUndo::Deserialize(const Tavrin::ReaderPtr& reader)
{
    const Ptr<const Tavrin::ISerializerList> list = reader->GetList(kItemsKey);
    // Items are appended in saved order, so their places match the saved indices only if there
    // were none before. A missing list loads nothing.
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i) {
        const Tavrin::ReaderPtr node = list->GetItem(i);
        ShapeUndoItem& item = m_items.emplace_back(m_events, node->Get(kNameKey, ""));
        node->Get(kDataKey, item);
        m_manager.RegisterItem(&item);
    }
}

bool ShapeUndo::NamesFrame(std::uint32_t index) const
{
    return std::ranges::any_of(m_items, [index](const ShapeUndoItem& item) { return item.NamesFrame(index); });
}

ShapeUndo::Pixels ShapeUndo::TakePixels(std::size_t first)
{
    Pixels pixels;
    for (std::size_t shape = first; shape < m_items.size(); ++shape) {
        const std::uint32_t index = m_items[shape].GetState(0).FrameIndex;
        if (index == kNoIndex)
            continue;
        Proc::FramePtr frame;
        try {
            frame = m_frames.GetFrame(index);
        } catch (const std::exception& error) {
            LOG(ERROR) << "A hidden shape loses its pixels: " << error.what();
        }
        // A frame that could not be read is still listed, as null, so that PutPixels sets kNoIndex
        // instead of leaving the old index in place.
        pixels.emplace_back(&m_items[shape], frame);
    }
    return pixels;
}

// The pairs point at the items themselves, which therefore must still exist, at the same
// addresses, since TakePixels.
void ShapeUndo::PutPixels(const Pixels& pixels)
{
    for (const auto& [item, frame] : pixels)
        item->SetFrameIndex(0, frame ? m_frames.Add(frame) : kNoIndex);
}

void ShapeUndo::CheckLoaded(FrameClaims& claims) const
{
    std::int32_t index = 0;
    // Each item is checked against its own place, counted from 0, because ItemOf relies on the two
    // being equal.
    for (const ShapeUndoItem& item : m_items)
        item.CheckLoaded(claims, index++);
}

} // namespace Dravik::Lumetra
