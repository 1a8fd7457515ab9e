#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>
#include <Lumetra/Shapes/Stroke.h>

namespace Dravik::Lumetra {

namespace RectangleInfoDetailsBase {

/// The block of a shape that fills a box.
struct LUMETRA_API RenderingTypeRectangleBase : RenderingTypeBaseToolIdRemovable
{
    double Width = 0.25;  ///< Fraction of the frame's width.
    double Height = 0.25; ///< Fraction of the frame's height.

    bool operator==(const RenderingTypeRectangleBase& other) const;

    void Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose) override;
    void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position) override;
    void Crop(const Conf::FrameInfo& frame, const ROI& region) override;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

/// A box with a stroke around it.
struct LUMETRA_API RenderingTypeStrokedBox : RenderingTypeRectangleBase, LineInfoBaseDetails::RenderingTypeLineBase
{
    bool operator==(const RenderingTypeStrokedBox& other) const;

    void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position) override;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace RectangleInfoDetailsBase

namespace MarkerInfoDetails {
using RenderingType = RectangleInfoDetailsBase::RenderingTypeRectangleBase;
}

namespace EllipseInfoDetails {
using RenderingType = RectangleInfoDetailsBase::RenderingTypeStrokedBox;
}

namespace RectangleInfoDetails {

struct LUMETRA_API RenderingType : RectangleInfoDetailsBase::RenderingTypeStrokedBox
{
    double Radius = 0; ///< Of the corners, in a unit of the host's choice.

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace RectangleInfoDetails

namespace BalloonInfoDetails {

struct LUMETRA_API RenderingType : RectangleInfoDetailsBase::RenderingTypeRectangleBase
{
    /// The sides of a new balloon. They follow the picture like any other size.
    static constexpr double kNotSized = -1;

    bool AdjustSizeByText = false;

    RenderingType() { Width = Height = kNotSized; }

    bool operator==(const RenderingType& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace BalloonInfoDetails

/// A highlighted box, without a stroke.
struct LUMETRA_API MarkerInfo final : ShapeInfoT<MarkerInfo, MarkerInfoDetails::RenderingType, ShapeType::Marker>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

struct LUMETRA_API EllipseInfo final : ShapeInfoT<EllipseInfo, EllipseInfoDetails::RenderingType, ShapeType::Ellipse>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

struct LUMETRA_API RectangleInfo final
    : ShapeInfoT<RectangleInfo, RectangleInfoDetails::RenderingType, ShapeType::Rectangle>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

/// A speech balloon.
struct LUMETRA_API BalloonInfo final : ShapeInfoT<BalloonInfo, BalloonInfoDetails::RenderingType, ShapeType::Balloon>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
