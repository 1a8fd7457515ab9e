#include "Proc/Effects/Families.h"
#include "Proc/Effects/Mat.h"
#include "Proc/Effects/Pixels.h"

#include <Dravik/Proc/Settings/Selection.h>

#include <algorithm>

namespace Dravik::Proc {
namespace {

/// The colours that the fill spreads over.
class Tolerance
{
public:
    Tolerance(Color seed, const SettingsEffectFloodFill& settings)
        : m_seed(seed),
          m_below(std::clamp(settings.GetDiffLower(), 0, 255)),
          m_span(m_below + std::clamp(settings.GetDiffUpper(), 0, 255))
    {}

    bool Admits(Color color) const
    {
        return IsNear(color.Red, m_seed.Red) && IsNear(color.Green, m_seed.Green) && IsNear(color.Blue, m_seed.Blue);
    }

private:
    bool IsNear(int value, int seed) const { return static_cast<unsigned>(value - seed + m_below) <= m_span; }

    Color m_seed;
    int m_below;
    unsigned m_span;
};

/// Pixels of a row that touch the fill and have yet to be looked at.
struct Span
{
    std::uint32_t Y;
    std::uint32_t Left;
    std::uint32_t Right;
};

/// Marks what the fill reaches in `reached`, which starts out 0, and returns its bounds.
template <class Layout>
CropInfo Spread(const IDataVideo& frame, const Plane reached, const SettingsEffectFloodFill& settings, const Job& job)
{
    const std::uint32_t seedX = settings.GetX();
    const std::uint32_t seedY = settings.GetY();
    if (seedX >= frame.GetWidth() || seedY >= frame.GetHeight())
        return CropInfo::Empty();
    const Tolerance tolerance(frame.GetPixel(seedX, seedY), settings);
    const std::uint32_t diagonal = settings.GetConnectivity() == SettingsEffectFloodFill::Connectivity::Eight ? 1 : 0;
    const ConstPlane pixels = frame.GetPlane();

    CropInfo bounds = CropInfo::Empty();
    for (std::vector<Span> pending{{seedY, seedX, seedX + 1}}; !pending.empty(); job.CheckStop()) {
        const Span span = pending.back();
        pending.pop_back();
        std::uint8_t* marks = reached.Row(span.Y);
        const auto admits = [&, row = pixels.Row(span.Y)](std::uint32_t x) {
            return tolerance.Admits(Layout::Load(row + x * Layout::kBytes));
        };

        for (std::uint32_t x = span.Left; x < span.Right; ++x) {
            if (marks[x] != 0 || !admits(x))
                continue;
            // A run is always filled whole, so this one holds no marks yet.
            std::uint32_t left = x;
            while (left > 0 && admits(left - 1))
                --left;
            while (x < reached.Width && admits(x))
                ++x;
            std::fill(marks + left, marks + x, 255);
            bounds.Align({left, x, span.Y, span.Y + 1});
            for (const std::uint32_t y : {span.Y - 1, span.Y + 1})
                if (y < reached.Height)
                    pending.push_back({y, left - std::min(left, diagonal), std::min(x + diagonal, reached.Width)});
        }
    }
    return bounds;
}

FramePtr FloodFill(const FramePtr& frame, SettingsEffectFloodFill& settings, Job& job)
{
    FramePtr mask = DataVideoFF::Create(PixFmt::Gray, frame->GetFrameInfo(), Color::Black());
    const CropInfo bounds = WithLayout(frame->GetPixelFormat(), [&]<class Layout>(Layout) {
        return Spread<Layout>(*frame, mask->GetWritablePlane(), settings, job);
    });
    settings.SetFilledRect(bounds);
    if (settings.GetMaskOnly())
        return mask;
    if (!bounds.IsEmpty())
        AsMat(*frame->View(bounds))
            .setTo(AsScalar(settings.GetColor(), frame->GetPixelFormat()), AsMat(*mask->View(bounds)));
    return frame;
}

} // namespace

void AddFloodFillEffect(IEffectFactory& factory)
{
    AddEffect(factory, FloodFill);
}

} // namespace Dravik::Proc
