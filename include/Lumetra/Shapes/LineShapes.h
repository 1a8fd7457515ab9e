#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>
#include <Lumetra/Shapes/Stroke.h>

namespace Dravik::Lumetra {

namespace LineInfoDetails {

struct LUMETRA_API RenderingType : RenderingTypeBaseToolIdRemovable, LineInfoBaseDetails::RenderingTypeLineBase
{
    double Length = 0.25; ///< Fraction of the frame's width, whichever way the line points.

    bool operator==(const RenderingType& other) const;

    void Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose) override;
    void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position) override;
    void Crop(const Conf::FrameInfo& frame, const ROI& region) override;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace LineInfoDetails

namespace ArrowInfoDetails {

/// The decoration at one end. The values are the host's.
enum class ArrowType : std::int32_t
{
    DefaultTail = 0,
    DefaultHead = 2,
};

struct LUMETRA_API RenderingType : LineInfoDetails::RenderingType
{
    ArrowType ArrowTypeHead = ArrowType::DefaultHead;
    ArrowType ArrowTypeTail = ArrowType::DefaultTail;

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace ArrowInfoDetails

namespace ShapedArrowInfoDetails {

/// The values are the host's.
enum class ArrowFigure : std::int32_t
{
    Default = 0,
};

struct LUMETRA_API RenderingType : LineInfoDetails::RenderingType
{
    ArrowFigure ArrowShape = ArrowFigure::Default;

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace ShapedArrowInfoDetails

/// A straight line.
struct LUMETRA_API LineInfo final : ShapeInfoT<LineInfo, LineInfoDetails::RenderingType, ShapeType::Line>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

/// A line with a decoration at each end.
struct LUMETRA_API ArrowInfo final : ShapeInfoT<ArrowInfo, ArrowInfoDetails::RenderingType, ShapeType::Arrow>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

/// A line drawn as one of several arrow figures.
struct LUMETRA_API ShapedArrowInfo final
    : ShapeInfoT<ShapedArrowInfo, ShapedArrowInfoDetails::RenderingType, ShapeType::ShapedArrow>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
