#pragma once

#include <Lumetra/IEffectSettings.h>
#include <Lumetra/Indices.h>
#include <Lumetra/Settings/StatisticSettings.h>
#include <Lumetra/ToolsId.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

/// The package names by which a host tells which of its tools made a list of effects.
struct LUMETRA_API EffectPackageNames
{
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_NONE[] = "";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_ADJUST[] = "valEffectSettingsPackageNameAdjust";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_AUTO_ENHANCE[] = "valEffectSettingsPackageNameAutoEnhance";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_AUTO_RESTORER[] = "valEffectSettingsPackageNameAutoRestorer";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_COPYPASTE[] = "valEffectSettingsPackageNameCopyPaste";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_DENOISE[] = "valEffectSettingsPackageNameDenoise";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_EFFECTS[] = "valEffectSettingsPackageNameEffects";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_NOIR[] = "valEffectSettingsPackageNameNoir";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_REMOVE_BACKGROUND[] =
        "valEffectSettingsPackageNameRemoveBackground";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET[] = "valEffectSettingsPackageNameReset";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_RETOUCH[] = "valEffectSettingsPackageNameRetouch";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_ROTATE[] = "valEffectSettingsPackageNameRotate";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_TILTSHIFT[] = "valEffectSettingsPackageNameTiltShift";
    static constexpr char VAL_EFFECT_SETTINGS_PACKAGE_NAME_WHITE_BALANCE[] = "valEffectSettingsPackageNameWhiteBalance";
};

/// Where a list of effects came from.
class LUMETRA_API EffectsSettingsPackage : public ToolsId
{
public:
    const std::string& GetPackageName() const { return m_packageName; }
    void SetPackageName(const std::string& value) { m_packageName = value; }

    /// The history step on which the package was started, or to which a reset goes back.
    std::uint32_t GetPackageIndex() const { return m_packageIndex; }
    void SetPackageIndex(std::uint32_t value) { m_packageIndex = value; }

    const std::string& GetPresetName() const { return m_presetName; }
    void SetPresetName(const std::string& value) { m_presetName = value; }

    const std::string& GetDrawingToolName() const { return m_drawingToolName; }
    void SetDrawingToolName(const std::string& value) { m_drawingToolName = value; }

    /// The history step that holds the effects at full strength.
    std::uint32_t GetEffectIndex() const { return m_effectIndex; }
    void SetEffectIndex(std::uint32_t value) { m_effectIndex = value; }

    /// The alpha with which the pictures of those two steps are blended.
    std::int32_t GetBlendSource() const { return m_blendSource; }
    void SetBlendSource(std::int32_t value) { m_blendSource = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    /// Calls `visit(key, field)` for each stored field, in the stored order.
    template <class Self, class Visit>
    static void StoredFields(Self& self, const Visit& visit);

    std::string m_packageName;
    std::uint32_t m_packageIndex = kNoIndex;
    std::string m_presetName;
    std::string m_drawingToolName;
    std::uint32_t m_effectIndex = kNoIndex;
    std::int32_t m_blendSource = 0;
};

/// The effects of one request or step, in the order in which they are applied. None of them may be null: copying a
/// list that holds a null throws `LumetraException` with `LumetraError::InvalidInput`, and so does every call that
/// takes such a list in (applying it, handing it to a painter), before it changes anything.
/// A copy holds clones of the effects.
class LUMETRA_API EffectsSettings : public RefCountImpl, public virtual Tavrin::ISerializable
{
public:
    EffectsSettings() = default;
    /// Holds a clone of `effect`, or nothing if that is null.
    explicit EffectsSettings(const Ptr<const IEffectSettings>& effect);

    EffectsSettings(const EffectsSettings& other);
    EffectsSettings(EffectsSettings&&) = default;
    EffectsSettings& operator=(const EffectsSettings& other);
    EffectsSettings& operator=(EffectsSettings&&) = default;

    EffectList& Effects() { return m_effects; }
    const EffectList& Effects() const { return m_effects; }

    /// The same objects as Effects() holds.
    ConstEffectList EffectsConst() const;
    /// Replaces the effects by clones of these. Throws, changing nothing, if one is null.
    void SetEffectsConst(const ConstEffectList& effects);

    EffectsSettingsPackage& PackageSettings() { return m_package; }
    const EffectsSettingsPackage& PackageSettings() const { return m_package; }

    /// Not saved.
    StatisticSettings& StatisticsSettings() { return m_statistics; }
    const StatisticSettings& StatisticsSettings() const { return m_statistics; }

    /// Whether the call that applies the effects waits for them. Not saved.
    bool GetWaitApply() const { return m_waitApply; }
    void SetWaitApply(bool value) { m_waitApply = value; }

    /// Whether this takes edits back: it is the reset package, the empty effect alone, or a brushed package
    /// alone in which no effect does anything.
    bool IsReset() const;
    /// A reset that belongs to no tool, and so takes back every edit.
    bool IsResetAll() const;

    /// Compares the effects and, of the package, only name, preset and package index.
    virtual bool operator==(const EffectsSettings& other) const;

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    /// Replaces the effects. Throws LumetraException for an effect of unknown class.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    EffectsSettingsPackage m_package;
    EffectList m_effects;
    StatisticSettings m_statistics;
    bool m_waitApply = true;
};

} // namespace Dravik::Lumetra
