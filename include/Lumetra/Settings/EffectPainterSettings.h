#pragma once

// Settings of the tools that apply effects under the user's strokes.

#include <Dravik/Proc/Face.h>
#include <Lumetra/Effects/PackageWithBrush.h>
#include <Lumetra/Indices.h>
#include <Lumetra/Settings/EffectsSettings.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Dravik::Lumetra {

/// Base of the brushes that reveal or erase a list of effects.
class LUMETRA_API SettingsPainterEffectBlenderBase : public SettingsPainterSelBrushNonIndexed
{
public:
    EffectsSettings& GetEffectsSettings() { return m_effectsSettings; }
    const EffectsSettings& GetEffectsSettings() const { return m_effectsSettings; }
    void SetEffectsSettings(const EffectsSettings& value) { m_effectsSettings = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

protected:
    SettingsPainterEffectBlenderBase() = default;

private:
    EffectsSettings m_effectsSettings;
};

class LUMETRA_API SettingsPainterEffectBlenderWithBrush final
    : public PainterSettingsClass<SettingsPainterEffectBlenderWithBrush, SettingsPainterEffectBlenderBase>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectBlenderWithBrush";
};

class LUMETRA_API SettingsPainterEffectBlenderWithErase final
    : public PainterSettingsClass<SettingsPainterEffectBlenderWithErase, SettingsPainterEffectBlenderBase>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectBlenderWithErase";
};

/// The brush that paints a preset of an effects package.
class LUMETRA_API SettingsPainterEffectBrush final
    : public PainterSettingsClass<SettingsPainterEffectBrush, SettingsPainter>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectBrush";

    const std::string& GetPackageName() const { return m_packageName; }
    void SetPackageName(const std::string& value) { m_packageName = value; }

    const std::string& GetPresetName() const { return m_presetName; }
    void SetPresetName(const std::string& value) { m_presetName = value; }

    std::uint32_t GetPackageIndex() const { return m_packageIndex; }
    void SetPackageIndex(std::uint32_t value) { m_packageIndex = value; }

    bool GetApplyLocal() const { return m_applyLocal; }
    void SetApplyLocal(bool value) { m_applyLocal = value; }

    bool GetSingleEffect() const { return m_singleEffect; }
    void SetSingleEffect(bool value) { m_singleEffect = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    /// Calls `visit(key, field)` for each stored field, in the stored order.
    template <class Self, class Visit>
    static void StoredFields(Self& self, const Visit& visit);

    std::string m_packageName;
    std::string m_presetName;
    std::uint32_t m_packageIndex = kNoIndex;
    bool m_applyLocal = false;
    bool m_singleEffect = false;
};

/// Base of the tools that run a whole package of effects.
class LUMETRA_API SettingsPainterEffectsPackage : public virtual SettingsPainter
{
public:
    const std::string& GetPackageName() const { return m_packageName; }
    void SetPackageName(const std::string& value) { m_packageName = value; }

    const std::string& GetPresetName() const { return m_presetName; }
    void SetPresetName(const std::string& value) { m_presetName = value; }

    bool GetIsNeedRestoreAlpha() const { return m_isNeedRestoreAlpha; }
    void SetIsNeedRestoreAlpha(bool value) { m_isNeedRestoreAlpha = value; }

    bool GetInvertFrames() const { return m_invertFrames; }
    void SetInvertFrames(bool value) { m_invertFrames = value; }

    /// A request to the painter, which can therefore be withdrawn on const settings. Not saved.
    bool GetResetBasicFrameIndex() const { return m_resetBasicFrameIndex; }
    void SetResetBasicFrameIndex(bool value) const { m_resetBasicFrameIndex = value; }

    /// The region in which the package works. Not saved.
    const Proc::CropInfo& GetROI() const { return m_roi; }
    void SetROI(const Proc::CropInfo& value) { m_roi = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

protected:
    SettingsPainterEffectsPackage() = default;

private:
    /// Calls `visit(key, field)` for each stored field, in the stored order.
    template <class Self, class Visit>
    static void StoredFields(Self& self, const Visit& visit);

    std::string m_packageName;
    std::string m_presetName;
    bool m_isNeedRestoreAlpha = false;
    bool m_invertFrames = false;
    mutable bool m_resetBasicFrameIndex = false;
    Proc::CropInfo m_roi{0, 0, 0, 0};
};

class LUMETRA_API SettingsPainterEffectsPackageOneInput final
    : public PainterSettingsClass<SettingsPainterEffectsPackageOneInput, SettingsPainterEffectsPackage>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackage";
};

class LUMETRA_API SettingsPainterEffectsPackageTwoInput final
    : public PainterSettingsClass<SettingsPainterEffectsPackageTwoInput, SettingsPainterEffectsPackage>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageTwoInput";
};

/// A package whose result is blended with an earlier picture of the history.
class LUMETRA_API SettingsPainterEffectsPackageBlendSource
    : public PainterSettingsClass<SettingsPainterEffectsPackageBlendSource, SettingsPainterEffectsPackage>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageBlendSource";

    /// What the painter does with the current selection.
    enum class MaskMode : std::int32_t
    {
        Ignore = 0,
        Optional = 1, ///< Blends through it if there is one.
        Required = 2, ///< Blends through it, and fails if there is none.
    };

    MaskMode GetMaskMode() const { return m_maskMode; }
    void SetMaskMode(MaskMode value) { m_maskMode = value; }

    std::int32_t GetBlendSource() const { return m_blendSource; }
    void SetBlendSource(std::int32_t value) { m_blendSource = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    MaskMode m_maskMode = MaskMode::Ignore;
    std::int32_t m_blendSource = 0;
};

class LUMETRA_API SettingsPainterEdgeRemove final
    : public PainterSettingsClass<SettingsPainterEdgeRemove, SettingsPainterEffectsPackageBlendSource>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEdgeRemove";

    SettingsPainterEdgeRemove() { SetMaskMode(MaskMode::Optional); }
};

/// Face retouching.
class LUMETRA_API SettingsPainterFace final
    : public PainterSettingsClass<SettingsPainterFace, SettingsPainterEffectsPackage>
{
public:
    static constexpr char CLASS_ID[] = "typePaintFace";

    const std::vector<Proc::Face>& GetFaces() const { return m_faces; }
    void SetFaces(const std::vector<Proc::Face>& value) { m_faces = value; }

    /// An index into the faces, though not checked against them. Only its low 32 bits are saved.
    std::uint64_t GetCurrentFace() const { return m_currentFace; }
    void SetCurrentFace(std::uint64_t value) { m_currentFace = value; }

    /// Not saved. The setter keeps a clone of the effect; null clears it.
    Ptr<const IEffectSettings> GetDefaultEffect() const { return m_defaultEffect; }
    void SetDefaultEffect(const Ptr<const IEffectSettings>& effect);

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::vector<Proc::Face> m_faces;
    std::uint64_t m_currentFace = 0;
    Ptr<const IEffectSettings> m_defaultEffect;
};

/// Base of the packages that act inside a selection which the tool draws itself.
/// Copies share the effects held here, so loading replaces them and never changes them.
class LUMETRA_API SettingsPainterEffectsPackageWithBrush : public SettingsPainterEffectsPackage
{
public:
    using NamedEffect = std::pair<std::string, Ptr<const IEffectSettings>>;

    Ptr<const EffectsPackageWithBrushSettings> GetInitialEffectSettings() const { return m_initialSettings; }
    void SetInitialEffectSettings(Ptr<const EffectsPackageWithBrushSettings> value)
    {
        m_initialSettings = std::move(value);
    }

    /// Saved only if it has a name.
    const NamedEffect& GetDefaultSetting() const { return m_defaultSetting; }
    void SetDefaultSetting(const NamedEffect& value) { m_defaultSetting = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

protected:
    SettingsPainterEffectsPackageWithBrush() = default;

private:
    Ptr<const EffectsPackageWithBrushSettings> m_initialSettings;
    NamedEffect m_defaultSetting;
};

/// Joins such a package with the settings of the tool that draws its selection.
template <class Selection = SettingsPainterSelSmooth>
class LUMETRA_API PackageInSelection : public SettingsPainterEffectsPackageWithBrush, public Selection
{
public:
    void Serialize(const Tavrin::WriterPtr& writer) const override
    {
        SettingsPainterEffectsPackageWithBrush::Serialize(writer);
        Selection::Serialize(writer);
    }

    void Deserialize(const Tavrin::ReaderPtr& reader) override
    {
        SettingsPainterEffectsPackageWithBrush::Deserialize(reader);
        Selection::Deserialize(reader);
    }

protected:
    PackageInSelection() = default;
};

class LUMETRA_API SettingsPainterOneInputEffectBrush final
    : public PainterSettingsClass<SettingsPainterOneInputEffectBrush, PackageInSelection<>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageBrush";
};

class LUMETRA_API SettingsPainterOneInputEffectEraser final
    : public PainterSettingsClass<SettingsPainterOneInputEffectEraser, PackageInSelection<>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageEraser";

    SettingsPainterOneInputEffectEraser() { SetIsEraser(true); }
};

/// Like the selection's lasso and polygon, these take effect only inside an outline that the host has closed, its last
/// point equal to its first; PaintStop returns true either way.
class LUMETRA_API SettingsPainterOneInputEffectLasso final
    : public PainterSettingsClass<SettingsPainterOneInputEffectLasso, PackageInSelection<>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageLasso";
};

class LUMETRA_API SettingsPainterOneInputEffectPolygon final
    : public PainterSettingsClass<SettingsPainterOneInputEffectPolygon, PackageInSelection<>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackagePolygon";
};

class LUMETRA_API SettingsPainterOneInputEffectWand final
    : public PainterSettingsClass<SettingsPainterOneInputEffectWand, PackageInSelection<SettingsPainterSelWand>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageWand";
};

// The ids of the next two classes are crossed. Saved sessions hold them that way, so they must stay so.

class LUMETRA_API SettingsPainterOneInputEffectRectangle final
    : public PainterSettingsClass<SettingsPainterOneInputEffectRectangle, PackageInSelection<>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageStub";
    static constexpr char RADIUS[] = "Radius";

    /// The radius of the rectangle's corners.
    std::int32_t GetRadius() const { return m_radius; }
    void SetRadius(std::int32_t value) { m_radius = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::int32_t m_radius = 0;
};

class LUMETRA_API SettingsPainterOneInputEffectStub final
    : public PainterSettingsClass<SettingsPainterOneInputEffectStub, PackageInSelection<>>
{
public:
    static constexpr char CLASS_ID[] = "typePaintEffectsPackageRectangle";
};

} // namespace Dravik::Lumetra
