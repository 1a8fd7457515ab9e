#include "Painters/LumetraPainterSelWand.h"

#include "CoreUtil/MaskPixels.h"
#include "Painters/MaskScan.h"

#include <Dravik/Core/CoreManager.h>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;
using FloodFill = Proc::SettingsEffectFloodFill;
using Morphology = Proc::SettingsEffectMorphology;

/// The lower half of the scale goes level by level; the upper half spans all the remaining levels.
int ToleranceOf(std::int64_t sensitivity)
{
    constexpr int kKnee = 50;
    return Core::SaturateCast<int>(sensitivity <= kKnee ? sensitivity
                                                        : kKnee + (sensitivity - kKnee) * (UINT8_MAX - kKnee) / kKnee);
}

Ptr<Proc::IOneInputEffectVideo> CreateEffect(const char* classId)
{
    return Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputEffect(classId);
}

void Run(Proc::IOneInputEffectVideo& effect, const Proc::Settings& settings, FramePtr& frame)
{
    effect.SetSettings(settings);
    effect.Process(frame);
}

/// The stamp as it lies on the picture: a square of even side, or a single pixel, cut off at the picture's edges.
class Dab
{
public:
    Dab(const Proc::IDataVideo& stamp, std::uint8_t index, Point centre, const Conf::FrameInfo& picture)
        : m_stamp(stamp.GetPlane()), m_index(index)
    {
        const std::int64_t radius = stamp.GetWidth() / 2;
        const auto side = static_cast<std::uint32_t>(std::max<std::int64_t>(2 * radius, 1));
        m_corner = {centre.X - radius, centre.Y - radius};
        m_window = Moved({0, side, 0, std::min(side, stamp.GetHeight())}, m_corner.X, m_corner.Y, picture);
    }

    const CropInfo& GetWindow() const { return m_window; }

    /// Whether the stamp has its full strength there. Beyond the window it counts as having it.
    bool IsFull(std::uint32_t x, std::uint32_t y) const
    {
        return x < m_window.Left || x >= m_window.Right || y < m_window.Top || y >= m_window.Bottom ||
               m_stamp.Row(y - m_corner.Y)[x - m_corner.X] == m_index;
    }

    bool IsCore(std::uint32_t x, std::uint32_t y) const
    {
        return IsFull(x, y) && IsFull(x - 1, y) && IsFull(x + 1, y) && IsFull(x, y - 1) && IsFull(x, y + 1);
    }

private:
    Proc::ConstPlane m_stamp;
    std::uint8_t m_index;
    Proc::Geometry::Point<std::int64_t> m_corner;
    CropInfo m_window;
};

} // namespace

LumetraPainterSelWand::LumetraPainterSelWand(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterBrush(initializer, CreateBlender(initializer), false),
      m_settings(&dynamic_cast<const SettingsPainterSelWand&>(*initializer.PainterSettings)),
      m_holeSize(Core::SaturateCast<std::uint32_t>(m_settings->GetHoleSize())),
      m_morphologySettings(m_settings->GetMorphologySettings()),
      m_floodFill(CreateEffect(FloodFill::CLASS_ID)),
      m_morphology(CreateEffect(Morphology::CLASS_ID))
{
    const int tolerance = ToleranceOf(m_settings->GetSensitivity());
    m_floodFillSettings.SetDiffLower(tolerance);
    m_floodFillSettings.SetDiffUpper(tolerance);
    m_floodFillSettings.SetConnectivity(m_settings->GetConnectivity());
    m_floodFillSettings.SetMaskOnly(true);
}

LumetraPainterSelWand::PaintPatch LumetraPainterSelWand::Paint(int x, int y)
{
    m_lastPoint = {x, y};
    const FramePtr stamp = GetStamp();
    if (!stamp)
        return {};
    const std::uint8_t index = GetBrushIndex();
    const Dab dab(*stamp, index, m_lastPoint, m_mask->GetFrameInfo());
    if (dab.GetWindow().IsEmpty())
        return {};
    ++m_paintedCount;

    // The core is selected whatever its colours, which leaves only the rim of the brush to start fills.
    ScanMask(*m_mask, dab.GetWindow(), [&](std::uint8_t& byte, std::uint32_t px, std::uint32_t py) {
        return dab.IsCore(px, py) && Raise(byte, index);
    });

    const Visibility isVisible(*m_sourceFrame);
    CropInfo written = CropInfo::Empty();
    ScanMask(*m_mask, dab.GetWindow(), [&](std::uint8_t byte, std::uint32_t px, std::uint32_t py) {
        if (byte < index && dab.IsFull(px, py) && isVisible(px, py))
            written.Align(Select(RunFloodFill(px, py), index));
        return false;
    });
    if (written.IsEmpty())
        return {};

    m_changed = true;
    m_changedRect.Align(written);
    return MakePatch(written);
}

// On a textured picture one dab starts hundreds of tiny fills, so a fill must not cost the whole picture. It runs in a
// window around its seed, and again in a larger one until it stays clear of the window's edges.
LumetraPainterSelWand::Region LumetraPainterSelWand::RunFloodFill(std::uint32_t x, std::uint32_t y)
{
    constexpr std::int64_t kFirstMargin = 16;
    constexpr std::int64_t kMarginGrowth = 8;
    const Morphology closeGaps(Morphology::Operation::Close, 1);
    // One more than the morphology can spread, so that it never meets an edge that the picture does not have.
    const std::int64_t reach =
        std::int64_t{m_morphologySettings.IsEmpty() ? 0 : std::max(m_morphologySettings.GetSize(), 0)} +
        closeGaps.GetSize() + 1;
    const Conf::FrameInfo& picture = m_sourceFrame->GetFrameInfo();

    for (std::int64_t margin = kFirstMargin;; margin *= kMarginGrowth) {
        const CropInfo window = CropInfo{x, x + 1, y, y + 1}.Grown(margin + reach, picture);
        m_floodFillSettings.SetX(static_cast<int>(x - window.Left));
        m_floodFillSettings.SetY(static_cast<int>(y - window.Top));
        FramePtr fill = m_sourceFrame->View(window);
        Run(*m_floodFill, m_floodFillSettings, fill);

        const CropInfo filled = dynamic_cast<const FloodFill&>(m_floodFill->GetSettings()).GetFilledRect();
        const CropInfo box = Moved(filled, window.Left, window.Top, picture).Grown(reach, picture);
        if (box.Intersected(window) != box)
            continue;

        fill->Crop(Within(window, box));
        if (!m_morphologySettings.IsEmpty())
            Run(*m_morphology, m_morphologySettings, fill);
        Run(*m_morphology, closeGaps, fill);
        return {fill, box};
    }
}

CropInfo LumetraPainterSelWand::Select(const Region& region, std::uint8_t index)
{
    const auto select = [index, box = region.Rect, fill = region.Mask->GetPlane(),
                         isVisible = Visibility(*m_sourceFrame)](std::uint8_t& byte, std::uint32_t x, std::uint32_t y) {
        return fill.Row(y - box.Top)[x - box.Left] != 0 && isVisible(x, y) && Raise(byte, index);
    };
    return ScanMask(*m_mask, region.Rect, select);
}

void LumetraPainterSelWand::FillHoles(Proc::IDataVideo& mask) const
{
    using FindContours = Proc::SettingsEffectFindContours;
    if (m_holeSize == 0)
        return;
    const std::uint8_t index = GetBrushIndex();
    const CropInfo selected = CoreUtil::FindValueRect(mask, index).Grown(1, mask.GetFrameInfo());
    if (selected.IsEmpty())
        return;

    FramePtr part = mask.View(selected);
    const Ptr<Proc::IOneInputEffectVideo> tracer = CreateEffect(FindContours::CLASS_ID);
    Run(*tracer, FindContours({index}), part);
    for (const Proc::Contour& contour : dynamic_cast<const FindContours&>(tracer->GetSettings()).GetContours()) {
        CropInfo box = CropInfo::Empty();
        for (const Point& point : contour)
            box.Apart(selected.Left + point.X, selected.Top + point.Y);
        if (std::min(box.Width(), box.Height()) <= m_holeSize)
            ScanMask(
                mask, box.Grown(1, mask.GetFrameInfo()),
                [index](std::uint8_t& byte, std::uint32_t, std::uint32_t) { return byte == 0 && Raise(byte, index); });
    }
}

void LumetraPainterSelWand::Stop(bool apply)
{
    if (!ShouldCommit(apply) || (!m_changed && m_changedRect.IsEmpty()))
        return;
    FillHoles(*m_mask);
    CommitMask(m_mask, {m_changedRect, {m_settings, {}}});
}

} // namespace Dravik::Lumetra::Painters
