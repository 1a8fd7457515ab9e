// The arguments that the calls draw from their numbers, each with its C++ text.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// Turns the plain numbers of a call into arguments for the editor: mask makers, rectangles,
// effects, masks, shapes and tools. Most functions give the value together with the C++ text that
// makes it, and both have to be changed together, or the printed program does something else than
// the run. Some effects also come with a Prediction, a function that computes the expected picture
// from the one before. The choices rest on remainders, so the same numbers give the same arguments
// again.
std::pair<MaskInfo::MaskInfoEx, std::string> Host::MakerFor(std::uint32_t value)
{
    if (value % 3 == 0)
        return {{}, "{}"};
    const char* key = kTools[value % std::size(kTools)];
    const Ptr<const ISettingsPainter> painter = ISettingsPainter::CreatePainterSettings(key);
    const std::string painterCode = std::string("ISettingsPainter::CreatePainterSettings(\"") + key + "\")";
    if (value % 3 == 1)
        return {MaskInfo::MaskInfoEx(painter, {}), "MaskInfo::MaskInfoEx(" + painterCode + ", {})"};
    // Reached when value % 3 is 2. The shade stays between 0 and 250 and so fits a byte: a value
    // of 503 gives 1.
    const auto shade = static_cast<std::uint8_t>(value % 251);
    const Blender::IBlender::Initializer blender(Blender::IBlender::Initializer::MaskType::Frame,
                                                 Proc::Color(shade, 40, 200, 128));
    return {MaskInfo::MaskInfoEx(painter, blender),
            "MaskInfo::MaskInfoEx(" + painterCode +
                ", Blender::IBlender::Initializer(Blender::IBlender::Initializer::MaskType::Frame, "
                "Proc::Color(" +
                std::to_string(shade) + ", 40, 200, 128)))"};
}

// Reads the four numbers as percentages of the sides and returns a rectangle of at least one pixel
// inside the picture. Both sides must be at least 1, because side - 1 is unsigned.
Proc::CropInfo Host::RectIn(const Conf::FrameInfo& size, const HostCall& call)
{
    const auto at = [](std::uint32_t side, std::uint32_t share) { return side * (share % 101) / 100; };
    std::uint32_t left = at(size.Width, call.A), right = at(size.Width, call.B);
    std::uint32_t top = at(size.Height, call.C), bottom = at(size.Height, call.D);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Two equal shares would give an empty rectangle. With a width of 200 and both shares at 100,
    // left and right are 200 and become 199 and 200.
    left = std::min(left, size.Width - 1);
    top = std::min(top, size.Height - 1);
    return {left, std::max(right, left + 1), top, std::max(bottom, top + 1)};
}

int Host::Coordinate(std::uint32_t side, std::uint32_t value) const
{
    if (value % 17 == 0)
        return kNone;
    // Runs from -10 to side + 9, so points outside the picture come up on every side. With a side
    // of 100, 5 gives -5 and 118 gives 108. The cast comes before the subtraction, which would
    // wrap around in unsigned numbers.
    return static_cast<int>(value % (side + 20)) - 10;
}

// Builds one of nine kinds of effects. The prediction is set only where the result can be computed
// here, for the simple effects, the crop and the turn. In the other cases it stays as the caller
// passed it, so a caller should start with an empty one.
std::pair<EffectsSettings, std::string> Host::EffectsFor(std::uint32_t choice, std::uint32_t value,
                                                         Prediction* predict) const
{
    const Conf::FrameInfo size = Size();
    Prediction ignored;
    // Lets the cases below assign a prediction without asking whether the caller wants one.
    Prediction& prediction = predict ? *predict : ignored;
    switch (choice % 9) {
    case 0:
        return SimpleEffect(value, prediction);
    case 1: {
        Proc::SettingsEffectBlur blur;
        const double deviation = value % 5 == 0 ? -1.0 : 0.5 + value % 4;
        blur.SetDevX(deviation);
        blur.SetDevY(deviation);
        std::ostringstream code;
        code << "[] { Proc::SettingsEffectBlur blur; blur.SetDevX(" << deviation << "); blur.SetDevY(" << deviation
             << "); return EffectsOf(blur); }()";
        return {EffectsOf(blur), code.str()};
    }
    case 2: {
        Proc::SettingsEffectPosterize posterize;
        const int levels = value % 4 == 0 ? 1 : 2 + value % 6;
        posterize.SetColorsNumber(levels);
        return {EffectsOf(posterize), "[] { Proc::SettingsEffectPosterize posterize; posterize.SetColorsNumber(" +
                                          std::to_string(levels) + "); return EffectsOf(posterize); }()"};
    }
    case 3: {
        // A crop, sometimes reaching out of the picture.
        const std::uint32_t x = value % (size.Width / 2 + 1), y = (value / 7) % (size.Height / 2 + 1);
        // The start lies in the first half, but the size may be that of the whole picture. With a
        // width of 100 and a value of 250, x is 46 and w is 84, which ends at 130.
        const std::uint32_t w = 1 + (value / 3) % size.Width, h = 1 + (value / 5) % size.Height;
        std::ostringstream code;
        code << "EffectsOf(Proc::SettingsEffectCrop(" << x << ", " << y << ", " << w << ", " << h << "))";
        // Captures by value, because the prediction is called after this function has returned.
        prediction = [=](const Proc::ConstFramePtr& from) { return Cropped(from, x, y, w, h); };
        return {EffectsOf(Proc::SettingsEffectCrop(x, y, w, h)), code.str()};
    }
    case 4: {
        // Every eleventh value asks for a width of zero: 22 gives 0 by 13. Otherwise the width
        // lies between 8 and 127.
        const std::uint32_t w = value % 11 == 0 ? 0 : 8 + value % 120, h = 6 + (value / 3) % 90;
        std::ostringstream code;
        code << "EffectsOf(Proc::SettingsResizer({" << w << ", " << h
             << "}, Proc::SettingsResizer::ResizeMode::Exact))";
        return {EffectsOf(Proc::SettingsResizer({w, h}, Proc::SettingsResizer::ResizeMode::Exact)), code.str()};
    }
    case 5: {
        Proc::SettingsEffectTranspose turn;
        // One to three quarter turns, so never a full circle that would leave the picture as it
        // was.
        const int turns = 1 + static_cast<int>(value % 3);
        for (int i = 0; i < turns; ++i)
            turn.AddAngle90();
        prediction = [=](const Proc::ConstFramePtr& from) { return Turned(from, turns); };
        return {EffectsOf(turn), "[] { Proc::SettingsEffectTranspose turn; for (int i = 0; i < " +
                                     std::to_string(turns) + "; ++i) turn.AddAngle90(); return EffectsOf(turn); }()"};
    }
    case 6:
        // A list that holds a null effect: see kApplyEffect.
        return {EffectsOf(Proc::SettingsEffectNegateVideo()), ""};
    case 7: {
        Proc::SettingsEffectBlur blur;
        blur.SetDevX(1.5);
        blur.SetDevY(1.5);
        return {EffectsOf(Proc::SettingsEffectNegateVideo(), blur),
                "[] { Proc::SettingsEffectBlur blur; blur.SetDevX(1.5); blur.SetDevY(1.5); return "
                "EffectsOf(Proc::SettingsEffectNegateVideo(), blur); }()"};
    }
    default: {
        EffectsSettings effects;
        effects.PackageSettings().SetBlendSource(static_cast<int>(value % 101));
        return {effects, "[] { EffectsSettings effects; effects.PackageSettings().SetBlendSource(" +
                             std::to_string(value % 101) + "); return effects; }()"};
    }
    }
}

// Gives an effect whose result is known exactly, and always sets the prediction.
std::pair<EffectsSettings, std::string> Host::SimpleEffect(std::uint32_t value, Prediction& prediction)
{
    switch (value % 5) {
    case 0:
        prediction = Negated;
        return {EffectsOf(Proc::SettingsEffectNegateVideo()), "EffectsOf(Proc::SettingsEffectNegateVideo())"};
    case 1:
        prediction = GreenGrey;
        return {EffectsOf(Proc::SettingsEffectGrayscale(Proc::SettingsEffectGrayscale::Method::Green)),
                "EffectsOf(Proc::SettingsEffectGrayscale(Proc::SettingsEffectGrayscale::Method::Green))"};
    default: {
        // The remainders 2, 3 and 4 arrive here: 2 flips left to right, 3 top to bottom and 4 both
        // ways. A flip that does nothing cannot come up.
        const bool leftRight = value % 5 != 3, topBottom = value % 5 != 2;
        Proc::SettingsEffectFlip flip;
        flip.SetHorizontalFlip(leftRight);
        flip.SetVerticalFlip(topBottom);
        prediction = [=](const Proc::ConstFramePtr& from) { return Flipped(from, leftRight, topBottom); };
        return {EffectsOf(flip), std::string("[] { Proc::SettingsEffectFlip flip; flip.SetHorizontalFlip(") +
                                     (leftRight ? "true" : "false") + "); flip.SetVerticalFlip(" +
                                     (topBottom ? "true" : "false") + "); return EffectsOf(flip); }()"};
    }
    }
}

// Makes a mask and hands its rectangle back through rect, measured in the mask's own size.
std::pair<FramePtr, std::string> Host::MaskFor(const HostCall& call, Proc::CropInfo& rect) const
{
    Conf::FrameInfo size = Size();
    // Every thirteenth mask has another size than the picture. The height shrinks only if
    // something is left of it: 4 becomes 2, while 3 grows to 5.
    if (call.E % 13 == 0) {
        size.Width += 3;
        size.Height = size.Height > 3 ? size.Height - 2 : size.Height + 2;
    }
    rect = RectIn(size, call);
    const std::uint8_t value = call.E % 3 == 0 ? 128 : 255;
    std::ostringstream code;
    // Without int() the stream would write the byte as a character and not as a number.
    code << "MakeMask(" << size.Width << ", " << size.Height << ", " << Rect(rect) << ", " << int(value) << ")";
    return {MakeMask(size.Width, size.Height, rect, value), code.str()};
}

ShapeInfo Host::NewShape(std::uint32_t choice, std::uint32_t value, std::string& code) const
{
    // The last two digits give x and the two before them y, from 0 to 0.99: a value of 4275 gives
    // 0.75 and 0.42.
    const double x = (value % 100) / 100.0, y = ((value / 100) % 100) / 100.0;
    code.clear();
    LUMETRA_HOST_BUILD(code, (), ShapeInfo shape);
    switch (choice % 4) {
    case 0:
        LUMETRA_HOST_BUILD(code, (), shape = RectangleInfo::Create(IToolsId::Value::NONE));
        break;
    case 1:
        LUMETRA_HOST_BUILD(code, (), shape = LineInfo::Create(IToolsId::Value::NONE));
        break;
    case 2:
        LUMETRA_HOST_BUILD(code, (), shape = EllipseInfo::Create(IToolsId::Value::NONE));
        break;
    default:
        LUMETRA_HOST_BUILD(code, (), shape = GroupInfo::Create(IToolsId::Value::NONE));
        // The group gets a line, so that it is not empty when it is moved.
        LUMETRA_HOST_BUILD(code, (),
                           shape->ToGroupInfo().Rendering.Items.push_back(LineInfo::Create(IToolsId::Value::NONE)));
        break;
    }
    LUMETRA_HOST_BUILD(code, (LUMETRA_WRITTEN(x), LUMETRA_WRITTEN(y)), shape->MoveTo({x, y}));
    return shape;
}

// The table has to keep the order and length of the one in KindsCode, or the text names other
// kinds than the call uses. A value of 9 picks the last entry in both.
ShapeType Host::KindsOf(std::uint32_t value)
{
    constexpr ShapeType kinds[] = {ShapeType::All, ShapeType::Rectangle, ShapeType::Line, ShapeType::Group,
                                   ShapeType::Ellipse | ShapeType::Line};
    return kinds[value % std::size(kinds)];
}

std::string Host::KindsCode(std::uint32_t value)
{
    constexpr const char* kinds[] = {"ShapeType::All", "ShapeType::Rectangle", "ShapeType::Line", "ShapeType::Group",
                                     "ShapeType::Ellipse | ShapeType::Line"};
    return kinds[value % std::size(kinds)];
}

// Creates the painter for a tool, gives it to the editor and returns effects that suit it. What
// else the painter needs is found by dynamic_cast on its type, not from the key.
std::pair<EffectsSettings, std::string> Host::ChooseTool(std::uint32_t choice)
{
    const char* key = kTools[choice % std::size(kTools)];
    LUMETRA_HOST_STATEMENT((Written{"key", TextOf(std::string(key))}),
                           const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(key));
    if (auto* face = dynamic_cast<SettingsPainterFace*>(settings.get())) {
        LUMETRA_HOST_STATEMENT((Written{"face", "dynamic_cast<SettingsPainterFace*>(settings.get())"}),
                               face->SetFaces({Proc::Face()}));
    }
    EffectsSettings effects = EffectsOf(Proc::SettingsEffectNegateVideo());
    std::string effectsCode = "EffectsOf(Proc::SettingsEffectNegateVideo())";
    // A painter of this type gets the negation as foreground effects inside a mask blender, set to
    // use an external mask. The text is replaced in the same place.
    if (dynamic_cast<SettingsPainterEffectsPackageWithBrush*>(settings.get())) {
        SettingsEffectMaskBlender package;
        package.SetForegroundEffects(effects.EffectsConst());
        package.SetUseExternalMask(true);
        effects = EffectsOf(package);
        effectsCode = "[] { SettingsEffectMaskBlender package; "
                      "package.SetForegroundEffects(EffectsOf(Proc::SettingsEffectNegateVideo()).EffectsConst()); "
                      "package.SetUseExternalMask(true); return EffectsOf(package); }()";
    }
    // Comes after the wrapping, so the blend source is set on the outermost effects. The text
    // wraps the earlier text in the same way.
    if (choice % 3 == 0) {
        effects.PackageSettings().SetBlendSource(60);
        effectsCode = "[] { auto effects = " + effectsCode +
                      "; effects.PackageSettings().SetBlendSource(60); return effects; }()";
    }
    LUMETRA_HOST_CALL(editor->SetPainterSettings(settings));
    m_painter = settings;
    return {effects, effectsCode};
}

std::string Host::GreyNoise(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
    // One byte per pixel. The cast makes the product a size_t, so large sides do not overflow 32
    // bits.
    std::string bytes(static_cast<std::size_t>(width) * height, '\0');
    std::uint32_t state = seed * 2654435761U + 1;
    for (char& byte : bytes) {
        state = state * 1664525U + 1013904223U;
        // Takes the top byte, because the low bits of such a generator repeat after a few steps.
        // The unsigned arithmetic wraps around by definition, so a seed gives the same bytes
        // everywhere.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

Proc::Color Host::PaletteColour(std::uint32_t index)
{
    const auto& palette = ILumetraBrush::GetPalette();
    const auto entry = palette.find(static_cast<std::uint8_t>(index));
    // The cast cuts the index to a byte, so 300 would look up 44. The test for 255 sends such an
    // index to the default colour instead, like one that the palette does not hold.
    return entry != palette.end() && index <= 255 ? entry->second : palette.at(ILumetraBrush::INDEX_DEFAULT);
}

} // namespace Dravik::Test::Random
