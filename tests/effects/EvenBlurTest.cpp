/*
 * Compares the blur with results known beforehand: the error function for a box, the same blur on
 * a smaller window, and flat or single-dot pictures. Blur builds the settings, and each test
 * adjusts what it needs before Apply runs them and checks that the source is unchanged.
 */
#include "effects/EffectChecks.h"

#include <Dravik/Proc/Settings/Blur.h>

namespace Dravik::Proc {
namespace {

using namespace Test;

SettingsEffectBlur Blur(double devX, double devY)
{
    SettingsEffectBlur settings;
    settings.SetDevX(devX);
    settings.SetDevY(devY);
    return settings;
}

/// The share of a Gaussian around `at` that lies between the two pixels' left edges.
double Coverage(double at, double begin, double end, double deviation)
{
    // Gives the share to the left of an edge, less one half, which cancels in the difference.
    // Pixel centres are whole numbers, so the left edge of pixel 40 is at 39.5. The lower limit on
    // the deviation avoids a division by zero and makes 0 a sharp step.
    const auto below = [&](double edge) {
        return std::erf((edge - 0.5 - at) / std::max(deviation, 1e-3) / std::sqrt(2)) / 2;
    };
    return below(end) - below(begin);
}

TEST(Blur, FollowsTheErrorFunctionAtEveryScale)
{
    // The box touches the top edge, where the picture is mirrored.
    const std::pair<double, double> deviations[] = {{2, 3}, {6, 0}, {7, 12.5}, {0, 9}, {11, 2}};
    for (const PixFmt format : {PixFmt::Gray, PixFmt::Rgb, PixFmt::Xrgb})
        for (const auto& dev : deviations) {
            const FramePtr source =
                MakeFrame(format, 131, 70, [](auto x, auto y) { return x >= 40 && x < 90 && y < 20 ? kRed : kBlue; });
            // A Gaussian separates into its axes, so the shares multiply. The mirror image turns
            // rows 0 to 19 into a box from -20 to 20.
            const FramePtr expected = MakeFrame(format, 131, 70, [&](auto x, auto y) {
                return Mixed(kBlue, kRed, Coverage(x, 40, 90, dev.first) * Coverage(y, -20, 20, dev.second));
            });
            EXPECT_TRUE(SameColors(Apply(Blur(dev.first, dev.second), source), expected, 3))
                << dev.first << ' ' << dev.second;
        }
}

TEST(Blur, AWindowWithTheReachAroundGivesTheSameBytes)
{
    const FramePtr mask = MakeMask(900, 700);
    CopyDataVideo(*NoiseFrame(PixFmt::Gray, 60, 50), *mask, 530, 7);
    for (const double deviation : {0.4, 5.0, 6.5, 41.3}) {
        // The reach is three deviations, rounded up, plus 2: 4 pixels for 0.4 and 126 for 41.3.
        // Only 7 rows lie above the noise, so the frame has to limit the larger windows.
        const CropInfo window = FindNonZeroRect(*mask).Grown(std::ceil(3 * deviation) + 2, mask->GetFrameInfo());
        const FramePtr whole = Apply(Blur(deviation, deviation), mask);
        EXPECT_TRUE(SameFrame(whole->View(window), Apply(Blur(deviation, deviation), mask->View(window))));
        // Nothing may spill over the window, or cutting it out would lose part of the blur.
        EXPECT_EQ(FindNonZeroRect(*whole).Intersected(window), FindNonZeroRect(*whole));
    }
}

TEST(Blur, SurvivesTheExtremes)
{
    const FramePtr white = DataVideoFF::Create(PixFmt::Bgra, {3, 1}, Color::White());
    EXPECT_EQ(Apply(Blur(0, 0), white), white);
    for (const auto algorithm : {SettingsEffectBlur::Algorithm::Box, SettingsEffectBlur::Algorithm::Gaussian})
        for (const int length : {0, 1, 10001}) {
            // 1e-300 is not zero, but its square is in a double. White must stay white however far
            // the kernel exceeds the 3 pixels, so the weights have to sum to one.
            SettingsEffectBlur settings = Blur(10000, 1e-300);
            settings.SetAlgorithm(algorithm);
            settings.SetKernelLength(length);
            settings.SetIterations(100);
            EXPECT_TRUE(SameFrame(Apply(settings, white), white));
        }
}

TEST(Blur, AnswersToItsKernelIterationsAndPlanes)
{
    const FramePtr dot = MakeMask(41, 1, {20, 21, 0, 1});
    SettingsEffectBlur settings = Blur(4, 0);
    settings.SetKernelLength(5);
    // Five taps around pixel 20 reach from 18 to 22. The box below spreads the dot evenly: 255 / 5
    // = 51.
    EXPECT_EQ(FindNonZeroRect(*Apply(settings, dot)), (CropInfo{18, 23, 0, 1}));
    settings.SetAlgorithm(SettingsEffectBlur::Algorithm::Box);
    EXPECT_TRUE(SameFrame(Apply(settings, dot), MakeMask(41, 1, {18, 23, 0, 1}, 51)));

    const FramePtr noise = NoiseFrame(PixFmt::Abgr, 20, 20);
    settings = Blur(1, 1);
    settings.SetIterations(4);
    const FramePtr all = Apply(settings, noise);
    // Variances add up, so four rounds with deviation 1 equal one with 2, the root of 4.
    EXPECT_TRUE(SameFrame(all, Apply(Blur(2, 2), noise)));
    // Bits 1 and 4 choose red and blue; green and alpha must stay as sharp as in the noise.
    settings.SetPlanesMask(1 + 4);
    EXPECT_TRUE(SameFrame(Apply(settings, noise), MakeFrame(PixFmt::Abgr, 20, 20, [&](auto x, auto y) {
                              const Color sharp = noise->GetPixel(x, y);
                              return Color(all->GetPixel(x, y).Red, sharp.Green, all->GetPixel(x, y).Blue, sharp.Alpha);
                          })));
}

} // namespace
} // namespace Dravik::Proc
