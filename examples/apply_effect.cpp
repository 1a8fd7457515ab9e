// apply_effect IN OUT [CLASS_ID Name=value ...]...
//
// Opens an image or a project, applies each effect in turn and saves the result. For instance:
//     apply_effect in.jpg out.jpg SettingsEffectBlur DevX=4 DevY=4

#include "Host.h"

#include <Lumetra/Reflection.h>

#include <cstdlib>
#include <filesystem>
#include <span>

namespace Example {
namespace {

/// A project is unpacked into a session folder, and this one lasts for the run.
class TemporaryFolder
{
public:
    // mkdtemp replaces the trailing XXXXXX in place, so m_path holds the real folder name
    // afterwards. If it fails, the constructor throws and the destructor never runs, so nothing is
    // removed.
    TemporaryFolder()
    {
        if (!mkdtemp(m_path.data()))
            throw std::runtime_error("Cannot create " + m_path);
    }

    ~TemporaryFolder()
    {
        // The overload that takes an error code reports failure without throwing. An exception
        // leaving this destructor would end the program, perhaps while another error is already on
        // its way to Main.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    ioPath Path() const { return m_path; }

private:
    std::string m_path = std::filesystem::temp_directory_path() / "lumetra-XXXXXX";
};

void SetParameter(IEffectSettings& effect, const std::string& name, const std::string& value)
{
    using Reflection::PropertyType;
    const auto description = GetReflectionContainer()->GetMetaClass(effect.GetClassId());
    // An unknown class counts as an unknown parameter, so beyond the throw below description is
    // not null.
    const PropertyType type = description ? description->GetPropertyType(name) : PropertyType::Unknown;
    if (type == PropertyType::Unknown)
        throw std::runtime_error(effect.GetClassId() + " has no parameter " + name);

    Proc::Settings& parameters = effect.GetEffectSettingsRef();
    // Both readings are tried up front, and each is empty if the text does not parse as that kind.
    const auto integer = Core::ParseNumber<std::int64_t>(value);
    const auto real = Core::ParseNumber<double>(value);
    if (type == PropertyType::String)
        description->SetString(parameters, name, value);
    else if (type == PropertyType::Double && real)
        description->SetDouble(parameters, name, *real);
    else if (integer)
        description->SetInt(parameters, name, *integer);

    // An integer that does not fit would have wrapped.
    const bool exact =
        type == PropertyType::Double ? real.has_value() : integer == description->GetInt(parameters, name);
    // Text that set nothing also ends here: an empty integer never equals the value read back.
    // Were a parameter held in 8 unsigned bits, 300 would read back as 44 and be refused.
    if (type != PropertyType::String && !exact)
        throw std::runtime_error(name + " cannot be " + value);
}

EffectList ParseEffects(std::span<char*> arguments)
{
    EffectList effects;
    for (const std::string argument : arguments) {
        // Only the first equals sign splits, so "Name=a=b" gives Name the value "a=b". An argument
        // without one starts a new effect, which takes the parameters that follow it.
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos)
            effects.push_back(IEffectSettings::CreateEffectSettings(argument));
        else if (effects.empty())
            throw std::runtime_error(argument + " comes before any effect");
        else
            SetParameter(*effects.back(), argument.substr(0, equals), argument.substr(equals + 1));
    }
    return effects;
}

void Run(std::span<char*> arguments)
{
    if (arguments.size() < 3)
        throw std::runtime_error("usage: apply_effect IN OUT [CLASS_ID Name=value ...]...");
    // Parsed before the picture is opened, so a mistyped argument fails early. With only IN and
    // OUT the list is empty and the picture is just saved again.
    const EffectList effects = ParseEffects(arguments.subspan(3));

    // Declared before the editor, so it is destroyed after it, and also when an exception unwinds.
    const TemporaryFolder folder;
    const Ptr<ILumetra> editor = ILumetra::Create({.ProductID = "Lumetra examples",
                                                   .SessionName = "session",
                                                   .File = arguments[1],
                                                   .SessionFolder = folder.Path()});
    editor->GetIO().FinishSessionRestore();

    const Errors errors(*editor);
    for (const Ptr<IEffectSettings>& effect : effects) {
        editor->ApplyEffect(EffectsSettings(effect));
        // Stops at the first failed effect, before anything is written to OUT.
        errors.Check();
    }
    SaveAs(*editor, arguments[2]);
}

} // namespace
} // namespace Example

int main(int argc, char** argv)
{
    return Example::Main("apply_effect", [&] { Example::Run({argv, argv + argc}); });
}
