/*
 * Runs a package's two effect lists over a region of the picture and blends the two layers through
 * a painted or a shape mask. Compose first has DropStale clear the cached frames that no longer
 * fit and store the new settings, then makes the missing layers and lays one over the other.
 * GetShapeMask reads the settings from the cache and not from its caller, so it relies on
 * DropStale having run. Layers and output are in coordinates of the region, while the painted
 * rectangle is in those of the picture.
 */
#include "Painters/PackageLayers.h"

#include "Helpers/TwoInputHelpers.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Geometry.h>

#include <algorithm>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;
using Proc::SettingsResizer;
using Layers = SettingsEffectMaskBlender::SizeOptimization;

constexpr int kFullWeight = 255;
constexpr Proc::ResizerFrameSize kReducedSize{1024, 768};
constexpr std::uint32_t kMinWidthToReduce = 5;

bool Reduces(const SettingsEffectMaskBlender& package, Layers layer)
{
    // The mode is read as a set of bits, so the answer for one layer does not depend on the other.
    return (Core::ToUnderlying(package.GetOptimizationMode()) & Core::ToUnderlying(layer)) != 0;
}

FramePtr Enlarge(FramePtr layer, const Conf::FrameInfo& size)
{
    // Odd sides are rounded up to even ones for the resizer, and the view below cuts the extra
    // column or row off again: a width of 1023 is enlarged to 1024 and shown as 1023.
    const Proc::ResizerFrameSize even{size.Width + size.Width % 2, size.Height + size.Height % 2, size.AspectX,
                                      size.AspectY};
    layer = Proc::RunEffect(SettingsResizer(even, SettingsResizer::ResizeMode::Stretch), std::move(layer));
    return layer->View(CropInfo::Whole(size));
}

/// `inner` as seen from the corner of `outer`.
CropInfo Within(const CropInfo& inner, const CropInfo& outer)
{
    // `inner` must not start left of or above `outer`, or the differences fall below zero.
    return {inner.Left - outer.Left, inner.Right - outer.Left, inner.Top - outer.Top, inner.Bottom - outer.Top};
}

/// Lays the part `rect` of `upper` over `lower`, through a mask of that rectangle's size if there is one.
FramePtr LayOver(const FramePtr& lower, const FramePtr& upper, const CropInfo& rect, const FramePtr& mask, int weight)
{
    using Blend = Proc::SettingsEffectImageBlender;
    // The part is cut out before it meets the mask, so that both have the size of `rect`; the
    // blend then gets the corner of `rect` as its place in `lower`.
    FramePtr part = upper->View(rect);
    if (mask)
        Helpers::BlendHelper::PrepareBlendInputs(part, mask);
    const Blend blend(static_cast<int>(rect.Left), static_cast<int>(rect.Top), weight,
                      Blend::BlendAlphaMode::KeepFirst);
    return Proc::RunEffect(blend, lower, part);
}

} // namespace

bool HasNoEffects(const SettingsEffectMaskBlender& package)
{
    return package.GetForegroundEffects().empty() && package.GetBackgroundEffects().empty();
}

PackageLayers::PackageLayers(ILumetraDrawer& drawer, std::shared_ptr<ICacheInfo>& slot)
    : m_drawer(drawer), m_cache(std::dynamic_pointer_cast<CacheEffectsPackageWithBrush>(slot))
{
    // The cast gives null for an empty slot and also for a record of another type, which is then
    // replaced. Slot and painter share the new record, so the next painter given this slot finds
    // the layers.
    if (!m_cache)
        slot = m_cache = std::make_shared<CacheEffectsPackageWithBrush>();
}

PackageLayers::Output PackageLayers::Compose(const SettingsEffectMaskBlender& package, const Input& input)
{
    // This has to come before any use of the cache, as what is still there afterwards is taken as
    // valid.
    DropStale(package, input);
    const FramePtr picture = input.Picture->View(input.Region);
    const bool painted = !input.PaintedRect.IsEmpty();
    if (painted && HasNoEffects(package))
        return {picture, nullptr};

    // Each layer is made only if it was dropped, so a change to the foreground effects alone
    // leaves the background as it is.
    if (!m_cache->Background)
        m_cache->Background = MakeLayer(picture, package.GetBackgroundEffects(), Reduces(package, Layers::Background));
    if (!m_cache->Foreground)
        m_cache->Foreground = MakeLayer(picture, package.GetForegroundEffects(), Reduces(package, Layers::Foreground));

    // A painted mask reveals the foreground, and a shape the background.
    const bool external = package.GetUseExternalMask();
    FramePtr lower = external ? m_cache->Background : m_cache->Foreground;
    FramePtr upper = external ? m_cache->Foreground : m_cache->Background;
    const int strength = std::clamp(package.GetBlendingStrength(), 0, kFullWeight);
    // At strength 0 an external mask without paint shows the background alone, so the blend is
    // skipped.
    if (external && strength == 0 && !painted)
        return {lower, lower};

    const bool swaps = package.GetSwapFramesIfMaskFound();
    // Only the local pointers change places. The cached layers keep their roles for the next call.
    if (swaps && painted)
        lower.swap(upper);
    // A strength of 55 gives a weight of 200, but stays 55 when swapping is on and nothing is
    // painted, since the layers were not swapped then.
    const int weight = swaps && !painted ? strength : kFullWeight - strength;

    const CropInfo area = painted ? input.PaintedRect : input.Picture->GetRect();
    const CropInfo shown = area.Intersected(input.Region);
    if (shown.IsEmpty())
        return {lower, lower};
    // The mask is cut relative to the area and the layer relative to the region. With an area from
    // column 100 to 500 and a region from 300 to 800, columns 300 to 500 are shown: 200 to 400 of
    // the shape mask, and 0 to 200 of the layers.
    const FramePtr mask = external ? input.PaintedMask : GetShapeMask(*input.Picture, area)->View(Within(shown, area));
    return {LayOver(lower, upper, Within(shown, input.Region), mask, weight), lower};
}

void PackageLayers::DropStale(const SettingsEffectMaskBlender& package, const Input& input)
{
    CacheEffectsPackageWithBrush& cache = *m_cache;
    const bool sameInput = cache.Revision == input.Revision && cache.Region == input.Region;
    const auto sameSize = [&](Layers layer) { return Reduces(cache.Settings, layer) == Reduces(package, layer); };

    // A layer depends on the picture, the region, its own effects and whether it is reduced. A
    // change in any of these drops it.
    if (!sameInput || !sameSize(Layers::Background) || !cache.Settings.IsBgEffectsEqual(package))
        cache.Background = nullptr;
    if (!sameInput || !sameSize(Layers::Foreground) || !cache.Settings.IsFgEffectsEqual(package))
        cache.Foreground = nullptr;
    // A new revision or region does not drop the shape mask. GetShapeMask compares frame
    // information instead.
    if (package.GetUseExternalMask() || !cache.Settings.IsAlphaEqual(package))
        cache.Mask = nullptr;

    // Stored last, because the comparisons above need the values of the previous call.
    cache.Settings = package;
    cache.Revision = input.Revision;
    cache.Region = input.Region;
}

FramePtr PackageLayers::MakeLayer(const FramePtr& picture, const ConstEffectList& effects, bool reduce) const
{
    // The choice is made once for both resizes, so a layer that was not reduced is not enlarged
    // either.
    reduce = reduce && picture->GetWidth() >= kMinWidthToReduce;
    FramePtr layer = picture;
    if (reduce)
        layer = Proc::RunEffect(SettingsResizer(kReducedSize, SettingsResizer::ResizeMode::Fit), layer);
    // Effects run in list order, each on the result of the one before.
    for (const Ptr<const IEffectSettings>& effect : effects)
        layer = ApplyNow(m_drawer, effect, std::move(layer));
    if (reduce)
        layer = Enlarge(std::move(layer), picture->GetFrameInfo());
    return InFormatOf(*picture, std::move(layer));
}

// The shape spans the whole area, however little of that a preview shows.
FramePtr PackageLayers::GetShapeMask(const Proc::IDataVideo& picture, const CropInfo& area)
{
    const FramePtr canvas = picture.View(area);
    // The area follows the painted rectangle, so a stroke that makes it larger also has the mask
    // made anew.
    if (!m_cache->Mask || m_cache->Mask->GetFrameInfo() != canvas->GetFrameInfo())
        m_cache->Mask = Proc::RunEffect(m_cache->Settings.GetAlpha(), canvas);
    return m_cache->Mask;
}

} // namespace Dravik::Lumetra::Painters
