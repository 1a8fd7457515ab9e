#pragma once

#include <Dravik/Proc/Color.h>
#include <Lumetra/Settings/EffectsSettings.h>

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Dravik::Proc {
class IImageMetadata;
}

namespace Dravik::Lumetra {

/// What a step carries through to the saved file without touching pixels.
class LUMETRA_API PassThroughSettings : public RefCountImpl, public virtual Tavrin::ISerializable
{
public:
    static constexpr double kUnsetResolution = -1.0;

    /// In pixels per inch.
    double GetResolution() const { return m_resolution; }
    void SetResolution(double value) { m_resolution = value; }

    /// Whether the resolution is still unset.
    bool IsEmpty() const;

    /// Writes a positive resolution into the EXIF block.
    void FillMetadataSettings(const Ptr<Proc::IImageMetadata>& metadata) const;

    Ptr<PassThroughSettings> Clone() const { return MakeRef<PassThroughSettings>(*this); }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    double m_resolution = kUnsetResolution;
};

/// What lies behind the transparent parts of the picture.
class LUMETRA_API BackgroundSettings : public RefCountImpl, public virtual Tavrin::ISerializable
{
public:
    /// A bound on the size of the background image; it holds only if both sides are given.
    struct SizeLimit
    {
        SizeLimit() = default;
        SizeLimit(std::uint32_t width, std::uint32_t height)
            : IsSet(width != 0 && height != 0), Width(width), Height(height)
        {}

        bool IsSet = false;
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
    };

    const std::string& GetBgFileName() const { return m_bgFileName; }
    void SetBgFileName(const std::string& value) { m_bgFileName = value; }

    const Proc::Color& GetBgColor() const { return m_bgColor; }
    void SetBgColor(const Proc::Color& value) { m_bgColor = value; }

    /// Neither saved nor compared.
    const SizeLimit& GetSizeLimit() const { return m_sizeLimit; }
    void SetSizeLimit(const SizeLimit& value) { m_sizeLimit = value; }
    void SetSizeLimit(std::uint32_t width, std::uint32_t height) { m_sizeLimit = {width, height}; }

    Ptr<BackgroundSettings> Clone() const { return MakeRef<BackgroundSettings>(*this); }

    bool operator==(const BackgroundSettings& other) const;

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::string m_bgFileName;
    Proc::Color m_bgColor = Proc::Color::Transparent();
    SizeLimit m_sizeLimit;
};

/// The whole description of one edit step. A copy shares nothing changeable with its source.
class LUMETRA_API SettingsCore : public virtual Tavrin::ISerializable
{
public:
    SettingsCore() = default;

    /// A step of one effect, or of none if that is null. A const effect is cloned; any other is shared.
    template <std::derived_from<IEffectSettings> Effect>
    explicit SettingsCore(const Ptr<Effect>& effect)
    {
        if constexpr (std::is_const_v<Effect>)
            m_effects = EffectsSettings(effect);
        else if (effect)
            m_effects.Effects().push_back(effect);
    }

    SettingsCore(const SettingsCore& other);
    SettingsCore(SettingsCore&&) = default;
    SettingsCore& operator=(const SettingsCore& other);
    SettingsCore& operator=(SettingsCore&&) = default;

    PassThroughSettings& SettingsPassThrough() { return m_passThrough; }
    const PassThroughSettings& SettingsPassThrough() const { return m_passThrough; }

    /// Null if the step has no background. The setter shares the object that it is given.
    Ptr<const BackgroundSettings> GetBackgroundSettings() const { return m_background; }
    void SetBackgroundSettings(const Ptr<BackgroundSettings>& background) { m_background = background; }

    EffectsSettings& SettingsEffects() { return m_effects; }
    const EffectsSettings& SettingsEffects() const { return m_effects; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    /// Keeps the background if the node has none.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    PassThroughSettings m_passThrough;
    Ptr<BackgroundSettings> m_background;
    EffectsSettings m_effects;
};

} // namespace Dravik::Lumetra
