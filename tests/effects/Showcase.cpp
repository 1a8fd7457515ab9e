/*
 * Paints a portrait in a landscape from formulas, and gives library effects the settings and
 * inputs that make their result visible on it. ImplementedEffects lists the class ids,
 * VisibleSettings turns one into settings for a picture size, and Show runs these on a picture
 * with as many frames as the effect takes. All positions are fractions of the picture, so the
 * painted scene, the face from SceneFace and the boxes in SelectionFor fit together at different
 * sizes. The boxes hold their own numbers and have to be changed by hand when the face or the sun
 * moves.
 */
#include "effects/Showcase.h"

#include "support/Files.h"
#include "support/Frames.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Distort.h>
#include <Dravik/Proc/Settings/Face.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/IEffectSettings.h>

#include <cmath>
#include <numbers>

namespace Dravik::Test {
namespace {

using namespace Proc;

constexpr double kPi = std::numbers::pi;

/// In fractions of the picture.
struct Oval
{
    // The centre and the half axes. Distance divides by the radii, so neither may be zero.
    double X, Y, RadiusX, RadiusY;

    /// 0 at the centre and 1 on the outline.
    double Distance(double x, double y) const { return std::hypot((x - X) / RadiusX, (y - Y) / RadiusY); }

    /// From the left end downwards, over this many half turns.
    Face::FaceItemBase Trace(const Conf::FrameInfo& size, int halfTurns = 2) const
    {
        // The points are an eighth of a half turn apart, and y grows downwards. In a full trace,
        // point 0 is the left end, 4 the bottom, 8 the right end and 12 the top, and point 16
        // comes back to the start. SceneFace relies on these indices.
        Face::Contour points;
        for (int i = 0; i <= 8 * halfTurns; ++i) {
            points.push_back({static_cast<int>((X - RadiusX * std::cos(i * kPi / 8)) * size.Width),
                              static_cast<int>((Y + RadiusY * std::sin(i * kPi / 8)) * size.Height)});
        }
        return Face::FaceItemBase(points);
    }
};

// These ovals are used both to paint the face and to describe it in SceneFace, so a change here
// keeps the two in step.
constexpr Oval kHead{0.5, 0.56, 0.14, 0.24};
constexpr Oval kEyes[] = {{0.445, 0.53, 0.03, 0.022}, {0.555, 0.53, 0.03, 0.022}};
constexpr Oval kMouth{0.5, 0.69, 0.05, 0.018};
constexpr Oval kBalloon{0.17, 0.27, 0.1, 0.16};
// Also the base colour that kVisibleValues gives to SettingsEffectReplaceChroma, which therefore
// recolours the shirt.
constexpr Color kShirt(200, 40, 45);

/// One point of the scene, painted from the back to the front.
class ScenePoint
{
public:
    // The order matters, because each layer covers what was painted before it.
    ScenePoint(double x, double y) : m_x(x), m_y(y)
    {
        PaintLand();
        PaintBalloon();
        PaintPerson();
    }

    Color GetColor(int noise, std::uint8_t alpha) const
    {
        // The noise is weighted by -0.7, 0.3 and 1.3 for red, green and blue, so it shifts the
        // tint as well as the brightness: a noise of 3 adds -2.1, 0.9 and 3.9. Light above 1 can
        // push a level past 255, and it is only here that levels are limited to a byte.
        const auto level = [&](int i) { return Core::SaturateRound<std::uint8_t>(m_levels[i] + noise * (i - 0.7)); };
        return {level(0), level(1), level(2), alpha};
    }

private:
    // Opacity may be any number, since it is clamped below. The other painting methods use this to
    // pass a steep ramp as a soft edge, negative where nothing should be painted.
    void Paint(Color color, double opacity = 1, double light = 1)
    {
        const double levels[] = {color.Red * light, color.Green * light, color.Blue * light};
        for (int i = 0; i < 3; ++i)
            m_levels[i] = std::lerp(m_levels[i], levels[i], std::clamp(opacity, 0.0, 1.0));
    }

    void Paint(const Oval& oval, Color color, double shading = 0, double hardness = 40)
    {
        // With the default hardness of 40 the colour is solid up to a distance of 0.975 and fades
        // out at the outline. A hardness below 1 gives a glow that is not solid even at the
        // centre. Shading darkens with the square of the distance, so 0.25 leaves 75% of the light
        // at the rim.
        const double distance = oval.Distance(m_x, m_y);
        Paint(color, (1 - distance) * hardness, 1 - shading * distance * distance);
    }

    // The edge fades over 1/400 of the height, which is one pixel in a picture 400 pixels high.
    void PaintBelow(double skyline, Color color, double light) { Paint(color, (m_y - skyline) * 400, light); }

    void PaintLand()
    {
        // Fully opaque, so it replaces the zeros that the levels start with.
        Paint({60, 115, 200});
        // The pale haze grows downwards and covers the blue completely from y = 0.59, close to the
        // horizon.
        Paint({235, 215, 190}, m_y * 1.7);
        Paint({0.83, 0.17, 0.25, 0.33}, {255, 240, 200}, 0, 0.7);
        Paint({0.83, 0.17, 0.04, 0.053}, {255, 252, 235});
        // The ridge stays between 0.368 and 0.482, above the meadow, which starts between 0.56 and
        // 0.64. The layers go from far to near, and each hides the lower part of the one before.
        const double ridge = 0.47 - 0.09 * std::abs(std::sin(7 * m_x + 1)) + 0.012 * std::sin(53 * m_x);
        PaintBelow(ridge, {105, 110, 150}, 1 + 0.1 * std::sin(70 * m_x + 9 * std::sin(25 * m_y)));
        // Lies between -1 and 1 and is shared by the meadow and the dark foreground, as a ripple
        // in their light.
        const double grass = std::sin(260 * m_x + 5 * std::sin(90 * m_y)) * std::sin(150 * m_y + 30 * m_x);
        PaintBelow(0.6 + 0.04 * std::sin(6 * m_x), {110, 155, 60}, 1.5 - 0.8 * m_y + 0.15 * grass);
        PaintBelow(0.84 + 0.05 * std::cos(7 * m_x), {25, 50, 35}, 1 + 0.4 * grass);
        // The gap between 0.26 and 0.76 leaves out the middle, where the person stands.
        for (const double x : {0.06, 0.16, 0.26, 0.76, 0.86, 0.95})
            Paint({x, 0.92 + 0.03 * std::cos(9 * x), 0.011, 0.015}, {255, 245, 200}, 0, 4);
    }

    void PaintBalloon()
    {
        constexpr Color kStripes[] = {{225, 45, 40}, {250, 200, 40}, {40, 170, 90}, {240, 240, 235}, {150, 60, 180}};
        const double height = (m_y - kBalloon.Y) / kBalloon.RadiusY;
        // Dividing by the half width of the balloon at this height makes the stripes narrow
        // towards the top and bottom. Above and below the balloon the root would be of a negative
        // number, which the lower limit of 0.01 prevents.
        const double across = (m_x - kBalloon.X) / kBalloon.RadiusX / std::sqrt(std::max(1 - height * height, 0.01));
        Paint({0.17, 0.465, 0.018, 0.022}, {95, 60, 30});
        // The clamp keeps the index within the five stripes even for points far from the balloon:
        // across = -1 gives 0, 0 gives 2 and 1 gives 4.
        Paint(kBalloon, kStripes[static_cast<int>(std::clamp(2.5 + 2.5 * across, 0.0, 4.0))], 0.25);
    }

    void PaintPerson()
    {
        // The centre lies below the picture, so just the shoulders show.
        Paint({0.5, 1.03, 0.2, 0.24}, kShirt, 0.4);
        // The hair is wider than the head and is painted first, so a rim of it remains round the
        // face. The sine varies the shading between 0.1 and 0.5 to draw strands.
        Paint({0.5, 0.52, 0.165, 0.26}, {75, 45, 30}, 0.3 + 0.2 * std::sin(300 * m_x));
        Paint(kHead, {218, 165, 130}, 0.25);
        Paint({0.53, 0.42, 0.07, 0.06}, {255, 245, 235}, 0, 1.2);
        Paint({0.5, 0.61, 0.02, 0.02}, {170, 115, 90}, 0, 1.5);
        Paint(kMouth, {170, 60, 70}, 0, 8);
        for (const Oval& eye : kEyes) {
            Paint({eye.X, eye.Y - 0.05, 0.036, 0.008}, {80, 50, 35}, 0, 4);
            Paint(eye, {245, 245, 245}, 0.2, 8);
            Paint({eye.X, eye.Y, 0.015, 0.02}, {30, 60, 80}, 0, 8);
        }
    }

    double m_x;
    double m_y;
    double m_levels[3]{};
};

/// For the effects that do little or nothing at their defaults.
const std::map<std::string, std::map<std::string, double>> kVisibleValues = {
    {"SettingsEffectBalanceLuma", {{"Shadows", 70}, {"Highlights", -40}}},
    {"SettingsEffectBlur", {{"DevX", 4}, {"DevY", 4}}},
    {"SettingsEffectColorBalance", {{"Contrast", 20}, {"Saturation", 30}, {"Hue", 40}, {"Gamma", 20}}},
    {"SettingsEffectColorBalanceAuto", {{"WhiteBalance", 1}, {"LightBalance", 1}}},
    {"SettingsEffectColorChannelMixer", {{"RR", 0}, {"RB", 1}, {"BB", 0}, {"BR", 1}}},
    {"SettingsEffectDetailsEnhance", {{"Strength", 80}}},
    {"SettingsEffectEyeExtending", {{"Strength", 1}}},
    {"SettingsEffectFaceThinning", {{"Strength", 1}}},
    {"SettingsEffectFlip", {{"HorizontalFlip", 1}}},
    {"SettingsEffectGuidedFilter", {{"Epsilon", 0.01}}},
    {"SettingsEffectImplode", {{"Strength", 0.7}}},
    {"SettingsEffectInverseDiffusion", {{"Amplitude", 2}}},
    {"SettingsEffectNoiseVideo", {{"Strength", 25}}},
    {"SettingsEffectPopArt", {{"AmountHorizontal", 3}}},
    {"SettingsEffectReplaceChroma", {{"BaseColor", kShirt.rgba()}, {"ReplaceColor", Color(30, 140, 220).rgba()}}},
    {"SettingsEffectRotate", {{"Angle", 12}}},
    {"SettingsEffectSmartBlur", {{"LumaBlur", 90}, {"LumaSharpen", 20}, {"ChromaBlur", 90}, {"ChromaSharpen", 10}}},
    {"SettingsEffectTexture", {{"Alpha", 0.3}}},
    {"SettingsEffectTintTemperature", {{"Temperature", 60}, {"Tint", 15}}},
    {"SettingsEffectVibrance", {{"Strength", 80}}},
    {"SettingsEffectWhiteBalance", {{"Color", Color(235, 215, 190).rgba()}}},
};

SettingsEffectVideoGenerator WriteWeave(const ioPath& folder)
{
    // A binary PGM: the header gives width, height and the greatest level, and then comes one byte
    // per pixel, row by row. Blocks of 8 x 8 take turns to ripple along x and along y, which looks
    // like woven threads.
    std::string file = "P5 96 40 255\n";
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 96; ++x) {
            // 50 to 237: a byte, which goes through unsigned char because char may be signed.
            auto level =
                static_cast<unsigned char>(120 + x / 2 + 70 * std::sin(((x / 8 + y / 8) % 2 == 0 ? x : y) * kPi / 2));
            file += static_cast<char>(level);
        }
    }
    WriteText(folder / "weave.pgm", file);
    return {SettingsEffectVideoGenerator::Prefix::File, "weave.pgm", folder.utf8string()};
}

// Creates the settings just to ask them for their input type. ImplementedEffects catches the
// LumetraException that this can throw.
EffectInputs InputsOf(const std::string& classId)
{
    return static_cast<EffectInputs>(Lumetra::IEffectSettings::CreateEffectSettings(classId)->GetInputType());
}

/// Selects the face, or the sun for inpainting. For a segmentation it marks the face and the sky.
FramePtr SelectionFor(const Settings& settings, const Conf::FrameInfo& size)
{
    const auto part = [&](double left, double right, double top, double bottom) {
        return CropInfo::Clipped(std::lround(left * size.Width), std::lround(right * size.Width),
                                 std::lround(top * size.Height), std::lround(bottom * size.Height), size);
    };
    // The box encloses the whole disc of the sun, which PaintLand puts at (0.83, 0.17).
    if (settings.GetClassId() == SettingsEffectInpaint::CLASS_ID)
        return MakeMask(size.Width, size.Height, part(0.77, 0.89, 0.1, 0.24));
    // Default settings supply the class id and the two mark values for segmentation. Other effects
    // get 255 as the selected value.
    const SettingsEffectSegmentation marks;
    const bool segments = settings.GetClassId() == marks.GetClassId();
    FramePtr mask =
        MakeMask(size.Width, size.Height, part(0.39, 0.61, 0.36, 0.74), segments ? marks.GetForeground() : 255);
    // The sky mark ends at 0.2 and the face mark starts at 0.36, so neither overwrites the other.
    if (segments)
        mask->Fill(Color::Gray(marks.GetBackground()), part(0, 1, 0, 0.2));
    return mask;
}

} // namespace

FramePtr Scene(PixFmt format, std::uint32_t width, std::uint32_t height)
{
    const FramePtr noise = NoiseFrame(PixFmt::Gray, width, height);
    return MakeFrame(format, width, height, [&](std::uint32_t x, std::uint32_t y) {
        // Alpha falls from 255 in the top row to no less than 155 at the bottom, so effects that
        // touch or lose transparency show it.
        const auto alpha = static_cast<std::uint8_t>(255 - 100 * y / height);
        // Adding 0.5 samples the middle of each pixel. The remainder turns the noise byte into a
        // value from -3 to 3.
        return ScenePoint((x + 0.5) / width, (y + 0.5) / height).GetColor(noise->GetPixel(x, y).Red % 7 - 3, alpha);
    });
}

Face SceneFace(const Conf::FrameInfo& size)
{
    const Face::Contour head = kHead.Trace(size).GetContour();
    // A single half turn gives the lower half of the head, from the left end through the chin to
    // the right end. The last pair holds the top left and bottom right corners of the box round
    // the head.
    return {Face::Outline(kHead.Trace(size, 1)),
            {},
            {},
            {{kEyes[0].Trace(size), {}}, {kEyes[1].Trace(size), {}}},
            {kMouth.Trace(size), {}},
            {{head[0].X, head[12].Y}, {head[8].X, head[4].Y}}};
}

std::vector<std::string> ImplementedEffects()
{
    std::vector<std::string> ids;
    for (const EffectInputs inputs : {EffectInputs::One, EffectInputs::Two, EffectInputs::Variable}) {
        for (const std::string& id : Core::CoreManager::Instance().GetEffectFactory()->GetClassIds(inputs)) {
            try {
                // Keeps an id only under the input type that its own settings report, so one that
                // the factory lists under several types is not taken for each of them.
                if (InputsOf(id) == inputs)
                    ids.push_back(id);
            } catch (const Lumetra::LumetraException&) {
                // Only the library's own tools run this one.
            }
        }
    }
    return ids;
}

void SetValues(Settings& settings, const std::map<std::string, double>& values)
{
    const std::vector<Parameter>& parameters = settings.GetParameters();
    for (const auto& [name, value] : values) {
        // For an unknown name, find returns the end, the index equals the size, and at throws
        // instead of letting a misspelt name pass unnoticed.
        const Parameter& parameter =
            parameters.at(std::ranges::find(parameters, name, &Parameter::Name) - parameters.begin());
        // Parameters of other types, such as flags and colours, are set as whole numbers. A double
        // holds every 32-bit integer exactly, so an rgba value survives the trip through the map.
        const bool real = parameter.Type == ParameterType::Double;
        parameter.Set(settings, real ? ParameterValue(value) : Core::SaturateCast<std::int64_t>(value));
    }
}

std::unique_ptr<Settings> VisibleSettings(const std::string& classId, const Conf::FrameInfo& size, const ioPath& folder)
{
    // The clone belongs to the caller and does not depend on the temporary object it is copied
    // from.
    auto settings = Lumetra::IEffectSettings::CreateEffectSettings(classId)->GetEffectSettings().Clone();
    const auto width = static_cast<int>(size.Width);
    const auto height = static_cast<int>(size.Height);
    // At most one branch below applies, for effects that need more than plain numbers. The halves
    // for cropping and resizing are rounded up, so a picture one pixel wide does not end up with a
    // width of 0.
    Settings* any = settings.get();
    if (auto* glare = dynamic_cast<SettingsEffectAutoGlareRemove*>(any)) {
        glare->SetFace(SceneFace(size));
    } else if (auto* eyes = dynamic_cast<SettingsEffectEyeExtending*>(any)) {
        eyes->SetEyes(SceneFace(size).GetEyes());
    } else if (auto* thinning = dynamic_cast<SettingsEffectFaceThinning*>(any)) {
        thinning->SetFaceContour(SceneFace(size).GetOutline());
    } else if (auto* push = dynamic_cast<SettingsEffectDirectionalAreaDeformation*>(any)) {
        push->SetStrength(1);
        // The push starts inside the right part of the balloon and goes up and to the right.
        push->SetFromX(width / 4);
        push->SetFromY(height / 4);
        push->SetToX(width * 2 / 5);
        push->SetToY(height / 8);
        push->SetSize(height / 2);
    } else if (auto* gradient = dynamic_cast<SettingsEffectGradient*>(any)) {
        gradient->AddGradient({20, {20, 0, 70}}).AddGradient({130, {220, 50, 80}}).AddGradient({240, {255, 245, 150}});
    } else if (auto* texture = dynamic_cast<SettingsEffectTexture*>(any)) {
        texture->SetTexture(WriteWeave(folder));
    } else if (auto* crop = dynamic_cast<SettingsEffectCrop*>(any)) {
        *crop = {size.Width / 4, size.Height / 4, (size.Width + 1) / 2, (size.Height + 1) / 2};
    } else if (auto* resizer = dynamic_cast<SettingsResizer*>(any)) {
        *resizer = {{(size.Width + 1) / 2, size.Height}, SettingsResizer::ResizeMode::Exact};
    } else if (auto* transpose = dynamic_cast<SettingsEffectTranspose*>(any)) {
        transpose->AddAngle90();
    } else if (auto* converter = dynamic_cast<SettingsColorspaceConverter*>(any)) {
        converter->AddPixFmt(PixFmt::Gray);
    }
    // Comes after the branches because some effects need both: eye extending gets its eyes above
    // and its strength here. An effect found in neither place keeps its defaults.
    if (kVisibleValues.contains(classId))
        SetValues(*settings, kVisibleValues.at(classId));
    return settings;
}

FramePtr Show(const Settings& settings, const FramePtr& picture, const Ptr<Core::IProgressController>& controller)
{
    const Conf::FrameInfo& size = picture->GetFrameInfo();
    const EffectInputs inputs = InputsOf(settings.GetClassId());
    // An effect can draw into the frame it is given, as the flood fill does, so a caller who still
    // needs the picture should pass a copy.
    if (inputs == EffectInputs::One)
        return RunEffect(settings, picture, controller.get());
    if (inputs == EffectInputs::Two)
        return RunEffect(settings, picture, SelectionFor(settings, size), controller.get());

    const auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateVarInputEffect(settings.GetClassId());
    effect->SetSettings(settings);
    effect->SetProgressController(controller);
    // Effects with a variable number of inputs get three frames of equal size: the picture, the
    // selection and a plain blue one.
    return effect->Process(
        {picture, SelectionFor(settings, size), DataVideoFF::Create(PixFmt::Rgb, size, {20, 60, 200})});
}

} // namespace Dravik::Test
