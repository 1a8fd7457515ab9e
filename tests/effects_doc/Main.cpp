// The parts of docs/effects.md, for scripts/effects-doc. Run it in the root of the repository.
//
//     effects_doc text                     prints the page
//     effects_doc pictures FOLDER [IMAGE]  writes the result of each effect there

#include "effects/Showcase.h"
#include "support/Files.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Tavrin/ImageLoader.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/IEffectSettings.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>

namespace {

using namespace Dravik;
using namespace Dravik::Proc;

// Builds the effects reference page and its sample pictures. The text mode prints the fixed
// introduction, then scans the settings headers line by line, takes the comment block above each
// exported class as its description, and completes it with ranges and defaults read from a live
// settings object. So the prose comes from the source text and the tables from the compiled
// library, and the two meet by class name alone. The picture mode runs the implemented effects on
// one frame and writes each changed result as a PPM file. The two modes share no state.
constexpr char kIntroduction[] = R"(# Effects

<!-- Written by scripts/effects-doc from the declarations in platform/include/Dravik/Proc/Settings. Edit those. -->

![Every effect on one picture, at its defaults or, where those change little, at settings that show it](effects.jpg)

Each heading below is a class id, which `IEffectSettings::CreateEffectSettings` takes, and the name of a parameter class in
`Dravik::Proc`. A parameter in a table has a `Get` and a `Set` of its name, and can be reached by that name through
reflection. What a description mentions besides has accessors only.

- A parameter class stores any value. Running the effect with one that is outside its range, or not a number, throws
  `Proc::EffectException` that names the parameter, and the picture stays as it was.
- The same settings give the same pixels, on any number of processors.
- A level is a 255th of the way from black to white.
- Colours are written here as `#rrggbbaa`, alpha `ff` being opaque. As a number, through `SetInt` or `SetDouble` by
  name or `Proc::Color::FromRGBA`, a colour is 0xAABBGGRR, red in the lowest byte: opaque red is 0xFF0000FF. As text,
  through `SetString`, it is that number in decimal, "4278190335" for opaque red.
- Effects that need a trained model have no implementation here. They fail with "Cannot find any effect implementation
  for" followed at once by their class id ("…forSettingsEffectDeepColorizer"), until a host adds its own with
  `IEffectFactory::Register`.
- Some effects have no parameter that can be reached by name: `SettingsEffectTranspose`, `SettingsEffectVignette`,
  `SettingsResizer` and `SettingsEffectTiltShift` among them. Reflection, and so `apply_effect`, cannot set them. A
  host sets the parameter object in C++ through its accessors, `Get` and `Set` of each name that its description
  gives, and wraps it with the `Create` of the settings class, as in `ResizeSettings::Create(resizer)` or
  `TransposeSettings::Create(turn)`.
- Packages are not listed: they hold other effects. A host applies two of them with `ApplyEffect`: `TileSettings`,
  given its cells, and `EffectSettingsSimple`, given a parameter object. The others only a tool runs, and
  `ApplyEffect` fails on them with "Cannot find any effect implementation for": the face package
  (`FacePackageSettings`) runs in the face tool, `typePaintFace`; the package with a brush
  (`EffectsPackageWithBrushSettings`) in the effect painters, such as `typePaintEffectsPackageRectangle`; and a cut
  (`CutSettings`) in `ILumetraDrawerCopyPaste::CopyPaste`.
)";

/// The headers, and the titles of their sections.
constexpr std::pair<const char*, const char*> kFamilies[] = {
    {"Tone", "Tone"},         {"Color", "Colour"},        {"Detail", "Detail"},      {"Blur", "Blur"},
    {"Noise", "Noise"},       {"Artistic", "Artistic"},   {"Distort", "Distortion"}, {"Face", "Faces"},
    {"Geometry", "Geometry"}, {"Selection", "Selection"}, {"Frame", "Frames"},       {"Neural", "Trained models"},
};

// Tries the most specific description first: a list of single values, then numeric bounds, then a
// phrase for the type.
std::string RangeText(const Parameter& parameter)
{
    const Range& range = parameter.Accepted;
    if (range.Members != 0) {
        std::string members;
        // Counts up from 0 to Max and keeps what Contains accepts, so if 0, 90 and 180 are
        // accepted the cell reads "0, 90, 180".
        for (int value = 0; value <= range.Max; ++value)
            members += range.Contains(value) ? (members.empty() ? "" : ", ") + std::to_string(value) : "";
        return members;
    }
    // Whole numbers lose their decimals, so 100.0 prints as "100", while 0.5 goes through
    // Core::ToString.
    const auto number = [](double value) {
        return value == std::floor(value) ? std::to_string(std::llround(value)) : Core::ToString(value);
    };
    // The upper bound alone decides whether the range counts as limited. A Max of INT32_MAX or
    // above reads as no limit, so 1 to INT32_MAX becomes "1 or more", and 0 to 100 becomes "0 to
    // 100".
    if (range.Max != kAnyValue.Max)
        return number(range.Min) + (range.Max >= INT32_MAX ? " or more" : " to " + number(range.Max));
    switch (parameter.Type) {
    case ParameterType::Bool:
        return "on or off";
    case ParameterType::UChar:
        return "0 to 255";
    case ParameterType::Color:
        return "a colour";
    case ParameterType::String:
        return "text";
    default:
        return "any";
    }
}

// The type must be tested before the variant is read, because std::get throws on the wrong
// alternative. Text and doubles have their own alternatives; the remaining types, flags and
// colours included, share the 64-bit integer.
std::string ValueText(const Parameter& parameter, const ParameterValue& value)
{
    if (parameter.Type == ParameterType::String)
        return '"' + std::get<std::string>(value) + '"';
    if (parameter.Type == ParameterType::Double)
        return Core::ToString(std::get<double>(value));
    const std::int64_t number = std::get<std::int64_t>(value);
    if (parameter.Type == ParameterType::Bool)
        return number != 0 ? "on" : "off";
    if (parameter.Type != ParameterType::Color)
        return std::to_string(number);
    std::ostringstream text;
    // The width applies only to the next item written, so it has to follow the '#'. It keeps
    // leading zeros: 0x0000ffff prints as "#0000ffff", not "#ffff".
    text << '#' << std::hex << std::setfill('0') << std::setw(8) << Color::FromRGBA(number).abgr();
    return text.str();
}

void PrintEffect(const std::string& classId, const std::string& description)
{
    // Holds a copy, since the effect object that owns the parameters is a temporary that may be
    // gone after the statement. Creation comes before any output, so a skipped class leaves no
    // heading behind.
    std::unique_ptr<Settings> defaults;
    try {
        defaults = Lumetra::IEffectSettings::CreateEffectSettings(classId)->GetEffectSettings().Clone();
    } catch (const Lumetra::LumetraException&) {
        return; // Not in the catalogue.
    }
    // Each description line already ends in a newline, so the one that starts the table leaves the
    // blank line that Markdown needs before it.
    std::cout << "\n### " << classId << "\n\n" << description;
    if (!defaults->GetParameters().empty())
        std::cout << "\n| parameter | range | default | meaning |\n|---|---|---|---|\n";
    for (const Parameter& parameter : defaults->GetParameters()) {
        std::cout << "| `" << parameter.Name << "` | " << RangeText(parameter) << " | "
                  << ValueText(parameter, parameter.Get(*defaults)) << " | " << parameter.Meaning << " |\n";
    }
}

/// An effect's description is the comment above its class.
void PrintText()
{
    std::cout << kIntroduction;
    // Anchored at the line start, so indented declarations don't match. The group captures the
    // class name, which doubles as the class id.
    const std::regex declaration(R"(^class DRAVIK_API (\w+))");
    for (const auto& [header, title] : kFamilies) {
        std::cout << "\n## " << title << '\n';
        std::ifstream file(std::string("platform/include/Dravik/Proc/Settings/") + header + ".h");
        std::string comment;
        for (std::string line; std::getline(file, line);) {
            // Has to run before the comment is updated below, since the class line itself isn't a
            // comment line and clears the collected text.
            if (std::smatch match; std::regex_search(line, match, declaration))
                PrintEffect(match[1], comment);
            // Any line without "///" resets the text, so only a block directly above the class
            // counts. Cutting four characters turns "/// Text" into "Text"; a bare "///" has only
            // three, and without the limit substr would throw. It gives an empty line, which is a
            // paragraph break.
            comment =
                line.starts_with("///") ? comment + line.substr(std::min<std::size_t>(line.size(), 4)) + '\n' : "";
        }
    }
}

void WritePpm(const IDataVideo& frame, const ioPath& path)
{
    // Binary mode keeps the pixel bytes from being altered by newline translation. P6 has three
    // samples a pixel, so alpha is dropped.
    std::ofstream file(path.c_str(), std::ios::binary);
    file << "P6 " << frame.GetWidth() << ' ' << frame.GetHeight() << " 255\n";
    for (std::uint32_t y = 0; y < frame.GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < frame.GetWidth(); ++x) {
            const Color color = frame.GetPixel(x, y);
            file << color.Red << color.Green << color.Blue;
        }
    }
}

// LoadFrame needs a timer and a place for the codec; neither is read afterwards.
FramePtr Load(const ioPath& path)
{
    Core::PerformanceTimer timer;
    Ptr<const Conf::IFormatCodecVideo> codec;
    return Tavrin::ImageLoader(timer, {PixFmt::Rgb, false}).LoadFrame(nullptr, path, codec, nullptr);
}

// The folder must exist already, as a file stream creates no folders. It also receives the files
// that some settings need.
void WritePictures(const FramePtr& picture, const ioPath& folder)
{
    WritePpm(*picture, folder / "(original).ppm");
    for (const std::string& id : Test::ImplementedEffects()) {
        const FramePtr result = Test::Show(*Test::VisibleSettings(id, picture->GetFrameInfo(), folder), picture);
        // No picture is written for a null result or when the effect hands back the very frame it
        // was given, which is a pointer comparison, not one of pixels. The name loses its prefix:
        // "SettingsEffectBlur" gives "Blur.ppm" and "SettingsResizer" gives "Resizer.ppm".
        if (result && result != picture)
            WritePpm(*result, folder / (std::regex_replace(id, std::regex("^Settings(Effect)?"), "") + ".ppm"));
    }
}

} // namespace

// Returns 2 for arguments that fit neither mode; "text" must stand alone. Without an image, the
// pictures start from the 480 by 360 test scene.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments == std::vector<std::string>{"text"})
        PrintText();
    else if (arguments.size() >= 2 && arguments[0] == "pictures")
        WritePictures(arguments.size() > 2 ? Load(arguments[2]) : Test::Scene(PixFmt::Rgb, 480, 360), arguments[1]);
    else
        return 2;
}
