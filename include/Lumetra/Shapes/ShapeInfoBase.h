#pragma once

#include <Dravik/Core/RefCount.h>
#include <Lumetra/Shapes/InfoTypeBase.h>
#include <Lumetra/Shapes/RenderingTypeBase.h>
#include <Lumetra/Shapes/ShapeType.h>

#include <string>

namespace Dravik::Lumetra {

struct ArrowInfo;
struct BalloonInfo;
struct BorderInfo;
struct EllipseInfo;
struct ForegroundInfo;
struct GroupInfo;
struct LassoInfo;
struct LineInfo;
struct MarkerInfo;
struct PixmapInfo;
struct RectangleInfo;
struct ShapedArrowInfo;
struct TextInfo;

/// A shape of any kind: bookkeeping, current tool, position and the kind's block of parameters, all saved into one
/// flat node. A shape is not locked: do not change one while another thread uses it.
struct LUMETRA_API ShapeInfoBase : RefCountImpl, ToolsId, InfoTypeBase
{
    /// Ties a kind to the class id under which it is saved.
    struct CreatorItem
    {
        ShapeType Type;
        std::string Name;
        Ptr<ShapeInfoBase> (*Create)(IToolsId::Value creatingTool);
    };

    /// These throw `LumetraException` unless the argument names exactly one kind.
    static const CreatorItem& GetCreatorItem(const std::string& classId);
    static const CreatorItem& GetCreatorItem(ShapeType type);

    PositionType Position;

    /// Takes everything but the current tool from `other`, which may be a member of this shape.
    /// For another kind it throws `std::bad_cast` and changes nothing.
    ShapeInfoBase& operator=(const ShapeInfoBase& other);
    /// Compares kind, position, block and the visible part of the bookkeeping, but no tool. Never allocates.
    bool operator==(const ShapeInfoBase& other) const;

    virtual ShapeType GetShapeType() const = 0;
    /// A deep copy, current tool included.
    virtual Ptr<ShapeInfoBase> Clone() const = 0;
    virtual RenderingTypeBase& RenderingSettings() = 0;
    virtual const RenderingTypeBase& RenderingSettings() const = 0;

    /// Whether the kind is in `mask`. A group answers for its direct members, unless the mask is `Group` or `All`.
    bool In(ShapeType mask) const;
    bool IsSaved() const;
    /// Hides the shape and marks it unsaved. With `clearTool`, lines, boxes and texts also drop their current tool.
    void Remove(bool clearTool);
    /// Resets style, position and bookkeeping. The current tool stays, and so do the kind's own parameters, except a
    /// lasso's.
    void Reset() override;

    /// These carry the shape along with the picture, which `frame` and `from` describe before the change.
    virtual void Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose);
    void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to);
    void Crop(const Conf::FrameInfo& frame, const ROI& region);

    /// These move the shape on the picture, in fractions of the frame.
    virtual void Shift(const PositionType::Point& offset);
    void MoveTo(const PositionType::Point& target);

    /// These give the shape as its kind, and throw `LumetraShapeInfoBadCast` for any other.
    ArrowInfo& ToArrowInfo();
    const ArrowInfo& ToArrowInfo() const;
    BalloonInfo& ToBalloonInfo();
    const BalloonInfo& ToBalloonInfo() const;
    BorderInfo& ToBorderInfo();
    const BorderInfo& ToBorderInfo() const;
    EllipseInfo& ToEllipseInfo();
    const EllipseInfo& ToEllipseInfo() const;
    ForegroundInfo& ToForegroundInfo();
    const ForegroundInfo& ToForegroundInfo() const;
    GroupInfo& ToGroupInfo();
    const GroupInfo& ToGroupInfo() const;
    LassoInfo& ToLassoInfo();
    const LassoInfo& ToLassoInfo() const;
    LineInfo& ToLineInfo();
    const LineInfo& ToLineInfo() const;
    MarkerInfo& ToMarkerInfo();
    const MarkerInfo& ToMarkerInfo() const;
    PixmapInfo& ToPixmapInfo();
    const PixmapInfo& ToPixmapInfo() const;
    RectangleInfo& ToRectangleInfo();
    const RectangleInfo& ToRectangleInfo() const;
    ShapedArrowInfo& ToShapedArrowInfo();
    const ShapedArrowInfo& ToShapedArrowInfo() const;
    TextInfo& ToTextInfo();
    const TextInfo& ToTextInfo() const;

    const std::string& GetClassId() const override;
    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;

protected:
    /// The current tool starts as `NONE`, whichever tool creates the shape.
    explicit ShapeInfoBase(IToolsId::Value creatingTool);
    ShapeInfoBase(const ShapeInfoBase&) = default;

    /// The share of an assignment that does not depend on the kind.
    void AssignCommon(const ShapeInfoBase& other);

private:
    virtual void Assign(const ShapeInfoBase& other) = 0;
    virtual bool HasEqualRendering(const ShapeInfoBase& sameKind) const = 0;
};

} // namespace Dravik::Lumetra
