#pragma once

#include <Dravik/Proc/Color.h>
#include <Lumetra/Shapes/PositionType.h>
#include <Lumetra/Shapes/Transforms.h>

#include <cstdint>

namespace Dravik::Lumetra {

struct ShapeInfoBase;

/// How the sizes of a shape follow the picture. Sizes are fractions of the frame, and `frame` and `from` describe the
/// picture before the change.
struct LUMETRA_API IRenderingType
{
    virtual ~IRenderingType() = default;

    virtual void Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose) = 0;
    /// An uneven resize also turns a slanted shape, which is why this takes the position.
    virtual void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position) = 0;
    virtual void Crop(const Conf::FrameInfo& frame, const ROI& region) = 0;

protected:
    static constexpr double kAspectUnchanged = -1.0;

    /// The frame's height over its width, or `kAspectUnchanged` if the sides do not swap or the frame is empty.
    static double GetTransposeAspect(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose);

    /// Stretches a box that is turned by the position's angle, with its stroke of `thickness` pixels (at least 1
    /// afterwards). Nothing changes if either frame is empty.
    static void ResizeImpl(const Conf::FrameInfo& from, const Conf::FrameInfo& to, double& width, double& height,
                           PositionType& position, std::uint32_t& thickness);

    /// Makes the sizes relative to `region`. A size along which the region has no extent stays.
    static void CropImpl(const Conf::FrameInfo& frame, const ROI& region, double& width, double& height);
};

/// The style that every kind's block of parameters starts from. It has no size that would follow the picture.
struct LUMETRA_API RenderingTypeBase : virtual Tavrin::ISerializable, IRenderingType
{
    Proc::Color Color = Proc::Color::White();
    Proc::Color OutlineColor = Proc::Color::Transparent();
    ScaleType Scale;
    ShearType Shear;
    ProjectionType Projection;
    double ProjectionFactor = 1;

    /// Removes the distortions and makes both colours opaque black, which is not how a new block starts.
    virtual void Reset();
    /// Hides `shape` and marks it unsaved.
    virtual void Remove(ShapeInfoBase& shape, bool clearTool);
    /// Whether a shape with this block counts as saved, given its own flag.
    virtual bool IsSaved(bool shapeSaved) const { return shapeSaved; }

    /// Compares the distortions and ignores the colours.
    bool IsEqualSize(const RenderingTypeBase& other) const;
    bool operator==(const RenderingTypeBase& other) const;

    void Transpose(const Conf::FrameInfo&, const Proc::SettingsEffectTranspose&) override {}
    void Resize(const Conf::FrameInfo&, const Conf::FrameInfo&, PositionType&) override {}
    void Crop(const Conf::FrameInfo&, const ROI&) override {}

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

/// The style of the kinds whose removal can also take the shape away from its current tool.
struct LUMETRA_API RenderingTypeBaseToolIdRemovable : RenderingTypeBase
{
    void Remove(ShapeInfoBase& shape, bool clearTool) override;
};

} // namespace Dravik::Lumetra
