/*
 * Checks the effects that change how a picture looks by what they are meant to do: formulas for
 * colour effects, and for the rest properties such as order of tones, distance to a clean picture
 * or where a single dot lands. Make sets parameters by name, and small helpers build flat, dotted
 * and ramped pictures. Error, ChangedRect and CountColors reduce two frames or one to a number or
 * a rectangle that a test can put limits on. Some tests first measure the input that they made, so
 * that the later limits mean something.
 */
#include "effects/EffectChecks.h"
#include "effects/Showcase.h"
#include "support/Files.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Detail.h>
#include <Dravik/Proc/Settings/Distort.h>
#include <Dravik/Proc/Settings/Face.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <set>

#include <sys/stat.h>

namespace Dravik::Test {
namespace {

using namespace Proc;
using testing::HasSubstr;

/// Default settings but for the named parameters.
template <class S>
S Make(const std::map<std::string, double>& values)
{
    S settings;
    // Parameters that are not named keep their defaults, so a formula below also depends on those.
    SetValues(settings, values);
    return settings;
}

Color Rounded(double red, double green, double blue)
{
    // Saturating matters: several formulas run below 0 or above 255, and the effects are expected
    // to stop at the ends instead of wrapping round.
    const auto level = Core::SaturateRound<std::uint8_t>;
    return {level(red), level(green), level(blue)};
}

double LumaOf(Color c)
{
    // Kept as a fraction so that formulas round once, at the end. The weights add up to 1, so a
    // gray keeps its level.
    return 0.299 * c.Red + 0.587 * c.Green + 0.114 * c.Blue;
}

FramePtr Flat(Color color, std::uint32_t width = 64, std::uint32_t height = 48)
{
    return DataVideoFF::Create(PixFmt::Rgb, {width, height}, color);
}

FramePtr Dot(std::uint32_t size, std::uint32_t x, std::uint32_t y)
{
    // One white pixel on black shows where an effect takes a point and how far it spreads it.
    return MakeFrame(PixFmt::Rgb, size, size, [&](auto u, auto v) { return Color::Gray(u == x && v == y ? 255 : 0); });
}

/// The root mean square of the differences in green.
double Error(const FramePtr& a, const FramePtr& b)
{
    // Differences of 3 and 4 over two pixels give sqrt(25 / 2) = 3.5, so a few large errors weigh
    // more than many small ones. Both frames are read over the size of the first.
    double sum = 0;
    for (std::uint32_t y = 0; y < a->GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < a->GetWidth(); ++x)
            sum += std::pow(a->GetPixel(x, y).Green - b->GetPixel(x, y).Green, 2);
    }
    return std::sqrt(sum / static_cast<double>(a->GetFrameInfo().GetPixelCount()));
}

CropInfo ChangedRect(const FramePtr& a, const FramePtr& b)
{
    // Builds a mask of 1 where the pixels differ and takes its bounding box. The second frame may
    // be larger than the first, whose size decides.
    return FindNonZeroRect(*MakeFrame(PixFmt::Gray, a->GetWidth(), a->GetHeight(), [&](auto x, auto y) {
        return Color::Gray(a->GetPixel(x, y) != b->GetPixel(x, y));
    }));
}

std::size_t CountColors(const FramePtr& frame)
{
    std::set<std::uint32_t> colors;
    for (std::uint32_t y = 0; y < frame->GetHeight(); ++y) {
        // The whole value with alpha goes into the set, so equal colours of different alpha count
        // twice.
        for (std::uint32_t x = 0; x < frame->GetWidth(); ++x)
            colors.insert(frame->GetPixel(x, y).rgba());
    }
    return colors.size();
}

TEST(Looks, FollowTheirFormulas)
{
    const FramePtr picture = NoiseFrame(PixFmt::Rgb, 40, 30);
    const auto check = [&](const Settings& settings, const std::function<Color(Color)>& formula) {
        const FramePtr expected =
            MakeFrame(PixFmt::Rgb, 40, 30, [&](auto x, auto y) { return formula(picture->GetPixel(x, y)); });
        // One level of tolerance leaves an effect room to round differently from the double
        // arithmetic here.
        EXPECT_TRUE(SameColors(Apply(settings, picture), expected, 1)) << settings.GetClassId();
    };
    // Lifts a formula for one level to a colour whose channels do not affect each other.
    const auto each = [](const std::function<double(double)>& f) {
        return [f](Color c) { return Rounded(f(c.Red), f(c.Green), f(c.Blue)); };
    };
    const auto gray = [](double level) { return Rounded(level, level, level); };

    check(SettingsEffectNegateVideo(), each([](double v) { return 255 - v; }));
    check(SettingsEffectGrayscale(), [&](Color c) { return gray(LumaOf(c)); });
    // Method 1 is the plain mean of the channels, and 5 below takes blue alone.
    check(Make<SettingsEffectGrayscale>({{"Method", 1}}),
          [&](Color c) { return gray((c.Red + c.Green + c.Blue) / 3.0); });
    check(Make<SettingsEffectGrayscale>({{"Method", 5}}), [&](Color c) { return gray(c.Blue); });
    check(Make<SettingsEffectBlackWhite>({{"White", kRed.rgba()}}),
          [](Color c) { return c.Luma() > 127 ? kRed : Color(); });
    check(Make<SettingsEffectBiColorToning>({{"ColorFirst", kBlue.rgba()}, {"ColorSecond", kRed.rgba()}}),
          [](Color c) { return Mixed(kBlue, kRed, LumaOf(c) / 255); });
    // The points are added in the wrong order on purpose, as the gradient has to sort them. Luma
    // 125 lies halfway from 50 to 200 and gives an even mix.
    check(SettingsEffectGradient().AddGradient({200, kRed}).AddGradient({50, kBlue}),
          [](Color c) { return Mixed(kBlue, kRed, std::clamp((c.Luma() - 50) / 150.0, 0.0, 1.0)); });
    // With a single point the place does not matter, and its alpha of 51 / 255 = 0.2 sets how much
    // of the picture is covered.
    check(SettingsEffectGradient().AddGradient({9, {220, 30, 30, 51}}), [](Color c) { return Mixed(c, kRed, 0.2); });
    // Four levels lie 85 apart: 100 / 85 = 1.18 rounds to 1 and gives 85.
    check(Make<SettingsEffectPosterize>({{"ColorsNumber", 4}}), each([](double v) { return std::round(v / 85) * 85; }));
    // At 200 this gives 184.9. At 0 the division gives minus infinity, which has to end up as
    // black.
    check(Make<SettingsEffectColorMixBurn>({{"Strength", 1}}),
          each([](double v) { return 255 - 255 * (255 - v) / v; }));
    // Half the light, applied through a gamma of 2.2, leaves 0.73 of the level: 200 becomes 146.
    check(Make<SettingsEffectBalanceLuma>({{"Exposure", -50}}),
          each([](double v) { return v * std::pow(0.5, 1 / 2.2); }));
    // Contrast 100 triples the distance from the middle, 127.5, and brightness 20 adds 25.5. A
    // level of 100 becomes 70.5.
    check(Make<SettingsEffectColorBalance>({{"Contrast", 100}, {"Brightness", 20}}),
          each([](double v) { return 3 * (v - 127.5) + 153; }));
    check(Make<SettingsEffectColorBalance>({{"Gamma", 100}}), each([](double v) { return 255 * std::cbrt(v / 255); }));
    check(Make<SettingsEffectColorBalance>({{"Saturation", -100}}), [&](Color c) { return gray(LumaOf(c)); });
    // A third of a turn passes the channels on, and the lift then restores the luma. Pure red
    // moves to green with a lift of 76.2 - 149.7, about -73, and ends as (0, 182, 0).
    check(Make<SettingsEffectColorBalance>({{"Hue", 120}}), [](Color c) {
        const double lift = LumaOf(c) - LumaOf({c.Blue, c.Red, c.Green});
        return Rounded(c.Blue + lift, c.Red + lift, c.Green + lift);
    });
    // The first letter names the channel that is changed and the second where the share comes
    // from. The share from A is a constant, 0.2 * 255 = 51.
    check(Make<SettingsEffectColorChannelMixer>({{"RG", 0.5}, {"GB", -1}, {"BA", 0.2}}),
          [](Color c) { return Rounded(c.Red + 0.5 * c.Green, c.Green - c.Blue, c.Blue + 51); });
    // The glass multiplies like a filter: 51 / 255 lets a fifth of the green through and 0 blocks
    // the blue.
    check(Make<SettingsEffectColoredGlass>({{"Color", Color(255, 51, 0).rgba()}, {"Alpha", 255}}),
          [](Color c) { return Rounded(c.Red, c.Green / 5.0, 0); });
    // Green is held down to the larger of the other two: (50, 200, 90) becomes (50, 90, 90).
    check(Make<SettingsEffectColorReduce>({{"ReducedColor", 1}, {"Threshold", 0}}),
          [](Color c) { return Color(c.Red, std::min(c.Green, std::max(c.Red, c.Blue)), c.Blue); });
}

TEST(Looks, CorrectACastAndAFlatRange)
{
    const Color cast(200, 180, 150);
    // A corrected cast should be neutral and as light as before. Both the named colour and the
    // automatic way must get there.
    const FramePtr gray = Flat(Color::Gray(cast.Luma()));
    EXPECT_TRUE(SameColors(Apply(Make<SettingsEffectWhiteBalance>({{"Color", cast.rgba()}}), Flat(cast)), gray, 1));
    EXPECT_TRUE(SameColors(Apply(Make<SettingsEffectColorBalanceAuto>({{"WhiteBalance", 1}}), Flat(cast)), gray, 1));
    // One strong colour all over is the picture's own and not a cast, so the automatic balance has
    // to leave it alone.
    const FramePtr meadow = Flat({40, 160, 30});
    EXPECT_TRUE(SameColors(Apply(Make<SettingsEffectColorBalanceAuto>({{"WhiteBalance", 1}}), meadow), meadow));

    const auto ramp = [](int from, int step) {
        return MakeFrame(PixFmt::Rgb, 52, 4, [=](auto x, auto) { return Color::Gray(from + step * x); });
    };
    // The narrow ramp runs from 60 to 60 + 51 * 2 = 162, the expected one from 0 to 51 * 5 = 255:
    // the contrast is stretched to the full range in a straight line.
    EXPECT_TRUE(SameColors(Apply(Make<SettingsEffectBalanceLuma>({{"AutoContrast", 1}}), ramp(60, 2)), ramp(0, 5), 1));
}

TEST(Looks, KeepTheOrderOfTones)
{
    // One column for each level, so comparing neighbours covers the whole tone curve.
    const FramePtr ramp = MakeFrame(PixFmt::Rgb, 256, 1, [](auto x, auto) { return Color::Gray(x); });
    const auto check = [&](const Settings& settings) {
        const FramePtr result = Apply(settings, ramp);
        for (std::uint32_t x = 1; x < 256; ++x)
            ASSERT_GE(result->GetPixel(x, 0).Luma(), result->GetPixel(x - 1, 0).Luma()) << settings.GetClassId() << x;
    };
    // The four corners of the two settings, where the curve is bent most.
    for (const double shadows : {-100, 100}) {
        for (const double highlights : {-100, 100})
            check(Make<SettingsEffectBalanceLuma>({{"Shadows", shadows}, {"Highlights", highlights}}));
    }
    check(SettingsEffectAutoEnhance());
    check(SettingsEffectSepia());
}

TEST(Looks, EveryPresetIsALookOfItsOwn)
{
    const FramePtr picture = Scene(PixFmt::Rgb, 32, 24);
    // The untouched picture is the first entry, so a preset that does next to nothing fails as
    // well.
    std::vector<FramePtr> seen = {picture};
    const auto check = [&](auto settings) {
        // Relies on the preset being the first declared parameter.
        const Parameter& preset = settings.GetParameters().front();
        // Counts up from 0 to the first value that is not accepted, so presets have to be numbered
        // without gaps.
        for (std::int64_t value = 0; preset.Accepted.Contains(static_cast<double>(value)); ++value) {
            preset.Set(settings, value);
            const FramePtr result = Apply(settings, picture);
            for (const FramePtr& other : seen)
                EXPECT_FALSE(SameColors(result, other, 10)) << settings.GetClassId() << value;
            // The list is shared by the three effects below, so their presets must also differ
            // from those of the other effects.
            seen.push_back(result);
        }
    };
    check(SettingsEffectColorFilter());
    check(SettingsEffectRetroColors());
    check(SettingsEffectLightLeaks());
}

TEST(Looks, ReplaceChromaTakesLightAndShadeOfOneColour)
{
    const Color colors[] = {kRed, {130, 18, 18}, kBlue, Color::Gray(90)};
    const FramePtr picture = MakeFrame(PixFmt::Rgb, 4, 1, [&](auto x, auto) { return colors[x]; });
    auto settings = Make<SettingsEffectReplaceChroma>({{"ReplaceColor", Color(0, 200, 0).rgba()}, {"UseBaseColor", 0}});
    const FramePtr result = Apply(settings, picture);
    // Both reds change, the light and the dark one, while blue and gray keep their exact values.
    EXPECT_EQ(ChangedRect(result, picture), (CropInfo{0, 2, 0, 1}));
    EXPECT_EQ(result->GetPixel(1, 0).Red, 0);
    // The dark red becomes a dark green: the hue is replaced but its own luma stays.
    EXPECT_NEAR(result->GetPixel(1, 0).Luma(), colors[1].Luma(), 1);

    // The picture has columns 0 to 3, so 4 is the first one outside.
    settings.SetBasePointX(4);
    EXPECT_THAT(RefusalOf(settings, picture), HasSubstr("BasePointX"));
}

TEST(Looks, PosterizingLeavesThatManyColours)
{
    const FramePtr picture = Scene(PixFmt::Rgb, 64, 48);
    const FramePtr result = Apply(Make<SettingsEffectPosterize>({{"IsPal", 1}, {"ColorsNumber", 12}}), picture);
    EXPECT_EQ(CountColors(result), 12U);
    // The right number of colours is not enough; they also have to be chosen to suit the picture.
    EXPECT_LT(Error(result, picture), 15);
    EXPECT_EQ(CountColors(Apply(SettingsEffectGradientPosterize(), picture)), 6U);
    // Four tiles with four colours each, none of them shared.
    EXPECT_EQ(CountColors(Apply(SettingsEffectPopArt(), picture)), 4U * 4U);
}

TEST(Looks, HistogramShowsTheCounts)
{
    const FramePtr picture = MakeFrame(PixFmt::Rgb, 3, 1, [](auto x, auto) { return x == 0 ? kRed : kBlue; });
    const FramePtr chart =
        Apply(Make<SettingsEffectHistogram>({{"Flags", 1}, {"Sharpen", 100}, {"HeightLevel", 10}, {"HeightScale", 0}}),
              picture);
    // Wider than the views compared with it below, which is fine because ChangedRect goes by the
    // size of its first frame.
    const FramePtr ground = Flat(chart->GetPixel(0, 0), 256, 10);
    // Two of the three pixels have a red level of 30, the most frequent one, so its bar fills the
    // height of 10.
    EXPECT_EQ(ChangedRect(chart->View({0, 128, 0, 10}), ground), (CropInfo{30, 31, 0, 10}));
    // This half starts at 128, so the bar stands at 128 + 92 = 220, the level of the one red
    // pixel. Half the count gives half the height, rows 5 to 9.
    EXPECT_EQ(ChangedRect(chart->View({128, 256, 0, 10}), ground), (CropInfo{92, 93, 5, 10}));
    EXPECT_THAT(RefusalOf(Make<SettingsEffectHistogram>({{"PixelFormat", 77}}), picture), HasSubstr("PixelFormat"));
}

TEST(Looks, MotionBlurDrawsAPointOutAlongItsAngle)
{
    const auto streak = [](double angle) {
        return Apply(Make<SettingsEffectBlurMotion>({{"Radius", 7}, {"Sigma", 0}, {"Angle", angle}}), Dot(21, 10, 10));
    };
    const auto line = [](int level, const std::function<bool(int, int)>& isOn) {
        return MakeFrame(PixFmt::Rgb, 21, 21,
                         [&](int x, int y) { return Color::Gray(isOn(x - 10, y - 10) ? level : 0); });
    };
    // Radius 7 makes a line of 15 pixels, and 255 / 15 = 17 is each one's share of the light.
    EXPECT_TRUE(SameColors(streak(0), line(17, [](int x, int y) { return y == 0 && std::abs(x) <= 7; })));
    EXPECT_TRUE(SameColors(streak(90), line(17, [](int x, int y) { return x == 0 && std::abs(y) <= 7; })));
    // On a diagonal the same length reaches 7 * cos 45, about 5 steps each way. That makes 11
    // pixels with 255 / 11 = 23 each.
    EXPECT_TRUE(SameColors(streak(45), line(23, [](int x, int y) { return x == y && std::abs(x) <= 5; })));
    EXPECT_TRUE(SameColors(streak(135), line(23, [](int x, int y) { return x == -y && std::abs(x) <= 5; })));
}

TEST(Looks, RadialBlurZoomsAlongTheRadiusAndSpinsAcrossIt)
{
    const auto extent = [](double zoom, double spin) {
        const auto settings = Make<SettingsEffectBlurRadial>({{"Strength", zoom}, {"Angle", spin}});
        // The dot lies 20 to the right of the centre at (30, 30), so zoom shows as width and spin
        // as height.
        return ChangedRect(Apply(settings, Dot(61, 50, 30)), Flat({}, 61, 61));
    };
    // Half of the distance of 20 gives a streak of about 10.
    EXPECT_NEAR(extent(0.5, 0).Width(), 10, 3);
    EXPECT_LE(extent(0.5, 0).Height(), 3U);
    // An eighth of a turn at radius 20 is an arc of 20 * pi / 4 = 15.7.
    EXPECT_NEAR(extent(0, 45).Height(), 16, 3);
    EXPECT_LE(extent(0, 45).Width(), 5U);
}

TEST(Looks, BokehGivesALightTheShapeThatItNames)
{
    auto settings = Make<SettingsEffectBlurBokeh>({{"Size", 20}, {"ImageGain", 100}});
    const auto name = [&](const char* shape) {
        // Changes the settings that isLit goes on to use, since both lambdas hold them by
        // reference.
        settings.SetBokeh({SettingsEffectVideoGenerator::Prefix::Shape, shape, ""});
    };
    const auto isLit = [&](const char* shape, int x, int y) {
        name(shape);
        // A single light takes on the shape of the aperture, so probing a few offsets from the
        // centre tells the shapes apart.
        return Apply(settings, Dot(31, 15, 15))->GetPixel(15 + x, 15 + y).Red > 100;
    };
    // Size 20 gives a disc of radius 10: (6, 6) lies 8.5 from the centre and is inside, (9, 9)
    // lies 12.7 away and is outside.
    EXPECT_TRUE(isLit("", 0, 0) && isLit("", 9, 0) && isLit("", 6, 6) && !isLit("", 9, 9));
    EXPECT_TRUE(!isLit("ring", 0, 0) && isLit("ring", 8, 0));
    // The pairs from here on probe above and below the centre, which tells an upright shape from
    // one upside down.
    EXPECT_TRUE(isLit("triangle", 0, -7) && !isLit("triangle", 0, 7));
    EXPECT_TRUE(isLit("star", 0, -7) && !isLit("star", 0, 7));
    EXPECT_TRUE(isLit("heart", 6, -5) && !isLit("heart", 6, 5));

    // A path is no name of a shape, and even one that exists on the system has to be reported as
    // not found.
    name("/etc/passwd");
    try {
        Apply(settings, Dot(3, 1, 1));
        FAIL();
    } catch (const EffectException& error) {
        // The code hangs on the exception as extra information. The lookup gives null if it is
        // absent, which Pointee reports as a failure.
        EXPECT_THAT(boost::get_error_info<TagTranscodingErrorCode>(error),
                    testing::Pointee(TranscodingErrors::ResourceNotFound));
    }
}

TEST(Looks, FiltersLeaveAFlatPictureAloneAndShowNoSeams)
{
    // Work is cut up at multiples of 256, so a picture that is moved has its seams elsewhere.
    const FramePtr picture = Scene(PixFmt::Rgb, 400, 24);
    const FramePtr moved = picture->View({64, 400, 0, 24});
    const TempDir folder;
    for (const std::string name :
         {"BlurAdaptive", "BlurBokeh", "BlurMotion", "DenoiseChromaLuma", "DenoiseDCT", "DenoiseOvercompleteWavelet",
          "DetailsEnhanceEx", "GuidedFilter", "InverseDiffusion", "OilPaint", "Sharpen", "SmartBlur"}) {
        // Made once from the size of the full picture and used for both, so that a difference can
        // only come from the position.
        const auto settings = VisibleSettings("SettingsEffect" + name, picture->GetFrameInfo(), folder.Path());
        EXPECT_TRUE(SameColors(Apply(*settings, Flat({90, 140, 92})), Flat({90, 140, 92}), 1)) << name;
        // Column 128 of the picture is column 64 of the moved one. Skipping those 64 columns keeps
        // the moved picture's left border, where the filters see other neighbours, out of the
        // comparison.
        EXPECT_TRUE(SameColors(Apply(*settings, picture)->View({128, 400, 0, 24}),
                               Apply(*settings, moved)->View({64, 336, 0, 24}), 2))
            << name;
    }
}

TEST(Looks, DenoisersRemoveNoiseAndKeepAnEdge)
{
    // The edge at column 29 does not fall on a border of blocks with an even size.
    const FramePtr clean = MakeFrame(PixFmt::Rgb, 64, 48, [](auto x, auto) { return Color::Gray(x < 29 ? 60 : 190); });
    const FramePtr noisy = Apply(SettingsEffectNoiseVideo(8, SettingsEffectNoiseVideo::Method::Colored), clean);
    // Confirms the strength of the noise first, because the limits below are meant against an
    // error of 8.
    EXPECT_NEAR(Error(noisy, clean), 8, 0.4);
    // The edge counts too: one column that is off by 65 already gives sqrt(65 * 65 / 64) = 8.1, so
    // blurring the noise away would not pass.
    EXPECT_LT(Error(Apply(Make<SettingsEffectDenoiseChromaLuma>({{"LumaStrength", 8}}), noisy), clean), 3.5);
    EXPECT_LT(Error(Apply(Make<SettingsEffectDenoiseDCT>({{"Sigma", 8}}), noisy), clean), 3.5);
    EXPECT_LT(Error(Apply(Make<SettingsEffectDenoiseOvercompleteWavelet>({{"LumaStrength", 8}}), noisy), clean), 3.5);
    EXPECT_LT(Error(Apply(SettingsEffectOilPaint(), noisy), clean), 3.5);
    EXPECT_THAT(RefusalOf(Make<SettingsEffectDenoiseDCT>({{"OverlapSize", 8}}), noisy), HasSubstr("OverlapSize"));
}

TEST(Looks, AdaptiveBlurSmoothsFlatAreasAndDrawsNoHaloAlongAnEdge)
{
    const FramePtr clean = MakeFrame(PixFmt::Rgb, 64, 48, [](auto x, auto) { return Color::Gray(x < 29 ? 60 : 190); });
    const FramePtr noisy = Apply(SettingsEffectNoiseVideo(8, SettingsEffectNoiseVideo::Method::Colored), clean);
    const FramePtr smooth = Apply(SettingsEffectBlurAdaptive(), noisy);
    EXPECT_LT(Error(smooth, clean), 0.5 * Error(noisy, clean));
    for (std::uint32_t x = 18; x < 40; ++x) {
        double sum = 0;
        // The mean of 48 rows brings noise of 8 down to about 1.2, so a drift of more than 3 near
        // the edge comes from the blur itself.
        for (std::uint32_t y = 0; y < 48; ++y)
            sum += smooth->GetPixel(x, y).Green;
        EXPECT_NEAR(sum / 48, clean->GetPixel(x, 0).Green, 3) << x;
    }
}

TEST(Looks, SharpenersUndoSomeOfABlur)
{
    const FramePtr sharp = Scene(PixFmt::Rgb, 64, 48);
    const FramePtr soft = Apply(Make<SettingsEffectBlur>({{"DevX", 1}, {"DevY", 1}}), sharp);
    // The sharpened picture has to come closer to the original and not merely look crisper: at
    // least a tenth of the error must go.
    EXPECT_LT(Error(Apply(SettingsEffectSharpen(), soft), sharp), 0.9 * Error(soft, sharp));
    // Both algorithms are held to a milder limit than above, a twentieth of the error.
    for (const double algorithm : {0, 1}) {
        const auto settings = Make<SettingsEffectInverseDiffusion>({{"Algorithm", algorithm}, {"Amplitude", 1.5}});
        EXPECT_LT(Error(Apply(settings, soft), sharp), 0.95 * Error(soft, sharp)) << algorithm;
    }
}

TEST(Looks, HalfToneCoversThePaperAsDarkAsThePictureIs)
{
    for (const int level : {0, 30, 128, 200, 255}) {
        const FramePtr print = Apply(Make<SettingsEffectHalfTone>({{"Angle", 20}}), Flat(Color::Gray(level), 96, 96));
        // Shrinking to one pixel averages the covered area, which gives the share of paper that is
        // left white.
        const FramePtr mean = Apply(SettingsResizer({1, 1}, SettingsResizer::ResizeMode::Exact), print);
        EXPECT_NEAR(mean->GetPixel(0, 0).Red, level, 8);
    }
}

TEST(Looks, WarpsMoveThingsTheWayThatTheyName)
{
    auto push = Make<SettingsEffectDirectionalAreaDeformation>(
        {{"Strength", 1}, {"FromX", 20}, {"FromY", 30}, {"ToX", 40}, {"ToY", 30}, {"Size", 30}});
    // The dot starts at the push's origin and must arrive at its target with nearly its full
    // brightness.
    EXPECT_GT(Apply(push, Dot(61, 20, 30))->GetPixel(40, 30).Red, 250);

    const auto dotAfter = [](const Settings& settings) {
        // The dot sits 10 to the right of the centre. Untouched it would give Left 40 and Right
        // 41, so the limits below tell inward from outward.
        return ChangedRect(Apply(settings, Dot(61, 40, 30)), Flat({}, 61, 61));
    };
    EXPECT_LT(dotAfter(SettingsEffectImplode(0.5, SettingsEffectImplode::Mode::Implode)).Right, 40U);
    EXPECT_GT(dotAfter(SettingsEffectImplode(0.5, SettingsEffectImplode::Mode::Explode)).Left, 40U);
    EXPECT_GT(dotAfter(Make<SettingsEffectFishEye>({{"Deviation", 0.8}})).Left, 40U);
    EXPECT_LT(dotAfter(Make<SettingsEffectFishEye>({{"Deviation", -0.8}})).Right, 40U);

    const Face::FaceItemBase jaw({{15, 15}, {18, 38}, {30, 45}, {42, 38}, {45, 15}});
    // The dot lies inside the outline near its right side, and thinning draws that side towards
    // the middle.
    EXPECT_LT(dotAfter(SettingsEffectFaceThinning(Face::Outline(jaw))).Left, 40U);
    const Face::FaceItemBase eye({{20, 30}, {30, 25}, {40, 30}, {30, 35}});
    // The eye is centred on (30, 30), so enlarging it carries the dot outwards, past its own
    // column.
    EXPECT_GT(dotAfter(SettingsEffectEyeExtending({{eye, {30, 30}}, {}})).Right, 41U);
}

TEST(Looks, ImplodingDrawsThePictureInWithoutSmearingIt)
{
    // Along the middle row, red counts the columns. What lies off the centre comes from farther out.
    const FramePtr ramp = MakeFrame(PixFmt::Rgb, 121, 61, [](auto x, auto) { return Color(2 * x, 0, 0); });
    const FramePtr imploded = Apply(SettingsEffectImplode(1, SettingsEffectImplode::Mode::Implode), ramp);
    // Undoes the 2 * x of the ramp to tell which column of the source landed here.
    const auto sourceColumn = [&](int x) { return imploded->GetPixel(x, 30).Red / 2.0; };
    // The centre is column 60, so ten columns to either side the source must lie at least five
    // farther out.
    EXPECT_GT(sourceColumn(70), 70 + 5);
    EXPECT_LT(sourceColumn(50), 50 - 5);
    // Over four columns the source has to advance by at least one; a smear would repeat the same
    // column and stand still.
    for (int x = 4; x < 121; ++x)
        EXPECT_GE(sourceColumn(x) - sourceColumn(x - 4), 1) << x;
}

TEST(Looks, ShineGoesFromTheSkinAlone)
{
    const FramePtr picture = Scene(PixFmt::Rgb, 160, 120);
    SettingsEffectAutoGlareRemove settings;
    settings.SetFace(SceneFace(picture->GetFrameInfo()));
    const FramePtr result = Apply(settings, picture);
    EXPECT_LT(result->GetPixel(85, 50).Luma(), picture->GetPixel(85, 50).Luma() - 30) << "forehead";
    // Exact equality, although the white of an eye is as bright as a shine.
    EXPECT_EQ(result->GetPixel(74, 63), picture->GetPixel(74, 63)) << "white of an eye";
    const CropInfo changed = ChangedRect(result, picture);
    // A rectangle that equals its own intersection with the box lies wholly inside it.
    EXPECT_EQ(changed.Intersected({57, 103, 38, 96}), changed);

    // Any index in the mask selects.
    const FramePtr local =
        Apply(SettingsEffectReduceLocalLuma(80, 0, 0, 0, 1), picture, MakeMask(160, 120, {60, 100, 40, 60}, 3));
    const CropInfo reduced = ChangedRect(local, picture);
    // Needed before the next check, which an empty rectangle would pass as well.
    EXPECT_FALSE(reduced.IsEmpty());
    EXPECT_EQ(reduced.Intersected({80, 100, 40, 60}), reduced);
}

TEST(Looks, FacesMayLieAnywhere)
{
    const FramePtr picture = Scene(PixFmt::Rgb, 16, 12);
    // A single point has no area, the second contour overflows when its int coordinates are
    // subtracted, and the third lies wholly outside the picture.
    for (const Face::Contour& points : {Face::Contour{{5, 5}},
                                        {{INT32_MIN, INT32_MIN}, {INT32_MAX, 3}, {INT32_MAX, INT32_MAX}},
                                        {{-90, -90}, {-70, -50}, {-50, -80}}}) {
        const Face::Eye eye(Face::FaceItemBase(points), {});
        const Face face(Face::Outline(eye), {}, {}, {eye, eye}, {}, {points.front(), points.back()});
        SettingsEffectAutoGlareRemove glare;
        glare.SetFace(face);
        // An empty text means that the effect ran without refusing; what it drew is not compared.
        EXPECT_EQ(RefusalOf(glare, picture), "");
        EXPECT_EQ(RefusalOf(SettingsEffectEyeExtending(face.GetEyes()), picture), "");
        EXPECT_EQ(RefusalOf(SettingsEffectFaceThinning(face.GetOutline()), picture), "");
    }
}

TEST(Looks, ASelectionKeepsItsIndices)
{
    const FramePtr mask = DrawnMask({"##....", "##....", "..####", "..####"});
    // The selection is halved and repeated two by two: each 2 by 2 block of the input becomes one
    // pixel of a 3 by 2 tile. The tiles get no colours of their own, since a mask holds indices.
    EXPECT_TRUE(SameFrame(Apply(SettingsEffectPopArt(), mask), DrawnMask({"#..#..", ".##.##", "#..#..", ".##.##"})));
    const FramePtr indices = NoiseFrame(PixFmt::Gray, 20, 20);
    // Smoothing would turn indices into other indices, so the denoiser must return a mask exactly
    // as it was.
    EXPECT_TRUE(SameFrame(Apply(SettingsEffectDenoiseOvercompleteWavelet(), indices), indices));

    const FramePtr veil = DataVideoFF::Create(PixFmt::Bgra, {8, 8}, {10, 20, 30, 77});
    EXPECT_EQ(Apply(SettingsEffectPopArt(), veil)->GetPixel(6, 6).Alpha, 77);
}

TEST(Looks, SettingsThatAreNotDeclaredParametersCountAndAreChecked)
{
    const FramePtr picture = Scene(PixFmt::Rgb, 64, 48);
    // Takes the settings by value, so the change stays in this call and the defaults give the
    // picture to compare with.
    const auto differs = [&]<class S>(S settings, const auto& change) {
        const FramePtr before = Apply(settings, picture);
        change(settings);
        return !SameColors(Apply(settings, picture), before);
    };
    SettingsEffectShapeMask shifted;
    shifted.SetY(0.1);
    EXPECT_TRUE(differs(SettingsEffectTiltShift(), [](auto& s) { s.SetBlur(100); }));
    EXPECT_TRUE(differs(SettingsEffectTiltShift(), [](auto& s) { s.SetSharpen(100); }));
    EXPECT_TRUE(differs(SettingsEffectTiltShift(), [&](auto& s) { s.SetAlpha(shifted); }));
    EXPECT_TRUE(differs(SettingsEffectVignette(), [&](auto& s) { s.SetAlpha(shifted); }));
    EXPECT_TRUE(differs(SettingsEffectVignette(), [](auto& s) { s.SetColor(kRed); }));
    // Sketch holds the settings of other effects. Changing those inside must reach the result just
    // like its own.
    EXPECT_TRUE(differs(SettingsEffectSketch(), [](auto& s) { s.GetNoiseSettings().SetSeed(5); }));
    EXPECT_TRUE(differs(SettingsEffectSketch(), [](auto& s) { s.GetMotionSettings().SetAngle(5); }));
    EXPECT_TRUE(differs(SettingsEffectSketch(), [](auto& s) { s.GetCharcoalSettings().SetRadius(1); }));

    SettingsEffectTiltShift tiltShift;
    tiltShift.SetBlur(101);
    EXPECT_THAT(RefusalOf(tiltShift, picture), HasSubstr("Blur"));
    SettingsEffectSketch sketch;
    // The value sits in the nested settings, so the check has to go down into them as well.
    sketch.GetCharcoalSettings().SetSigma(NAN);
    EXPECT_THAT(RefusalOf(sketch, picture), HasSubstr("Sigma"));
}

TEST(Looks, TextureComesFromItsFolderAlone)
{
    const TempDir root;
    const ioPath folder = root / "textures";
    (folder / "inner").create_directory();
    // The same picture also lies one level above the folder, so a name that leads out of it finds
    // a real file and is not refused merely because nothing is there.
    for (const ioPath& path : {folder / "t.pgm", root / "t.pgm"})
        WriteText(path, "P5 2 1 255\n\x10\xF0");
    // Opening a pipe for reading would wait for a writer.
    ASSERT_EQ(mkfifo((folder / "pipe.pgm").c_str(), 0600), 0);
    const FramePtr picture = Flat({}, 4, 2);
    auto settings = Make<SettingsEffectTexture>({{"Alpha", 0.5}, {"ResizeMode", 3}, {"PosX", 0}});
    const auto name = [&](const std::string& file) {
        settings.SetTexture({SettingsEffectVideoGenerator::Prefix::File, file, folder.utf8string()});
    };
    const auto stripes = [](const auto& isLight) {
        // At an alpha of 0.5 over black the two pixels of the file, 0x10 and 0xF0, come out as
        // 0x08 and 0x78.
        return MakeFrame(PixFmt::Rgb, 4, 2, [&](auto x, auto y) { return Color::Gray(isLight(x, y) ? 0x78 : 0x08); });
    };

    name("t.pgm");
    // The texture is two pixels wide and repeats across the picture, so the odd columns are light.
    EXPECT_TRUE(SameColors(Apply(settings, picture), stripes([](int x, int) { return x % 2 == 1; })));
    settings.SetFlip(Make<SettingsEffectFlip>({{"HorizontalFlip", 1}}));
    SettingsEffectTranspose turn;
    turn.AddAngle90();
    settings.SetTranspose(turn);
    // The flip comes first and puts the light pixel on the left, and the clockwise turn then
    // brings it to the top. In the other order the flip would change nothing and the dark row
    // would be on top.
    EXPECT_TRUE(SameColors(Apply(settings, picture), stripes([](int, int y) { return y == 0; })));

    for (const std::string& file :
         {std::string("../t.pgm"), (root / "t.pgm").utf8string(), {"inner"}, {"missing.png"}, {"pipe.pgm"}}) {
        name(file);
        // A way out of the folder, an absolute path, a directory, a missing file and a pipe all
        // end in the same refusal.
        EXPECT_THAT(RefusalOf(settings, picture), HasSubstr("Texture cannot be")) << file;
    }
    name("");
    EXPECT_EQ(Apply(settings, picture), picture);
}

} // namespace
} // namespace Dravik::Test
