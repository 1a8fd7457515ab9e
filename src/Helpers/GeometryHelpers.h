#pragma once

#include "Helpers/ApplyEffectHelper.h"

namespace Dravik::Lumetra::Helpers {

/// For effects that cut or extend the canvas: shapes stay over the same pixels.
class ShapeCropHelper : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    void ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr& result,
                      const Ptr<const IEffectSettings>& effect) override;
};

/// Clamps the rectangle to the picture, and skips a crop that would keep all of it.
class CropHelper final : public ShapeCropHelper
{
public:
    using ShapeCropHelper::ShapeCropHelper;

    void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) override;
};

/// Pop art splits the picture into quarters, so its sides must be even and not tiny.
class PopArtHelper final : public ShapeCropHelper
{
public:
    using ShapeCropHelper::ShapeCropHelper;

    void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) override;
    void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) override;
};

/// Turns the shapes with the picture.
class TransposeHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    void ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr& result,
                      const Ptr<const IEffectSettings>& effect) override;
};

/// Scales the shapes with the picture, and moves a requested resolution to the step, where saving finds it.
class ResizeHelper final : public ApplyEffectHelper
{
public:
    using ApplyEffectHelper::ApplyEffectHelper;

    void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) override;
    void ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr& result,
                      const Ptr<const IEffectSettings>& effect) override;
};

} // namespace Dravik::Lumetra::Helpers
