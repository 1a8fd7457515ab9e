/*
 * Draws a soft-edged shape into a new grey frame; the source gives nothing but the size. The
 * field's constructor turns the settings into a centre, a rotation, scales and an edge position,
 * and At then takes each pixel from its distance to a blend of foreground and background.
 */
#include "Proc/Effects/Driver.h"
#include "Proc/Effects/Families.h"

#include <Dravik/Proc/Settings/Selection.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Dravik::Proc {
namespace {

using Shape = SettingsEffectShapeMask::Shape;
using ThresholdMode = SettingsEffectShapeMask::ThresholdMode;

/// Stands in for a size or a softness of 0.
constexpr double kHairline = 1e-6;

/// A mask's value at each pixel. Distances are in radii of the shape, so that its outline lies at 1.
class ShapeField
{
public:
    // Pixel centres lie at whole coordinates, hence the - 0.5: the middle of 100 columns is 49.5.
    // The negative angle turns offsets back into the shape's own axes. A band has no horizontal
    // scale, so it runs on without end along its length.
    ShapeField(const SettingsEffectShapeMask& settings, const Conf::FrameInfo& frame)
        : m_settings(settings),
          m_centre(settings.GetX() * frame.Width - 0.5, settings.GetY() * frame.Height - 0.5),
          m_turn(std::polar(1.0, -std::fmod(settings.GetRotationAngle(), 360) * std::numbers::pi / 180)),
          m_scaleX(settings.GetShape() == Shape::Band ? 0 : 2 / std::max(settings.GetWidth() * frame.Width, kHairline)),
          m_scaleY(2 / std::max(settings.GetHeight() * frame.Height, kHairline)),
          m_steepness(1 / std::max(settings.GetThreshold(), kHairline))
    {
        const ThresholdMode mode = settings.GetThresholdMode();
        const double inside = mode == ThresholdMode::Inside ? 1 : mode == ThresholdMode::Outside ? 0 : 0.5;
        // A threshold of 0.2 puts the transition at 0.8 to 1 for Inside, 1 to 1.2 for Outside and
        // 0.9 to 1.1 otherwise.
        m_edgeStart = 1 - inside / m_steepness;
    }

    std::uint8_t At(std::uint32_t x, std::uint32_t y) const
    {
        const double distance = Distance(x - m_centre.real(), y - m_centre.imag());
        // The share of background grows from 0 at the centre to the foreground tilt at the
        // outline.
        const double inner = m_settings.GetForegroundTilt() * std::min(distance, 1.0);
        // Just outside the outline the background tilt takes its full amount away, fading to
        // nothing at distance 2.
        const double outer = 1 - m_settings.GetBackgroundTilt() * std::clamp(2 - distance, 0.0, 1.0);
        const double t = std::clamp((distance - m_edgeStart) * m_steepness, 0.0, 1.0);
        const double background = inner + (outer - inner) * t * t * (3 - 2 * t);
        // The cast truncates, so the 0.5 makes it round.
        return static_cast<std::uint8_t>(m_settings.GetForeground() + 0.5 +
                                         (m_settings.GetBackground() - m_settings.GetForeground()) * background);
    }

private:
    double Distance(double x, double y) const
    {
        const double u = (x * m_turn.real() - y * m_turn.imag()) * m_scaleX;
        const double v = (x * m_turn.imag() + y * m_turn.real()) * m_scaleY;
        // The larger of the two offsets reaches 1 along straight sides, which gives a rectangle.
        return m_settings.GetShape() == Shape::Ellipse ? std::sqrt(u * u + v * v) : std::max(std::abs(u), std::abs(v));
    }

    SettingsEffectShapeMask m_settings;
    std::complex<double> m_centre;
    std::complex<double> m_turn;
    double m_scaleX;
    double m_scaleY;
    double m_steepness;
    double m_edgeStart;
};

FramePtr ShapeMask(const FramePtr& source, const SettingsEffectShapeMask& settings, Job& job)
{
    FramePtr mask = DataVideoFF::Create(PixFmt::Gray, source->GetFrameInfo());
    job.ForEachBand(*mask, [&](std::uint32_t begin, std::uint32_t end) {
        // Local, so that storing a byte cannot change them.
        const ShapeField field(settings, mask->GetFrameInfo());
        const Plane plane = mask->GetWritablePlane();
        for (std::uint32_t y = begin; y < end; ++y)
            for (std::uint32_t x = 0; x < plane.Width; ++x)
                plane.Row(y)[x] = field.At(x, y);
    });
    return mask;
}

} // namespace

void AddShapeMaskEffect(IEffectFactory& factory)
{
    AddEffect(factory, ShapeMask);
}

} // namespace Dravik::Proc
