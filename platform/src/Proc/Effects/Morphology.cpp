#include "Proc/Effects/Families.h"
#include "Proc/Effects/Masks.h"

#include <Dravik/Proc/Settings/Selection.h>

#include <algorithm>

// A square is filtered one axis at a time. The extreme of three windows that lie side by side is that of a window three
// times as wide, so the passes grow only with the logarithm of the radius. A window beyond the frame is replaced by
// the one on its edge, which adds no pixel that was not meant.

namespace Dravik::Proc {
namespace {

using Operation = SettingsEffectMorphology::Operation;

struct Darkest
{
    std::uint8_t operator()(std::uint8_t a, std::uint8_t b, std::uint8_t c) const
    {
        return std::min(std::min(a, b), c);
    }
};

struct Lightest
{
    std::uint8_t operator()(std::uint8_t a, std::uint8_t b, std::uint8_t c) const
    {
        return std::max(std::max(a, b), c);
    }
};

/// How far apart the three windows are in each pass.
std::vector<std::uint32_t> Strides(std::uint32_t radius)
{
    std::vector<std::uint32_t> strides;
    for (std::uint32_t reach = 0; reach < radius; reach += strides.back())
        strides.push_back(std::min(2 * reach + 1, radius - reach));
    return strides;
}

template <class Extreme>
void Combine(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* target,
             std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        target[i] = Extreme()(a[i], b[i], c[i]);
}

template <class Extreme>
void Widen(const ConstPlane from, const Plane to, std::uint32_t stride, Job& job)
{
    job.ForEachBand(to.Height, to.Width, [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<std::uint8_t> padded(to.Width + 2 * stride);
        std::uint8_t* row = padded.data() + stride;
        for (std::uint32_t y = begin; y < end; ++y) {
            Combine<Extreme>(from.Row(y - std::min(y, stride)), from.Row(y),
                             from.Row(std::min(y + stride, to.Height - 1)), row, to.Width);
            std::fill_n(row - stride, stride, row[0]);
            std::fill_n(row + to.Width, stride, row[to.Width - 1]);
            Combine<Extreme>(row - stride, row, row + stride, to.Row(y), to.Width);
        }
    });
}

template <class Extreme>
FramePtr Filter(FramePtr mask, const std::vector<std::uint32_t>& strides, Job& job)
{
    FramePtr spare;
    for (const std::uint32_t stride : strides) {
        if (!spare || !spare->IsExclusive())
            spare = CreateLike(*mask);
        Widen<Extreme>(mask->GetPlane(), spare->GetWritablePlane(), stride, job);
        mask.swap(spare);
    }
    return mask;
}

FramePtr Morphology(const FramePtr& mask, const SettingsEffectMorphology& settings, Job& job)
{
    RequireMask(mask.get());
    const auto strides =
        Strides(std::min<std::uint32_t>(settings.GetSize(), std::max(mask->GetWidth(), mask->GetHeight())));
    const Operation operation = settings.GetOperation();
    job.ExpectPasses(static_cast<int>(strides.size()) *
                     (operation == Operation::Open || operation == Operation::Close ? 2 : 1));
    switch (operation) {
    case Operation::Erode:
        return Filter<Darkest>(mask, strides, job);
    case Operation::Dilate:
        return Filter<Lightest>(mask, strides, job);
    case Operation::Open:
        return Filter<Lightest>(Filter<Darkest>(mask, strides, job), strides, job);
    case Operation::Close:
        return Filter<Darkest>(Filter<Lightest>(mask, strides, job), strides, job);
    case Operation::None:
        break;
    }
    return mask;
}

} // namespace

void AddMorphologyEffect(IEffectFactory& factory)
{
    AddEffect(factory, Morphology);
}

} // namespace Dravik::Proc
