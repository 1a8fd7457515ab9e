#pragma once

#include <Dravik/Proc/Effect.h>
#include <Lumetra/Blender/IBlender.h>

#include <array>
#include <mutex>

namespace Dravik::Lumetra::Blender {

/// Shows the opacities of a cut-out inverted, as a white veil over the background.
IBlender::Initializer BackgroundVeil();

/// A two-input effect that threads take turns at, so that none runs it with another's settings.
class SharedEffect
{
public:
    SharedEffect(const Proc::IEffectFactory& effects, const char* classId);

    Proc::FramePtr Run(const Proc::Settings& settings, Proc::FramePtr frame, const Proc::FramePtr& second) const;
    Core::Property GetProperty() const;

private:
    mutable std::mutex m_mutex;
    Ptr<Proc::ITwoInputEffectVideo> m_effect;
};

/// Draws a colour, or a second picture, as strongly as the mask says.
class BlenderFrame final : public IBlender, public RefCountImpl
{
public:
    static Ptr<IBlender> Create(const Ptr<Proc::IEffectFactory>& effects, const Initializer& initializer);

    Proc::FramePtr Blend(const Proc::FramePtr& frame, const Proc::FramePtr& mask, const Proc::CropInfo& rect,
                         const Proc::FramePtr& colorFrame, std::int32_t offsetX, std::int32_t offsetY) const override;
    Core::Property GetProperty() const override;

private:
    BlenderFrame(const Proc::IEffectFactory& effects, const Initializer& initializer);

    bool IsRanged() const;
    Proc::FramePtr WeightsOf(const Proc::FramePtr& mask) const;

    SharedEffect m_imageBlender;
    SharedEffect m_alphaInserter;
    std::array<std::uint8_t, 256> m_weights{}; ///< For each mask value, with range and colour alpha applied.
};

/// Draws each mask value in its colour of the brush palette.
class BlenderPalette final : public IBlender, public RefCountImpl
{
public:
    static Ptr<IBlender> Create(const Ptr<Proc::IEffectFactory>& effects, const Initializer& initializer);

    Proc::FramePtr Blend(const Proc::FramePtr& frame, const Proc::FramePtr& mask, const Proc::CropInfo& rect,
                         const Proc::FramePtr& colorFrame, std::int32_t offsetX, std::int32_t offsetY) const override;
    Core::Property GetProperty() const override;

private:
    BlenderPalette(const Proc::IEffectFactory& effects, const Initializer& initializer);

    SharedEffect m_paletteBlender;
};

} // namespace Dravik::Lumetra::Blender
