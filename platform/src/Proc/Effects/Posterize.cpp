/*
 * Reduces a picture to few colours in three ways and registers each as an effect. The palette way
 * gathers the frame's colours with a Survey, clusters them and maps pixels through a lookup table;
 * without a palette, levels are simply rounded to even steps. The gradient way sorts colours by
 * luma and paints each step with the mean of what fell into it. The pop art way shrinks the
 * picture to one tile, divides its luma into shades and copies the tile over the result in
 * changing inks. The passes announced to the job have to match the ones that are then run.
 */
#include "Proc/Effects/Curves.h"
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Noise.h"
#include "Proc/Effects/Resample.h"

#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Tone.h>

namespace Dravik::Proc {
namespace {

// Returns an index, so the palette must not be empty. Of equally near colours the first wins.
std::size_t NearestIn(const std::vector<Rgb>& palette, Rgb color)
{
    // The mean of the squares orders colours just as the true distance does, so no root is needed.
    const auto distance = [color](Rgb other) { return ((other - color) * (other - color)).Mean(); };
    return std::ranges::min_element(palette, {}, distance) - palette.begin();
}

/// k-means. Each starting colour is the one of a few random ones that is farthest from those chosen before.
std::vector<Rgb> FindPalette(const std::vector<Rgb>& colors, int size, int seed, const Job& job)
{
    // More candidates spread the starting colours wider, but also make it likelier that a rare
    // outlier is chosen.
    constexpr int kCandidates = 16;
    constexpr int kRounds = 6;
    const Noise noise(seed);
    const auto pick = [&](int i, int j) {
        // The index is valid only for a Uniform of at least 0 and below 1, and `colors` must not
        // be empty.
        return colors[static_cast<std::size_t>(noise.Uniform(i, j) * colors.size())];
    };

    std::vector<Rgb> palette{pick(0, 0)};
    for (int i = 1; i < size; ++i) {
        std::array<Rgb, kCandidates> candidates;
        for (int j = 0; j < kCandidates; ++j)
            candidates[j] = pick(i, j);
        // When the picture has fewer distinct colours than `size`, all candidates can be at
        // distance 0 and a duplicate is added. It does no harm: NearestIn prefers the earlier
        // twin.
        palette.push_back(*std::ranges::max_element(
            candidates, {}, [&](Rgb color) { return (color - palette[NearestIn(palette, color)]).Length(); }));
    }
    for (int round = 0; round < kRounds; ++round) {
        job.CheckStop();
        std::vector<Rgb> sums(size);
        std::vector<float> counts(size);
        // The palette stays fixed during this loop; the means replace it only afterwards, so the
        // order of the colours does not steer the assignment.
        for (const Rgb& color : colors) {
            const std::size_t nearest = NearestIn(palette, color);
            sums[nearest] = sums[nearest] + color;
            ++counts[nearest];
        }
        // A colour that attracted nothing, such as a duplicate, keeps its value instead of being
        // divided by 0.
        for (int i = 0; i < size; ++i)
            palette[i] = counts[i] > 0 ? sums[i] / counts[i] : palette[i];
    }
    return palette;
}

FramePtr MapToPalette(const FramePtr& source, const std::vector<Rgb>& palette, Job& job)
{
    // The nearest colour is looked up by the top five bits of each channel.
    constexpr std::uint32_t kCells = 1 << 15;
    // One pass fills the table, the other paints the rows.
    job.ExpectPasses(2);
    std::vector<std::uint32_t> nearest(kCells);
    job.ForEachBand(kCells, palette.size(), [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t cell = begin; cell < end; ++cell) {
            // Red is in the low five bits, then green, then blue. The half takes the middle of the
            // cell: reds 200 to 207 share index 25, which stands for 25.5 / 32, about 203 as a
            // byte.
            const Rgb middle = (Rgb(cell & 31, cell >> 5 & 31, cell >> 10) + 0.5F) / 32;
            nearest[cell] = palette[NearestIn(palette, middle)].Pack();
        }
    });
    return PaintRows(source, job, [&](std::span<std::uint32_t> row, int) {
        for (std::uint32_t& pixel : row) {
            const Color c = Color::FromRGBA(pixel);
            // The index must be composed in the same bit order as the cells above. Pack leaves the
            // alpha bits 0, so those of the pixel are put back.
            pixel = nearest[c.Red >> 3 | c.Green >> 3 << 5 | c.Blue >> 3 << 10] | (pixel & kAlphaBits);
        }
    });
}

FramePtr Posterize(const FramePtr& source, const SettingsEffectPosterize& settings, Job& job)
{
    // With a palette this is the total number of colours; otherwise it is the number of levels.
    const int count = settings.GetColorsNumber();
    if (settings.GetIsPal())
        return MapToPalette(source, FindPalette(Survey(*source).GetColors(), count, settings.GetSeed(), job), job);
    const auto steps = static_cast<float>(count - 1);
    // Four colours give three steps: a level of 0.4 becomes 1.2, is rounded to 1 and ends as
    // 0.333. Black and white stay as they are.
    return ApplyCurve(source, job, [steps](float level) { return std::round(level * steps) / steps; });
}

FramePtr GradientPosterize(const FramePtr& source, const SettingsEffectGradientPosterize& settings, Job& job)
{
    const int count = settings.GetColorCount();
    // Dividing by 256 and not 255 keeps white in the last step: with a count of 4, byte 128 gives
    // step 2 and 255 gives 3. ToByte clamps, so the index cannot leave the arrays.
    const auto stepOf = [count](float luma) { return ToByte(luma) * count / 256; };
    // Each step starts from its middle grey, with next to no weight, in case the survey has missed it.
    std::vector<float> weights(count, kTiny);
    // Both the sum and the weight of a step start scaled by kTiny, so an empty step divides out to
    // its grey: step 2 of 4 gives 0.625. A single surveyed colour already outweighs that.
    std::vector<Rgb> sums;
    sums.reserve(count);
    for (int step = 0; step < count; ++step)
        sums.emplace_back(kTiny * (static_cast<float>(step) + 0.5F) / static_cast<float>(count));
    const Survey survey(*source);
    for (const Rgb& color : survey.GetColors()) {
        const int step = stepOf(color.Luma());
        sums[step] = sums[step] + color;
        ++weights[step];
    }
    return MapLuma(source, job, [&](float luma) { return sums[stepOf(luma)] / weights[stepOf(luma)]; });
}

/// The picture at the size of the largest tile.
FramePtr ShrinkToTile(const IDataVideo& source, const SettingsEffectPopArt& settings, Job& job)
{
    const std::uint32_t columns = settings.GetAmountHorizontal();
    const std::uint32_t rows = settings.GetAmountVertical();
    // Rounds up, because the tiles of an uneven division differ by a pixel: a width of 100 in 3
    // columns needs 34.
    const auto share = [](std::uint32_t side, std::uint32_t parts, std::uint32_t of) {
        return (side * parts + of - 1) / of;
    };

    const FramePtr shown = source.Copy(CopyMode::View);
    // Cuts the centre to the proportions of a tile. For 800x600 in 4 columns and 2 rows, 400x600
    // is kept, which matches tiles of 200x300. Without the crop the whole picture is squeezed into
    // the tile.
    if (settings.GetDisproportionPolicy() == SettingsEffectPopArt::DisproportionPolicy::Crop) {
        const std::uint32_t width = share(source.GetWidth(), std::min(rows, columns), columns);
        const std::uint32_t height = share(source.GetHeight(), std::min(rows, columns), rows);
        shown->Crop((source.GetWidth() - width) / 2, (source.GetHeight() - height) / 2, width, height);
    }
    const PixFmt format = source.GetPixelFormat();
    FramePtr tile =
        DataVideoFF::Create(format, {share(source.GetWidth(), 1, columns), share(source.GetHeight(), 1, rows)});
    using Methods = SettingsResizer::ResizeMethods;
    Resample(*shown, *tile, format == PixFmt::Gray ? Methods::Nearest : Methods::Bilinear, job);
    return tile;
}

/// The ink of a tile for a shade from 0, the darkest, to 1.
Rgb PopArtInk(const SettingsEffectPopArt& settings, int tile, float shade)
{
    const double span = settings.GetScale() * (settings.GetInvertScale() ? -360 : 360);
    // The angle may be negative or pass 360, since PureHue wraps it.
    const Rgb hue = PureHue(static_cast<float>(settings.GetHue() + tile * settings.GetOffset() + shade * span));
    // The root lifts the dark shades: a shade of 0.25 gives 0.375 and so a lightness of 0.4.
    const float lightness = std::lerp(0.16F, 0.8F, std::sqrt(shade) / 2 + shade / 2);
    // The farthest that the channels can spread before one leaves 0..1. At lightness 0.4 it is
    // 0.8, so at full saturation they lie between 0 and 0.8.
    const float room = 1 - std::abs(2 * lightness - 1);
    return lightness + (hue - 0.5F) * room * static_cast<float>(settings.GetSaturation());
}

FramePtr PopArt(const FramePtr& source, const SettingsEffectPopArt& settings, Job& job)
{
    const int columns = settings.GetAmountHorizontal();
    const int rows = settings.GetAmountVertical();
    job.ExpectPasses(1 + columns * rows);
    const FramePtr small = ShrinkToTile(*source, settings, job);

    // Every ink covers the same area, so that a dark or a light picture still shows them all.
    const Survey survey(*small);
    const auto levels = static_cast<float>(settings.GetLevels());
    std::vector<float> limits;
    // The limits come out in ascending order, which the binary search below depends on.
    for (int i = 1; i < settings.GetLevels(); ++i)
        limits.push_back(survey.Quantile(static_cast<float>(i) / levels));
    // With 4 levels there are 3 limits, and a luma between the first and the second gets shade
    // 1/3. A luma equal to a limit belongs to the darker side.
    const Curves shades([&](float luma) {
        return static_cast<float>(std::ranges::lower_bound(limits, luma) - limits.begin()) / (levels - 1);
    });

    FramePtr result = CreateLike(*source);
    // Neighbours compute their common edge alike, so there are no gaps or overlaps: 100 in 3
    // columns is cut at 0, 33, 66 and 100.
    const auto edge = [](std::uint32_t side, int index, int count) { return side * index / count; };
    for (int tile = 0; tile < columns * rows; ++tile) {
        const int column = tile % columns;
        const int row = tile / columns;
        const CropInfo place{edge(source->GetWidth(), column, columns), edge(source->GetWidth(), column + 1, columns),
                             edge(source->GetHeight(), row, rows), edge(source->GetHeight(), row + 1, rows)};
        // Happens when there are more columns or rows than pixels to share out.
        if (place.IsEmpty())
            continue;
        // The small picture has the size of the largest tile, so a narrower one loses its last
        // column or row.
        FramePtr copy = small->View({0, place.Width(), 0, place.Height()});
        // A grey frame cannot hold inks, so its tiles remain plain copies.
        if (source->GetPixelFormat() != PixFmt::Gray)
            copy = MapLuma(copy, job, [&](float luma) { return PopArtInk(settings, tile, shades(luma).R); });
        CopyDataVideo(*copy, *result, place.Left, place.Top);
    }
    return result;
}

} // namespace

void AddPosterizeEffects(IEffectFactory& factory)
{
    AddEffect(factory, GradientPosterize);
    AddEffect(factory, PopArt);
    AddEffect(factory, Posterize);
}

} // namespace Dravik::Proc
