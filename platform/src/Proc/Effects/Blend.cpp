#include "Proc/Effects/Families.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Pixels.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Proc/Settings/Frame.h>

#include <cstring>

namespace Dravik::Proc {
namespace {

using BlendAlphaMode = SettingsEffectImageBlender::BlendAlphaMode;

/// Calls `draw(canvas, part)` with views of one size: where the layer at (x, y) meets the result, and that part of it.
template <class Draw>
FramePtr DrawLayer(const FramePtr& source, const IDataVideo& layer, std::int64_t x, std::int64_t y, const Draw& draw)
{
    const CropInfo covered =
        CropInfo::Clipped(x, x + layer.GetWidth(), y, y + layer.GetHeight(), source->GetFrameInfo());
    if (covered.IsEmpty())
        return source;
    FramePtr result = source->IsExclusive() ? source : source->Copy(CopyMode::Deep);
    const CropInfo part =
        CropInfo::Clipped(-x, source->GetWidth() - x, -y, source->GetHeight() - y, layer.GetFrameInfo());
    draw(*result->View(covered), *layer.View(part));
    return result;
}

/// Gives a row the alpha of the layer over it, and turns each weight into the layer's share of that alpha.
void ComposeAlpha(std::uint8_t* firstAlphaByte, std::vector<std::uint8_t>& weights)
{
    for (std::size_t x = 0; x < weights.size(); ++x) {
        std::uint8_t& alpha = firstAlphaByte[4 * x];
        const int weight = weights[x];
        if (alpha == 255 || weight == 0)
            continue;
        const int total = 255 * weight + alpha * (255 - weight);
        alpha = Div255(static_cast<std::uint16_t>(total));
        weights[x] = static_cast<std::uint8_t>((255 * 255 * weight + total / 2) / total);
    }
}

void ScaleWeights(std::vector<std::uint8_t>& weights, std::uint8_t opacity)
{
    for (std::uint8_t& weight : weights)
        weight = Div255(weight * opacity);
}

void BlendRows(IDataVideo& canvas, const IDataVideo& layer, const SettingsEffectImageBlender& settings, Job& job)
{
    const PixFmtDescription& format = canvas.GetFormatDescription();
    const bool compose = format.HasAlpha() && settings.GetBlendAlphaMode() == BlendAlphaMode::Compose;
    const FramePtr sideMask = layer.GetExtraPlane(0);
    const RowConverter extractAlpha = RowConverter::AlphaOf(layer.GetFormatDescription());
    const ConstPlane from = layer.GetPlane();
    const Plane to = canvas.GetWritablePlane();

    job.ForEachBand(canvas, [&](std::uint32_t begin, std::uint32_t end) {
        RowMixer mix(layer.GetFormatDescription(), format, canvas.GetWidth());
        std::vector<std::uint8_t> weights(canvas.GetWidth());
        for (std::uint32_t y = begin; y < end; ++y) {
            if (layer.HasAlpha())
                extractAlpha(from.Row(y), weights.data(), weights.size());
            else if (sideMask)
                std::memcpy(weights.data(), sideMask->GetPlane().Row(y), weights.size());
            else
                std::memset(weights.data(), 255, weights.size());
            ScaleWeights(weights, static_cast<std::uint8_t>(settings.GetAlpha()));
            if (compose)
                ComposeAlpha(to.GetOffsetPtr(format.Alpha, y), weights);
            mix(to.Row(y), from.Row(y), weights.data());
        }
    });
}

FramePtr BlendImage(const FramePtr& source, const ConstFramePtr& layer, const SettingsEffectImageBlender& settings,
                    Job& job)
{
    const BlendAlphaMode mode = settings.GetBlendAlphaMode();
    if (mode != BlendAlphaMode::Compose && mode != BlendAlphaMode::KeepFirst)
        ThrowEffectError("SettingsVideoBlender: unknown BlendAlphaMode");
    if (settings.GetAlpha() == 0)
        return source;
    return DrawLayer(source, *layer, settings.GetPositionX(), settings.GetPositionY(),
                     [&](IDataVideo& canvas, const IDataVideo& part) { BlendRows(canvas, part, settings, job); });
}

using Tints = std::array<Color, 256>;

template <class Layout>
void TintRow(std::uint8_t* pixel, const std::uint8_t* indices, std::size_t count, const Tints& tints)
{
    for (std::size_t x = 0; x < count; ++x, pixel += Layout::kBytes) {
        const Color tint = tints[indices[x]];
        if (tint.Alpha == 0)
            continue;
        const Color old = Layout::Load(pixel);
        Layout::Store(pixel, {MixByte(old.Red, tint.Red, tint.Alpha), MixByte(old.Green, tint.Green, tint.Alpha),
                              MixByte(old.Blue, tint.Blue, tint.Alpha), old.Alpha});
    }
}

FramePtr BlendPalette(const FramePtr& source, const ConstFramePtr& mask, const SettingsEffectBlendPalette& settings,
                      Job& job)
{
    RequireMask(mask.get());
    Tints tints;
    tints.fill(Color::Transparent());
    for (const auto& [index, color] : settings.GetPalette())
        tints[index] = {color.Red, color.Green, color.Blue, Div255(color.Alpha * settings.GetAlpha())};

    return DrawLayer(source, *mask, settings.GetPositionX(), settings.GetPositionY(),
                     [&](IDataVideo& canvas, const IDataVideo& part) {
                         const ConstPlane indices = part.GetPlane();
                         const Plane to = canvas.GetWritablePlane();
                         job.ForEachBand(canvas, [&](std::uint32_t begin, std::uint32_t end) {
                             WithLayout(canvas.GetPixelFormat(), [&]<class Layout>(Layout) {
                                 for (std::uint32_t y = begin; y < end; ++y)
                                     TintRow<Layout>(to.Row(y), indices.Row(y), indices.Width, tints);
                             });
                         });
                     });
}

/// Keeps its palette through settings that have none, so that a caller can pass just the position each time.
class PaletteEffect final : public KernelEffect<decltype(BlendPalette)>
{
public:
    PaletteEffect() : KernelEffect(BlendPalette) {}

    void SetSettings(const Settings& settings) override
    {
        auto next = dynamic_cast<const SettingsEffectBlendPalette&>(settings);
        if (next.GetPalette().empty())
            next.SetPalette(m_settings.GetPalette());
        m_settings = next;
    }
};

} // namespace

void AddBlendEffects(IEffectFactory& factory)
{
    AddEffect(factory, BlendImage);
    factory.Register(PaletteEffect::kInputs, SettingsEffectBlendPalette::CLASS_ID, ImplNames::DEFAULT,
                     [] { return MakeRef<PaletteEffect>(); });
}

} // namespace Dravik::Proc
