/*
 * Bakes colour curves into tables of 256 entries and takes colour statistics from a sample of a
 * picture. ApplyCurve and MapLuma call the curve once for each level before they paint rows, so a
 * pixel costs only lookups, however slow the curve is. Survey chooses its sample once, in the
 * constructor; Quantile and Mean then read it without changing it.
 */
#include "Proc/Effects/Curves.h"

namespace Dravik::Proc {
namespace {

constexpr std::uint64_t kSurveySize = 1 << 15;
/// Steps of this share of a picture land evenly all over it, and never fall in with a pattern's rows or columns.
constexpr double kGoldenStep = std::numbers::phi - 1;

std::array<std::uint32_t, 256> Tabulate(const std::function<Rgb(float)>& curve)
{
    std::array<std::uint32_t, 256> table{};
    for (int level = 0; level < 256; ++level)
        table[level] = curve(static_cast<float>(level) * kLevel).Pack();
    return table;
}

} // namespace

Curves::Curves(const std::function<Rgb(float)>& curve)
{
    for (int level = 0; level < 256; ++level)
        m_table[level] = curve(static_cast<float>(level) * kLevel);
}

FramePtr ApplyCurve(const FramePtr& source, Job& job, const std::function<Rgb(float)>& curve)
{
    return PaintRows(source, job, [table = Tabulate(curve)](std::span<std::uint32_t> row, int) {
        for (std::uint32_t& pixel : row) {
            // A channel is looked up by its own byte, and only the same byte of the entry is kept,
            // so red, green and blue can follow different curves. Alpha comes from the pixel, not
            // from the table.
            pixel = (table[pixel & 0xFF] & 0xFF) | (table[pixel >> 8 & 0xFF] & 0xFF00) |
                    (table[pixel >> 16 & 0xFF] & 0xFF0000) | (pixel & kAlphaBits);
        }
    });
}

FramePtr MapLuma(const FramePtr& source, Job& job, const std::function<Rgb(float)>& colorOf)
{
    return PaintRows(source, job, [table = Tabulate(colorOf)](std::span<std::uint32_t> row, int) {
        for (std::uint32_t& pixel : row)
            pixel = table[Color::FromRGBA(pixel).Luma()] | (pixel & kAlphaBits);
    });
}

Survey::Survey(const IDataVideo& picture, const IDataVideo* mask)
{
    const std::uint64_t pixels = picture.GetFrameInfo().GetPixelCount();
    const std::uint64_t count = std::min(pixels, kSurveySize);
    for (std::uint64_t i = 0; i < count; ++i) {
        // One pixel from each of `count` equal runs.
        const double position = static_cast<double>(i) * kGoldenStep;
        const std::uint64_t run = pixels / count;
        // Multiplying before dividing spreads the remainder over the runs. With 100000 pixels,
        // count is 32768 and run is 3, so i = 1 starts at 3, adds 1 (0.618 * 3, cut off) and reads
        // pixel 4. Up to 32768 pixels, run is 1 and each pixel is read once.
        const std::uint64_t index = i * pixels / count + static_cast<std::uint64_t>(position * run) % run;
        const auto x = static_cast<std::uint32_t>(index % picture.GetWidth());
        const auto y = static_cast<std::uint32_t>(index / picture.GetWidth());
        if (!mask || mask->GetPlane().Row(y)[x] != 0)
            m_colors.emplace_back(picture.GetPixel(x, y));
    }
}

float Survey::Quantile(float share, float (Rgb::*measure)() const) const
{
    std::array<int, 256> counts{};
    for (const Rgb& color : m_colors)
        ++counts[ToByte((color.*measure)())];
    // For levels 10, 10, 20 and 30 and a share of 0.5, wanted is 2: the count up to level 10 is 2,
    // not yet above it, so the answer is level 20. With no colours the walk ends at level 255.
    const float wanted = share * static_cast<float>(m_colors.size());
    int level = 0;
    for (int upTo = counts[0]; level < 255 && static_cast<float>(upTo) <= wanted;)
        upTo += counts[++level];
    return static_cast<float>(level) * kLevel;
}

Rgb Survey::Mean(const std::function<float(Rgb)>& weight, Rgb fallback) const
{
    Rgb sum;
    float total = 0;
    for (const Rgb& color : m_colors) {
        const float count = weight(color);
        sum = sum + color * count;
        total += count;
    }
    // Also covers an empty survey, where the total is 0 and there is nothing to divide by.
    return total > kTiny ? sum / total : fallback;
}

} // namespace Dravik::Proc
