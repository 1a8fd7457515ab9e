#pragma once

#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

/// Names a picture that another effect uses. It is no effect of its own.
class DRAVIK_API SettingsEffectVideoGenerator final : public SettingsOf<SettingsEffectVideoGenerator>
{
public:
    enum class Prefix : std::int32_t
    {
        None = 0,
        File = 1,  ///< An image file: the name is a plain file name in the folder.
        Shape = 2, ///< A built-in shape.
    };

    SettingsEffectVideoGenerator() = default;
    SettingsEffectVideoGenerator(Prefix prefix, const std::string& name, const std::string& folder)
        : m_Prefix(prefix), m_Name(name), m_Folder(folder)
    {}

    DRAVIK_SETTINGS(SettingsEffectVideoGenerator)
    DRAVIK_FIELD(Prefix, Prefix, Prefix::None)
    DRAVIK_FIELD(std::string, Name)
    DRAVIK_FIELD(std::string, Folder)
};

} // namespace Dravik::Proc
