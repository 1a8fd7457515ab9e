#pragma once

#include <Dravik/Conf/PixFmt.h>
#include <Dravik/Proc/Settings.h>

#include <map>
#include <utility>
#include <vector>

namespace Dravik::Proc {

/// Brings a frame into one of a list of pixel formats. A listed format, or an empty list, leaves the frame alone.
/// Otherwise it gets the first listed format that has or lacks alpha as it does, else the first of all. Added alpha is
/// 255; dropped alpha is laid on the pad colour.
class DRAVIK_API SettingsColorspaceConverter final : public SettingsOf<SettingsColorspaceConverter>
{
    DRAVIK_SETTINGS(SettingsColorspaceConverter)
    DRAVIK_FIELD(std::vector<PixFmt>, PixFmts)
    /// When false, a frame that has to be converted loses its alpha whatever the format.
    DRAVIK_FIELD(bool, HasAlpha, true)
    DRAVIK_FIELD(Color, PadColor)

    SettingsColorspaceConverter() = default;
    SettingsColorspaceConverter(PixFmt format, bool hasAlpha) : m_PixFmts{format}, m_HasAlpha(hasAlpha) {}
    SettingsColorspaceConverter(std::vector<PixFmt> formats, bool hasAlpha)
        : m_PixFmts(std::move(formats)), m_HasAlpha(hasAlpha)
    {}

    SettingsColorspaceConverter& AddPixFmt(PixFmt format)
    {
        m_PixFmts.push_back(format);
        return *this;
    }

    void SetPadColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { m_PadColor = {red, green, blue}; }
};

/// Gives a frame's alpha as a grey frame. A frame without alpha gives a null holder, which is no error.
class DRAVIK_API SettingsEffectAlphaExtractor final : public SettingsOf<SettingsEffectAlphaExtractor>
{
    DRAVIK_SETTINGS(SettingsEffectAlphaExtractor)
};

/// Makes the second input, a grey frame of the same size, the alpha of the first. Nothing happens to a format without
/// alpha.
class DRAVIK_API SettingsEffectAlphaInserter final : public SettingsOf<SettingsEffectAlphaInserter>
{
    DRAVIK_SETTINGS(SettingsEffectAlphaInserter)
};

/// Gives the side mask that weighs the colour of a frame in the given format. Every format has colour at full
/// resolution, so a grey frame is its own answer; a colour frame gives its alpha, else its side mask 0, else null.
class DRAVIK_API SettingsEffectExtraAlphaExtractor final : public SettingsOf<SettingsEffectExtraAlphaExtractor>
{
    DRAVIK_SETTINGS(SettingsEffectExtraAlphaExtractor)
    DRAVIK_FIELD(PixFmt, PixelFormat)

    explicit SettingsEffectExtraAlphaExtractor(PixFmt format = PixFmt::None) : m_PixelFormat(format) {}
};

/// Brings a frame to where the processor can read it, which is where every built-in frame already is.
class DRAVIK_API SettingsFrameDownloader final : public SettingsOf<SettingsFrameDownloader>
{
public:
    enum class Preference : std::int32_t
    {
        SystemMemory = 0,
    };

    explicit SettingsFrameDownloader(Preference preference = Preference::SystemMemory) : m_Preference(preference) {}

    DRAVIK_SETTINGS(SettingsFrameDownloader,
                    (Preference, Preference, Preference::SystemMemory, Between(0, 0), "0 system memory"))
};

/// Changes nothing. In an effect list it stands for "no effect".
class DRAVIK_API SettingsEffectEmpty final : public SettingsOf<SettingsEffectEmpty>
{
    DRAVIK_SETTINGS(SettingsEffectEmpty)
};

/// Lays the second input over the first, as far as the two overlap; their formats may differ. A pixel's weight is Alpha
/// times the layer's own alpha or, when it has none, its side mask 0. Weights of 0 and 255 are exact.
class DRAVIK_API SettingsEffectImageBlender final : public SettingsOf<SettingsEffectImageBlender>
{
public:
    enum class BlendAlphaMode : std::int32_t
    {
        Compose = 0,   ///< The layer also covers transparent parts of the first input.
        KeepFirst = 1, ///< The result has the first input's alpha.
    };

    /// Effect lists are sorted by class id, and the blender has to come after the effects that it blends.
    static constexpr char CLASS_ID[] = "SettingsVideoBlender";

    SettingsEffectImageBlender() = default;
    SettingsEffectImageBlender(int x, int y, int alpha, BlendAlphaMode mode)
        : m_PositionX(x), m_PositionY(y), m_Alpha(alpha), m_BlendAlphaMode(mode)
    {}

    DRAVIK_PROPERTIES(SettingsEffectImageBlender, (int, PositionX, 0, kAnyValue, "Left edge of the layer in pixels"),
                      (int, PositionY, 0, kAnyValue, "Top edge of the layer in pixels"),
                      (int, Alpha, 255, Between(0, 255), "Opacity of the layer"))
    DRAVIK_FIELD(BlendAlphaMode, BlendAlphaMode, BlendAlphaMode::Compose)
};

/// Tints the first input with the colours that the bytes of the second, a grey frame, stand for. An index without an
/// entry draws nothing, and the first input keeps its alpha.
class DRAVIK_API SettingsEffectBlendPalette final : public SettingsOf<SettingsEffectBlendPalette>
{
public:
    using Palette = std::map<std::uint8_t, Color>;

    DRAVIK_SETTINGS(SettingsEffectBlendPalette, (int, PositionX, 0, kAnyValue, "Left edge of the mask in pixels"),
                    (int, PositionY, 0, kAnyValue, "Top edge of the mask in pixels"),
                    (int, Alpha, 255, Between(0, 255), "Opacity, on top of each colour's own"))
    /// An effect object that is given an empty palette goes on using the last one that it had.
    DRAVIK_FIELD(Palette, Palette)
};

} // namespace Dravik::Proc
