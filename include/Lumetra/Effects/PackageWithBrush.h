#pragma once

#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Effects/EffectSettings.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

/// Two lists of effects, and the mask by which their results are blended. Copies share the effects, which are constant.
class LUMETRA_API SettingsEffectMaskBlender final : public OwnParameters<SettingsEffectMaskBlender>
{
public:
    static constexpr char CLASS_ID[] = "EffectsPackageOneInputWithBrush";

    /// Flags: the layers whose effects may run on a reduced copy of the picture.
    enum class SizeOptimization : std::int32_t
    {
        None = 0,
        Foreground = 1,
        Background = 2,
        Both = 3,
    };

    SettingsEffectMaskBlender();

    const ConstEffectList& GetForegroundEffects() const { return m_foreground; }
    const ConstEffectList& GetBackgroundEffects() const { return m_background; }
    /// Throw `LumetraException` with `LumetraError::InvalidInput`, changing nothing, if an entry is null.
    void SetForegroundEffects(const ConstEffectList& effects);
    void SetBackgroundEffects(const ConstEffectList& effects);

    /// The first effect of this class in the list, or null.
    Ptr<const IEffectSettings> GetForegroundEffect(const std::string& classId) const;
    Ptr<const IEffectSettings> GetBackgroundEffect(const std::string& classId) const;

    /// Replaces the first effect of the same class, or else goes to the front of the list.
    /// Throws `std::invalid_argument` for null.
    void SetForegroundEffect(const Ptr<const IEffectSettings>& effect);
    void SetBackgroundEffect(const Ptr<const IEffectSettings>& effect);

    /// Removes the first effect of this class; false when there is none.
    bool EraseForegroundEffect(const std::string& classId);
    bool EraseBackgroundEffect(const std::string& classId);

    /// The shape that the mask is made from; by default 0 inside and 255 outside.
    const Proc::SettingsEffectShapeMask& GetAlpha() const { return m_alpha; }
    void SetAlpha(const Proc::SettingsEffectShapeMask& alpha) { m_alpha = alpha; }

    /// Whether a painted mask takes the place of the shape.
    bool GetUseExternalMask() const { return m_useExternalMask; }
    void SetUseExternalMask(bool use) { m_useExternalMask = use; }

    SizeOptimization GetOptimizationMode() const { return m_optimizationMode; }
    void SetOptimizationMode(SizeOptimization mode) { m_optimizationMode = mode; }

    /// The weight of the blend, from 0 to 255.
    int GetBlendingStrength() const { return m_blendingStrength; }
    void SetBlendingStrength(int strength) { m_blendingStrength = strength; }

    /// Whether the two layers change places once the painted mask holds a pixel.
    bool GetSwapFramesIfMaskFound() const { return m_swapFramesIfMaskFound; }
    void SetSwapFramesIfMaskFound(bool swap) { m_swapFramesIfMaskFound = swap; }

    /// Whether every effect in both lists is empty.
    bool IsEmpty() const;

    bool IsAlphaEqual(const SettingsEffectMaskBlender& other) const;
    bool IsFgEffectsEqual(const SettingsEffectMaskBlender& other) const;
    bool IsBgEffectsEqual(const SettingsEffectMaskBlender& other) const;

    /// Compares everything but `GetSwapFramesIfMaskFound`.
    bool operator==(const SettingsEffectMaskBlender& other) const;

private:
    ConstEffectList m_foreground;
    ConstEffectList m_background;
    Proc::SettingsEffectShapeMask m_alpha;
    SizeOptimization m_optimizationMode = SizeOptimization::None;
    int m_blendingStrength = 0;
    bool m_useExternalMask = false;
    bool m_swapFramesIfMaskFound = false;
};

/// A package of effects applied through a mask, as one effect. Loading replaces both lists; a missing one is empty.
class LUMETRA_API EffectsPackageWithBrushSettings final
    : public EffectSettingsOneInput<SettingsEffectMaskBlender, EffectsPackageWithBrushSettings>
{
    ~EffectsPackageWithBrushSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
