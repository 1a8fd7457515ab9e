#pragma once

#include <Lumetra/Shapes/ShapeInfo.h>
#include <Lumetra/Shapes/ShapeInfoT.h>

#include <vector>

namespace Dravik::Lumetra {

namespace GroupInfoDetails {

struct LUMETRA_API RenderingType : RenderingTypeBase
{
    /// The members. A copy of the block clones them, so two groups never share one; loading appends to them.
    std::vector<ShapeInfo> Items;

    RenderingType() = default;
    RenderingType(const RenderingType& other);
    RenderingType(RenderingType&&) = default;
    RenderingType& operator=(const RenderingType& other);
    RenderingType& operator=(RenderingType&&) = default;
    ~RenderingType() override = default;

    bool operator==(const RenderingType& other) const;

    /// The members keep their angles, because the group's angle takes the turn.
    void Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose) override;
    void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position) override;
    void Crop(const Conf::FrameInfo& frame, const ROI& region) override;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace GroupInfoDetails

/// Shapes that move as one. Removing, resetting or saving a group changes only its own state.
struct LUMETRA_API GroupInfo final : ShapeInfoT<GroupInfo, GroupInfoDetails::RenderingType, ShapeType::Group>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;

    void Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose) override;
    void Shift(const PositionType::Point& offset) override;
};

} // namespace Dravik::Lumetra
