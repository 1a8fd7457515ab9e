#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/ILumetraVideoInfoProvider.h>
#include <Lumetra/Shapes/ShapeInfo.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// The area that shapes are drawn on. It follows the picture of each new step unless it is set.
class LUMETRA_API IDrawableItemHandler
{
public:
    virtual ~IDrawableItemHandler() = default;

    virtual void SetDrawableFrameInfo(const Conf::FrameInfo& info) = 0;
    virtual const Conf::FrameInfo& GetDrawableFrameInfo() const = 0;
};

/// The shapes on the picture, each with its own list of states. A shape is never taken out: removing it, or undoing its
/// creation, leaves it hidden, so its `Index` names it for good.
///
/// `kinds` is a set of `ShapeType` bits, `shape` a shape's `Index`, and `state` a position in its list, with `kNoIndex`
/// for the current one. A shape or state that does not exist throws `LumetraError::InvalidInput`, with the index in the
/// description, before anything changes.
/// Returned handles and frames are the history's own: clone them to edit them.
class LUMETRA_API ILumetraShape : public virtual IDrawableItemHandler, public virtual ILumetraVideoInfoProvider
{
public:
    /// Records an undoable change. A negative `Index` makes a new shape, stacked on top when its `ZValue` is 0. Any
    /// other adds a state to that shape, unless nothing differs. Without `frame` the state keeps the previous pixels.
    virtual void AddShape(const ShapeInfo& shape, const Proc::FramePtr& frame) = 0;

    /// Adds the shapes as one undo step, in a transaction of its own; inside an open transaction, as part of that.
    virtual void AddShapes(const std::vector<ShapeInfo>& shapes) = 0;

    /// Replaces the shape's current state without making an undo step.
    virtual void ChangeShape(const ShapeInfo& shape) = 0;

    /// Hides the visible shapes of these kinds as one undo step, in a transaction of its own or as part of an open one;
    /// a group only goes by its own kind. Returns whether any shape was hidden.
    virtual bool RemoveShapes(ShapeType kinds) = 0;

    /// In these four a group matches when one of its members does.
    virtual std::uint64_t GetShapeCount(ShapeType kinds) const = 0;
    virtual std::uint64_t GetVisibleShapeCount(ShapeType kinds) const = 0;
    virtual std::vector<ShapeInfo> GetShapes(ShapeType kinds) const = 0;
    virtual std::vector<ShapeInfo> GetVisibleShapes(ShapeType kinds) const = 0;

    virtual std::uint32_t GetShapeCurrentIndex(std::uint32_t shape) const = 0;

    /// The reference holds until the history next changes.
    virtual const ShapeInfo& GetShapeInfo(std::uint32_t shape, std::uint32_t state) const = 0;

    /// The pixels of a state, or null when it has none.
    virtual Proc::FramePtr GetShapeVideo(std::uint32_t shape, std::uint32_t state) const = 0;

    /// Where the history keeps those pixels, or `kNoIndex`. States with the same index show the same pixels.
    virtual std::uint32_t GetShapeFrameIndex(std::uint32_t shape, std::uint32_t state) const = 0;
};

} // namespace Dravik::Lumetra
