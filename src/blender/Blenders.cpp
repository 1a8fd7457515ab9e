/*
 * Draws a mask onto a frame as one colour, as a second picture or through the brush palette. The
 * factory picks the blender by the initializer's mask type. Blend clips its work to an area in
 * frame coordinates, cuts the mask down to it and has an effect draw at the area's corner on a
 * deep copy. The effects are reconfigured for each run, so each sits behind its own mutex; the
 * weight table is filled in the constructor and only read afterwards.
 */
#include "blender/Blenders.h"

#include <Dravik/Core/Parallel.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraBrush.h>

#include <algorithm>

namespace Dravik::Lumetra::Blender {
namespace {

using Proc::CopyMode;
using Proc::CropInfo;
using Proc::FramePtr;

constexpr int kFull = 255;

void RequireInputs(const FramePtr& frame, const FramePtr& mask)
{
    // The null checks come first, since the format is read through the mask. Gray is required
    // because WeightsOf uses each mask byte as an index into its 256 weights.
    if (!frame || !mask || mask->GetPixelFormat() != PixFmt::Gray)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("Blending needs a frame and an 8-bit mask"));
}

/// `rect` moved by (x, y), as far as it then lies inside `frame`.
CropInfo MovedInto(const CropInfo& rect, std::int64_t x, std::int64_t y, const Proc::IDataVideo& frame)
{
    // With x = -20, columns 10 to 50 become -10 to 30, of which 0 to 30 remain. The 64-bit offsets
    // let Blend negate even the lowest 32-bit offset without overflow.
    return CropInfo::Clipped(rect.Left + x, rect.Right + x, rect.Top + y, rect.Bottom + y, frame.GetFrameInfo());
}

class BlendersFactory final : public IBlendersFactory, public RefCountImpl
{
public:
    explicit BlendersFactory(Ptr<Proc::IEffectFactory> effects) : m_effects(std::move(effects)) {}

    Ptr<IBlender> CreateBlender(const IBlender::Initializer& initializer) const override
    {
        switch (initializer.Type) {
        case IBlender::Initializer::MaskType::Palette:
            return BlenderPalette::Create(m_effects, initializer);
        case IBlender::Initializer::MaskType::Frame:
            return BlenderFrame::Create(m_effects, initializer);
        }
        const std::string type = std::to_string(static_cast<std::int32_t>(initializer.Type));
        DRAVIK_THROW(LumetraException() << TagDescription("Unknown mask type (" + type + ")!"));
    }

private:
    Ptr<Proc::IEffectFactory> m_effects;
};

} // namespace

Ptr<IBlendersFactory> IBlendersFactory::Create(const Ptr<Proc::IEffectFactory>& effects)
{
    return MakeRef<BlendersFactory>(effects);
}

IBlender::Initializer BackgroundVeil()
{
    constexpr std::uint8_t kOpacity = 166;
    IBlender::Initializer veil(IBlender::Initializer::MaskType::Frame, Proc::Color::White());
    // The reversed range turns mask value 0 into weight 255, 200 into 55 and 255 into 0, so the
    // veil is strongest where the mask is empty. It also counts as a range in BlenderFrame, which
    // then ignores the rectangle.
    return veil.SetOpacity(kOpacity).SetRangeMin(kFull).SetRangeMax(0);
}

SharedEffect::SharedEffect(const Proc::IEffectFactory& effects, const char* classId)
    : m_effect(effects.CreateTwoInputEffect(classId))
{}

FramePtr SharedEffect::Run(const Proc::Settings& settings, FramePtr frame, const FramePtr& second) const
{
    // Held over both calls: were it released after SetSettings, another thread could put in its
    // own settings before Process runs.
    const std::scoped_lock lock(m_mutex);
    m_effect->SetSettings(settings);
    m_effect->Process(frame, second);
    return frame;
}

Core::Property SharedEffect::GetProperty() const
{
    const std::scoped_lock lock(m_mutex);
    return m_effect->GetProperty();
}

Ptr<IBlender> BlenderFrame::Create(const Ptr<Proc::IEffectFactory>& effects, const Initializer& initializer)
{
    return new BlenderFrame(*effects, initializer);
}

BlenderFrame::BlenderFrame(const Proc::IEffectFactory& effects, const Initializer& initializer)
    : IBlender(initializer),
      m_imageBlender(effects, Proc::SettingsEffectImageBlender::CLASS_ID),
      m_alphaInserter(effects, Proc::SettingsEffectAlphaInserter::CLASS_ID)
{
    for (int value = 0; value <= kFull; ++value) {
        // Signed arithmetic lets the range run downwards. A range of 50 to 150 takes 128 to 128 *
        // 100 / 255 + 50 = 100, with the fraction dropped.
        const int ranged = value * (initializer.RangeMax - initializer.RangeMin) / kFull + initializer.RangeMin;
        // Adding 127 rounds to the nearest: with alpha 120, 129 gives 15607 / 255 = 61, where
        // plain division would give 60.
        m_weights[value] = static_cast<std::uint8_t>((ranged * initializer.Color.Alpha + kFull / 2) / kFull);
    }
}

bool BlenderFrame::IsRanged() const
{
    return GetInitializer().RangeMin != 0 || GetInitializer().RangeMax != kFull;
}

FramePtr BlenderFrame::WeightsOf(const FramePtr& mask) const
{
    // The table would map every value to itself here, so the mask serves as its own weights and no
    // plane is allocated.
    if (!IsRanged() && GetInitializer().Color.IsOpaque())
        return mask;

    FramePtr weights = Proc::DataVideoFF::Create(PixFmt::Gray, mask->GetFrameInfo());
    const Proc::ConstPlane from = mask->GetPlane();
    const Proc::Plane to = weights->GetWritablePlane();
    Core::ForEachBand(from.Height, from.Width, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y)
            std::transform(from.Row(y), from.Row(y) + from.Width, to.Row(y),
                           [this](std::uint8_t value) { return m_weights[value]; });
    });
    return weights;
}

FramePtr BlenderFrame::Blend(const FramePtr& frame, const FramePtr& mask, const CropInfo& rect,
                             const FramePtr& colorFrame, std::int32_t offsetX, std::int32_t offsetY) const
{
    const Initializer& initializer = GetInitializer();
    // Every weight would be 0, so there is nothing to draw. The caller gets its own frame back,
    // not a copy as from the returns below.
    if (initializer.Color.Alpha == 0)
        return frame;
    RequireInputs(frame, mask);

    // A range gives weight to unpainted pixels too, so no rectangle bounds it.
    const std::int64_t x = IsRanged() ? 0 : offsetX;
    const std::int64_t y = IsRanged() ? 0 : offsetY;
    CropInfo area = frame->GetRect().Intersected(mask->GetRect());
    if (!IsRanged())
        area = area.Intersected(rect);
    if (colorFrame)
        area = area.Intersected(MovedInto(colorFrame->GetRect(), x, y, *frame));
    if (area.IsEmpty())
        return frame->Copy(CopyMode::Deep);

    const FramePtr weights = WeightsOf(mask->View(area));
    // The picture is cut in its own coordinates, so the offsets are taken off again: at offset 30,
    // frame column 30 is its column 0. The area was limited to the picture above, so the cut is as
    // large as the weights.
    FramePtr layer =
        colorFrame ? colorFrame->View(MovedInto(area, -x, -y, *colorFrame))
                   : Proc::DataVideoFF::Create(frame->GetPixelFormat(), weights->GetFrameInfo(), initializer.Color);
    // A layer with alpha of its own has the weights worked in by the alpha inserter; one without
    // carries them as an extra plane.
    if (layer->HasAlpha())
        layer = m_alphaInserter.Run(Proc::SettingsEffectAlphaInserter(), std::move(layer), weights);
    else
        layer->SetExtraPlane(0, weights);

    const Proc::SettingsEffectImageBlender settings(static_cast<int>(area.Left), static_cast<int>(area.Top),
                                                    initializer.Opacity,
                                                    Proc::SettingsEffectImageBlender::BlendAlphaMode::KeepFirst);
    return m_imageBlender.Run(settings, frame->Copy(CopyMode::Deep), layer);
}

Core::Property BlenderFrame::GetProperty() const
{
    return m_imageBlender.GetProperty();
}

Ptr<IBlender> BlenderPalette::Create(const Ptr<Proc::IEffectFactory>& effects, const Initializer& initializer)
{
    return new BlenderPalette(*effects, initializer);
}

BlenderPalette::BlenderPalette(const Proc::IEffectFactory& effects, const Initializer& initializer)
    : IBlender(initializer), m_paletteBlender(effects, Proc::SettingsEffectBlendPalette::CLASS_ID)
{}

FramePtr BlenderPalette::Blend(const FramePtr& frame, const FramePtr& mask, const CropInfo& rect,
                               const FramePtr& /*colorFrame*/, std::int32_t /*offsetX*/, std::int32_t /*offsetY*/) const
{
    RequireInputs(frame, mask);
    // The rectangle bounds the area here whatever the range, because this blender uses neither the
    // range nor the colour and opacity of its initializer.
    const CropInfo area = rect.Intersected(frame->GetRect()).Intersected(mask->GetRect());
    if (area.IsEmpty())
        return frame->Copy(CopyMode::Deep);

    Proc::SettingsEffectBlendPalette settings;
    settings.SetPalette(ILumetraBrush::GetPalette());
    settings.SetAlpha(kFull);
    settings.SetPositionX(static_cast<int>(area.Left));
    settings.SetPositionY(static_cast<int>(area.Top));
    return m_paletteBlender.Run(settings, frame->Copy(CopyMode::Deep), mask->View(area));
}

Core::Property BlenderPalette::GetProperty() const
{
    return m_paletteBlender.GetProperty();
}

} // namespace Dravik::Lumetra::Blender
