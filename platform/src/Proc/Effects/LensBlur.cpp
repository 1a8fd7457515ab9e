/*
 * Gives pictures two kinds of lens blur. BlurBokeh turns an aperture shape into a kernel, filters
 * the picture as linear light on a grid of cells that grow with the radius, and mixes the result
 * in where it is bright. TiltShift blends a sharpened picture with two Gaussian blurs as a focus
 * mask directs. Both finish their blurred copies before they call Shade, which may repaint the
 * source in place.
 */
#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"

#include <Dravik/Proc/Settings/Blur.h>

#include <opencv2/imgproc.hpp>

#include <complex>

namespace Dravik::Proc {
namespace {

/// An aperture, as the distance from its centre to its edge in each direction; 1 at most. Angles start upwards.
struct Aperture
{
    std::string_view Name;
    // Takes radians and must return more than 0, since BokehKernel divides by it.
    float (*Edge)(float angle);
    // A share of the distance to the edge: the ring passes light from 0.65 of the way out.
    float Hole = 0;
};

float Circle(float)
{
    return 1;
}

// The remainder is the angle from the middle of the nearest side. A triangle has a corner at 0
// degrees, cos 60 / cos 60 = 1, and the middle of a side at 60 degrees, cos 60 / cos 0 = 0.5.
template <int Sides>
float Polygon(float angle)
{
    constexpr float kHalfSide = kPi / Sides;
    return std::cos(kHalfSide) / std::cos(std::remainder(angle + kHalfSide, 2 * kHalfSide));
}

float Square(float angle)
{
    return Polygon<4>(angle + kPi / 4);
}

float Star(float angle)
{
    // Each edge is part of a line from one of the five tips to the next but one.
    constexpr float kStep = 2 * kPi / 5;
    // A tip at 0 degrees gives 1, the notch at 36 degrees cos 72 / cos 36, about 0.38.
    return std::cos(kStep) / std::cos(kStep - std::abs(std::remainder(angle, kStep)));
}

float Heart(float angle)
{
    // A square that stands on a corner, with a half disc on each of its upper sides.
    constexpr float kHalfDiagonal = 0.7F;
    const float turn = std::abs(angle);
    // Both formulas give 1 at 90 degrees, so the outline has no step there. The farthest point is
    // at 45 degrees, 0.7 * 1.41 = 0.99, just within the limit of 1.
    const float extent = turn < kPi / 2 ? std::sin(turn) + std::cos(turn) : 1 / (std::sin(turn) - std::cos(turn));
    return kHalfDiagonal * extent;
}

constexpr Aperture kApertures[] = {
    {"", Circle},       {"disc", Circle},         {"ring", Circle, 0.65F}, {"triangle", Polygon<3>},
    {"square", Square}, {"pentagon", Polygon<5>}, {"hexagon", Polygon<6>}, {"octagon", Polygon<8>},
    {"star", Star},     {"heart", Heart},
};

const Aperture& FindAperture(const std::string& name)
{
    const auto* found = std::ranges::find(kApertures, name, &Aperture::Name);
    if (found == std::end(kApertures)) {
        DRAVIK_THROW(EffectException() << TagTranscodingErrorCode(TranscodingErrors::ResourceNotFound)
                                       << TagDescription("SettingsEffectBlurBokeh: Bokeh cannot be \"" + name + '"'));
    }
    return *found;
}

/// The kernel for filter2D, which correlates: the aperture is upside down in it.
cv::Mat1f BokehKernel(const Aperture& aperture, float radius, const SettingsEffectBlurBokeh& settings)
{
    constexpr int kOversampling = 5;
    // Odd, also after oversampling, so that one sample is the exact centre. A radius of 14 gives
    // 29 cells, or 145 samples with the middle at 72.
    const int size = 2 * cvCeil(radius) + 1;
    cv::Mat1f fine(size * kOversampling, size * kOversampling);
    const int middle = fine.rows / 2;
    for (int y = 0; y < fine.rows; ++y) {
        for (int x = 0; x < fine.cols; ++x) {
            // Angle 0 points down in the kernel, hence up in the picture: a weight below the
            // centre fetches light from below and so spreads it upwards.
            const std::complex<float> point(static_cast<float>(y - middle), static_cast<float>(middle - x));
            const float out = std::abs(point) / (kOversampling * radius * aperture.Edge(std::arg(point)));
            const float rim = SmoothStep(static_cast<float>(settings.GetBokehThreshold()), 1, out);
            const float light = std::lerp(1.0F, static_cast<float>(settings.GetBokehGain()), rim);
            fine(y, x) = out <= 1 && out >= aperture.Hole ? light : 0;
        }
    }
    cv::Mat1f kernel;
    cv::resize(fine, kernel, {size, size}, 0, 0, cv::INTER_AREA);
    // Keeps the sum above zero if no sample is lit; the kernel then leaves the picture as it is.
    kernel(size / 2, size / 2) += kTiny;
    return kernel / cv::sum(kernel)[0];
}

/// Reads a picture as linear light, with what was too bright to be recorded put back, in cells of several pixels.
class LightReader
{
public:
    // Keeps a reference to the picture, which must outlive the reader.
    LightReader(const Picture& picture, int cellSize, const SettingsEffectBlurBokeh& settings)
        : m_picture(picture),
          m_cellSize(cellSize),
          m_light([](float level) { return std::pow(level, kDisplayGamma); }),
          m_gain([&](float luma) {
              const float brightness = SmoothStep(static_cast<float>(settings.GetImageThreshold()), 1, luma);
              return std::lerp(1.0F, static_cast<float>(settings.GetImageGain()), brightness);
          })
    {}

    // Rounds up, so that a partial cell at the edge counts: 1001 pixels in cells of 3 make 334.
    cv::Size GetCells() const { return (m_picture.GetSize() + cv::Size(m_cellSize - 1, m_cellSize - 1)) / m_cellSize; }

    /// The picture is mirrored at its edges.
    cv::Mat3f Read(const cv::Rect& cells) const
    {
        const cv::Rect present = cells & cv::Rect({}, GetCells());
        cv::Mat3f light(present.size());
        for (int y = 0; y < light.rows; ++y) {
            for (int x = 0; x < light.cols; ++x) {
                const Rgb mean = ReadCell(present.tl() + cv::Point(x, y));
                light(y, x) = {mean.R, mean.G, mean.B};
            }
        }
        const cv::Point before = present.tl() - cells.tl();
        const cv::Point after = cells.br() - present.br();
        cv::Mat3f padded;
        cv::copyMakeBorder(light, padded, before.y, after.y, before.x, after.x, cv::BORDER_REFLECT);
        return padded;
    }

private:
    // Cells of up to 5 pixels are read in full; at 12 the step is 3, so 16 pixels of 144 are read.
    Rgb ReadCell(cv::Point cell) const
    {
        // In a large cell a few pixels stand for all.
        const int step = 1 + m_cellSize / 6;
        const cv::Rect pixels =
            cv::Rect(cell * m_cellSize, cv::Size(m_cellSize, m_cellSize)) & cv::Rect({}, m_picture.GetSize());
        Rgb sum;
        float count = 0;
        for (int y = pixels.y; y < pixels.br().y; y += step) {
            for (int x = pixels.x; x < pixels.br().x; x += step, ++count) {
                const Rgb color = m_picture(x, y);
                // The gain goes by the luma as recorded, before the change to linear light.
                sum = sum + m_light.PerChannel(color) * m_gain(color.Luma());
            }
        }
        return sum / count;
    }

    const Picture& m_picture;
    int m_cellSize;
    Curves m_light;
    Curves m_gain;
};

/// The picture out of focus, smaller by `cellSize`.
Picture Defocus(const IDataVideo& source, const cv::Mat1f& kernel, int cellSize,
                const SettingsEffectBlurBokeh& settings, Job& job)
{
    const Picture sharp(source, job);
    const LightReader reader(sharp, cellSize, settings);
    const int reach = kernel.rows / 2;
    Picture blurred(reader.GetCells());
    ForEachTile(blurred.GetSize(), reach, job, [&](const cv::Rect& tile) {
        cv::Mat3f light;
        // The margin gives each cell of the tile its whole neighbourhood. What the filter assumes
        // beyond it affects only cells that are not copied below.
        cv::filter2D(reader.Read(tile - cv::Point(reach, reach) + cv::Size(2 * reach, 2 * reach)), light, -1, kernel);
        // Rounding in the filter can leave black slightly below zero, which a fractional power
        // cannot take. The exponent undoes the one in LightReader.
        cv::pow(cv::max(light, cv::Scalar::all(kTiny)), 1 / kDisplayGamma, light);
        for (int y = 0; y < tile.height; ++y) {
            for (int x = 0; x < tile.width; ++x) {
                const cv::Vec3f& c = light(reach + y, reach + x);
                blurred.Set(tile.x + x, tile.y + y, {c[0], c[1], c[2]});
            }
        }
    });
    return blurred;
}

FramePtr BlurBokeh(const FramePtr& source, const SettingsEffectBlurBokeh& settings, Job& job)
{
    // A wider blur is worked out on a smaller picture: it leaves no detail that would be missed.
    constexpr float kLargestRadius = 14;
    // Comes before the early return, so that an unknown name throws even if there is nothing to
    // blur.
    const Aperture& aperture = FindAperture(settings.GetBokeh().GetName());
    const auto radius = static_cast<float>(settings.GetSize() / 2);
    if (radius <= 0.5F)
        return source;
    job.ExpectPasses(3);
    // A radius of 40 gives cells of 3 pixels and a kernel radius of 13.3.
    const float cell = std::ceil(radius / kLargestRadius);
    const Picture blurred =
        Defocus(*source, BokehKernel(aperture, radius / cell, settings), static_cast<int>(cell), settings, job);

    const auto strength = static_cast<float>(settings.GetStrength());
    const auto threshold = static_cast<float>(settings.GetThreshold());
    return Shade(source, job, [&](Rgb c, int x, int y) {
        constexpr float kTransition = 0.1F;
        // Converts between pixel centres and cell centres: with cells of 3, pixel 1 is the middle
        // of cell 0, as 1.5 / 3 - 0.5 = 0.
        const Rgb soft = blurred.Sample(
            {(static_cast<float>(x) + 0.5F) / cell - 0.5F, (static_cast<float>(y) + 0.5F) / cell - 0.5F});
        // Taking the brighter of the two lets a highlight spread over its dark surroundings.
        return Mix(c, soft, strength * SmoothStep(threshold - kTransition, threshold, std::max(c.Luma(), soft.Luma())));
    });
}

FramePtr TiltShift(const FramePtr& source, const SettingsEffectTiltShift& settings, Job& job)
{
    for (const auto& [name, value] :
         {std::pair("Blur", settings.GetBlur()), std::pair("Sharpen", settings.GetSharpen())}) {
        if (value < 0 || value > 100)
            ThrowEffectError(settings.GetClassId() + ": " + name + " cannot be " + std::to_string(value));
    }
    // The luma, two copies and the final mix take four passes besides the three blurs, which
    // leaves two for the mask.
    job.ExpectPasses(6 + 3 * kBlurPasses);
    const GrayPicture focus(job.Run(settings.GetAlpha(), source));
    const float sharpening = 2 * Percent(settings.GetSharpen());
    const GrayPicture smooth = GrayPicture::LumaOf(*source, job).Blurred(1.5, job);

    // The blur grows by way of a slight one. Fading straight into the full blur would look like a double exposure.
    const double deviation = 0.03 * ShorterSide(*source) * Percent(settings.GetBlur());
    const Picture slight = Picture::Blurred(*source, 0.4 * deviation, job);
    const Picture full = Picture::Blurred(*source, deviation, job);
    return Shade(source, job, [&](Rgb c, int x, int y) {
        const float blur = 1 - focus(x, y);
        // Each channel gets the same addition, so detail is sharpened in brightness alone.
        const Rgb crisp = c + (c.Luma() - smooth(x, y)) * sharpening;
        // At a blur of 0.2 a pixel is half crisp and half slight, at 0.7 half slight and half
        // full.
        return Mix(Mix(crisp, slight(x, y), Ramp(0, 0.4F, blur)), full(x, y), Ramp(0.4F, 1, blur));
    });
}

} // namespace

void AddLensBlurEffects(IEffectFactory& factory)
{
    AddEffect(factory, BlurBokeh);
    AddEffect(factory, TiltShift);
}

} // namespace Dravik::Proc
