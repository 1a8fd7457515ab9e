#pragma once

#include "CoreUtil/DrawableItemHandler.h"
#include "Undo/FrameStorage.h"
#include "Undo/ShapeUndoItem.h"

#include <deque>
#include <vector>

namespace Dravik::Lumetra {

/// Every shape that was ever on the picture, each at the position that its `Index` names. Takes no locks.
class ShapeUndo final : public virtual ILumetraShape,
                        public DrawableItemHandler,
                        public ISavable,
                        public Tavrin::ISerializable
{
public:
    ShapeUndo(FrameStorage& frames, IUndoManager& manager, IDrawerEventHandler& events)
        : m_frames(frames), m_manager(manager), m_events(events)
    {}

    void AddShape(const ShapeInfo& shape, const Proc::FramePtr& frame) override;
    void AddShapes(const std::vector<ShapeInfo>& shapes) override;
    void ChangeShape(const ShapeInfo& shape) override;
    bool RemoveShapes(ShapeType kinds) override;
    std::uint64_t GetShapeCount(ShapeType kinds) const override { return GetShapes(kinds).size(); }
    std::uint64_t GetVisibleShapeCount(ShapeType kinds) const override { return GetVisibleShapes(kinds).size(); }
    std::vector<ShapeInfo> GetShapes(ShapeType kinds) const override;
    std::vector<ShapeInfo> GetVisibleShapes(ShapeType kinds) const override;
    std::uint32_t GetShapeCurrentIndex(std::uint32_t shape) const override { return ItemOf(shape).GetCurrentIndex(); }
    const ShapeInfo& GetShapeInfo(std::uint32_t shape, std::uint32_t state) const override;
    Proc::FramePtr GetShapeVideo(std::uint32_t shape, std::uint32_t state) const override;
    std::uint32_t GetShapeFrameIndex(std::uint32_t shape, std::uint32_t state) const override;

    /// Describes the pixels of a shape's current state.
    Conf::FrameInfo GetVideoInfo(std::uint32_t shape) const override;

    /// `RemoveShapes` without a transaction. See `ShapeInfoBase::Remove` for `clearTool`.
    bool HideShapes(ShapeType kinds, bool clearTool);
    void RefreshShapeItems();

    bool IsSaved() const override;
    void SetSaved(bool saved) override;
    /// Every shape's current state is now the saved one, and no other state is.
    void SaveHere();

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;
    void CheckLoaded(FrameClaims& claims) const;

    /// Whether a state of a shape has the frame as its pixels.
    bool NamesFrame(std::uint32_t index) const;
    template <class Visit>
    void VisitFrames(const Visit& visit) const
    {
        for (const ShapeUndoItem& item : m_items)
            item.VisitFrames(visit);
    }

    /// The shapes from `first` on, with the pixels of their first state. A rollback leaves them hidden, but takes back
    /// the frame store, which `PutPixels` gives the pixels to again.
    using Pixels = std::vector<std::pair<ShapeUndoItem*, Proc::FramePtr>>;
    Pixels TakePixels(std::size_t first);
    void PutPixels(const Pixels& pixels);
    std::size_t GetItemCount() const { return m_items.size(); }

private:
    ShapeUndoItem& ItemOf(const ShapeInfo& shape);
    const ShapeUndoItem& ItemOf(std::uint32_t shape) const;
    double NewZValue(double requested) const;
    void NotifyChanged(const ShapeInfo& shape);

    FrameStorage& m_frames;
    IUndoManager& m_manager;
    IDrawerEventHandler& m_events;
    std::deque<ShapeUndoItem> m_items; ///< Only grows, and its items stay in place: the manager points to them.
};

} // namespace Dravik::Lumetra
