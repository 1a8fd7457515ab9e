/*
 * Lays a second picture over a frame, either an image with its own opacity or a mask of indices
 * that a palette turns into tints. Both effects go through DrawLayer, which clips the layer to the
 * frame, decides whether the source needs copying and hands each visible row to a brush. The image
 * brush works out one weight per pixel and mixes by it; the palette brush looks up one tint per
 * index. A brush blends with the pixels already in the target, so a row has to be copied before it
 * is painted.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Pixels.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Proc/Settings/Frame.h>

#include <cstring>
#include <span>

namespace Dravik::Proc {
namespace {

using BlendAlphaMode = SettingsEffectImageBlender::BlendAlphaMode;

/// Draws a layer at (x, y) in the same pass that copies the source. Each band calls `makeBrush(part)` with the part of
/// the layer that shows, and then `brush(pixels, row)` with the pixels that lie under each row of that part.
template <class MakeBrush>
FramePtr DrawLayer(const FramePtr& source, const IDataVideo& layer, std::int64_t x, std::int64_t y, Job& job,
                   const MakeBrush& makeBrush)
{
    // The same overlap is needed twice, here in the frame's coordinates and below in the layer's.
    // A layer 100 wide at x = -30 over a frame 50 wide covers columns 0 to 50 of the frame and
    // shows its own columns 30 to 80.
    const CropInfo covered =
        CropInfo::Clipped(x, x + layer.GetWidth(), y, y + layer.GetHeight(), source->GetFrameInfo());
    if (covered.IsEmpty())
        return source;
    const FramePtr part =
        layer.View(CropInfo::Clipped(-x, source->GetWidth() - x, -y, source->GetHeight() - y, layer.GetFrameInfo()));
    FramePtr result = InPlaceTarget(source);
    // When the target is the source itself, only the covered rows need a visit. A separate target
    // needs every row, because those outside the layer must still be copied.
    const bool copies = result != source;
    const CropInfo visited = copies ? source->GetRect() : covered;

    const ConstPlane from = source->GetPlane();
    const Plane to = result->GetWritablePlane();
    const std::size_t left = std::size_t{covered.Left} * source->GetFormatDescription().BytesPerPixel;
    job.ForEachBand(visited.Height(), visited.Width(), [&](std::uint32_t begin, std::uint32_t end) {
        // Made once per band, since ImageBrush overwrites its own row of weights and bands must
        // not share it.
        auto brush = makeBrush(*part);
        for (std::uint32_t row = visited.Top + begin; row < visited.Top + end; ++row) {
            if (copies)
                std::memcpy(to.Row(row), from.Row(row), to.Width);
            if (row >= covered.Top && row < covered.Bottom)
                brush(to.GetOffsetPtr(left, row), row - covered.Top);
        }
    });
    return result;
}

/// Gives a row the alpha of the layer over it, and turns each weight into the layer's share of that alpha.
void ComposeAlpha(std::uint8_t* firstAlphaByte, std::span<std::uint8_t> weights)
{
    // Starts at the alpha byte of the first pixel and steps by four, so the canvas must have four
    // bytes per pixel.
    for (std::size_t x = 0; x < weights.size(); ++x) {
        std::uint8_t& alpha = firstAlphaByte[4 * x];
        const int weight = weights[x];
        // Over an opaque pixel the weight already is the share. A zero weight changes nothing, and
        // skipping it also keeps `total` above zero for the division.
        if (alpha == 255 || weight == 0)
            continue;
        // This is 255 times the combined alpha, at most 65025, so it fits 16 bits. Alpha 128 under
        // weight 128 gives 48896: the alpha becomes about 192 and the weight 170. Over alpha 0 the
        // weight becomes 255, so the colour hidden there does not show through.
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

class ImageBrush
{
public:
    // Keeps references to the layer, the canvas format and the settings, so all three must outlive
    // the brush.
    ImageBrush(const IDataVideo& layer, const PixFmtDescription& canvas, const SettingsEffectImageBlender& settings)
        : m_layer(layer),
          m_sideMask(layer.GetExtraPlane(0)),
          m_canvas(canvas),
          m_settings(settings),
          m_extractAlpha(RowConverter::AlphaOf(layer.GetFormatDescription())),
          m_mix(layer.GetFormatDescription(), canvas, layer.GetWidth()),
          m_weights(layer.GetWidth())
    {}

    void operator()(std::uint8_t* pixels, std::uint32_t row)
    {
        const std::uint8_t* colors = m_layer.GetPlane().Row(row);
        // The layer's own alpha comes first, then its extra plane 0, and without either the layer
        // counts as opaque.
        if (m_layer.HasAlpha())
            m_extractAlpha(colors, m_weights.data(), m_weights.size());
        else if (m_sideMask)
            std::memcpy(m_weights.data(), m_sideMask->GetPlane().Row(row), m_weights.size());
        else
            std::memset(m_weights.data(), 255, m_weights.size());
        ScaleWeights(m_weights, static_cast<std::uint8_t>(m_settings.GetAlpha()));
        // Has to follow the scaling, because the new alpha depends on the final weights, and
        // precede the mixing, which needs the shares that ComposeAlpha leaves in their place.
        if (m_canvas.HasAlpha() && m_settings.GetBlendAlphaMode() == BlendAlphaMode::Compose)
            ComposeAlpha(pixels + m_canvas.Alpha, m_weights);
        m_mix(pixels, colors, m_weights.data());
    }

private:
    const IDataVideo& m_layer;
    FramePtr m_sideMask;
    const PixFmtDescription& m_canvas;
    const SettingsEffectImageBlender& m_settings;
    RowConverter m_extractAlpha;
    RowMixer m_mix;
    std::vector<std::uint8_t> m_weights;
};

FramePtr BlendImage(const FramePtr& source, const ConstFramePtr& layer, const SettingsEffectImageBlender& settings,
                    Job& job)
{
    // Checked before the opacity, so an unknown mode throws even when nothing would be drawn.
    const BlendAlphaMode mode = settings.GetBlendAlphaMode();
    if (mode != BlendAlphaMode::Compose && mode != BlendAlphaMode::KeepFirst)
        ThrowEffectError("SettingsVideoBlender: unknown BlendAlphaMode");
    if (settings.GetAlpha() == 0)
        return source;
    return DrawLayer(
        source, *layer, settings.GetPositionX(), settings.GetPositionY(), job,
        [&](const IDataVideo& part) { return ImageBrush(part, source->GetFormatDescription(), settings); });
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
        // The pixel keeps its own alpha; the tint's alpha only says how far the colour moves.
        Layout::Store(pixel, {MixByte(old.Red, tint.Red, tint.Alpha), MixByte(old.Green, tint.Green, tint.Alpha),
                              MixByte(old.Blue, tint.Blue, tint.Alpha), old.Alpha});
    }
}

FramePtr BlendPalette(const FramePtr& source, const ConstFramePtr& mask, const SettingsEffectBlendPalette& settings,
                      Job& job)
{
    RequireMask(mask.get());
    Tints tints;
    // Indices that the palette does not name stay transparent, and TintRow skips them.
    tints.fill(Color::Transparent());
    for (const auto& [index, color] : settings.GetPalette())
        tints[index] = {color.Red, color.Green, color.Blue, Div255(color.Alpha * settings.GetAlpha())};

    // The layout is resolved once here, which leaves the loop over the pixels free of format
    // checks.
    const auto tintRow = WithLayout(source->GetPixelFormat(), []<class Layout>(Layout) { return &TintRow<Layout>; });
    return DrawLayer(source, *mask, settings.GetPositionX(), settings.GetPositionY(), job, [&](const IDataVideo& part) {
        return [&, indices = part.GetPlane()](std::uint8_t* pixels, std::uint32_t row) {
            tintRow(pixels, indices.Row(row), indices.Width, tints);
        };
    });
}

/// Keeps its palette through settings that have none, so that a caller can pass just the position each time.
class PaletteEffect final : public KernelEffect<decltype(BlendPalette)>
{
public:
    PaletteEffect() : KernelEffect(BlendPalette) {}

    void SetSettings(const Settings& settings) override
    {
        // Throws std::bad_cast for settings of another type, before the stored ones are touched.
        auto next = dynamic_cast<const SettingsEffectBlendPalette&>(settings);
        // After a palette that paints index 1 red, settings with just a new position still paint
        // it red. An empty palette therefore cannot clear an earlier one; a palette with a
        // transparent entry can silence an index.
        if (next.GetPalette().empty())
            next.SetPalette(m_settings.GetPalette());
        m_settings = next;
    }
};

} // namespace

void AddBlendEffects(IEffectFactory& factory)
{
    AddEffect(factory, BlendImage);
    // Registered as a class, because BlendPalette alone would lack the SetSettings that carries
    // the palette over.
    factory.Register(PaletteEffect::kInputs, SettingsEffectBlendPalette::CLASS_ID, ImplNames::DEFAULT,
                     [] { return MakeRef<PaletteEffect>(); });
}

} // namespace Dravik::Proc
