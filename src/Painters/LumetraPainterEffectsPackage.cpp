/*
 * Gives a package's effects their second input and commits the finished package. Start settles the
 * base picture and the second input before a preview can be posted, and ProcessEffect hands that
 * input to each effect in turn. A plain package is committed by having the drawer apply the step;
 * a blended one adds its last finished run to the history itself.
 */
#include "Painters/LumetraPainterEffectsPackage.h"

#include "Helpers/TwoInputHelpers.h"

#include <Lumetra/Effects/Frame.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetra.h>

namespace Dravik::Lumetra::Painters {

using Blend = Proc::SettingsEffectImageBlender;
using Proc::FramePtr;

void LumetraPainterEffectsPackage::ApplyOnSave(const SettingsCore& step)
{
    // Without effects the step would change nothing, and with only those of the step that the stroke carries on with it
    // would record them again.
    if (m_effectsGiven && !step.SettingsEffects().Effects().empty())
        m_drawer.ApplyEffect(step, CoreUtil::GetEffectPriorities());
}

FramePtr LumetraPainterEffectsPackage::ProcessEffect(FramePtr frame, const Ptr<const IEffectSettings>& effect,
                                                     const Region& region)
{
    // The second input is cut to the frame's region, so that the two line up. A region of columns
    // 10 to 50 over an input 40 wide leaves columns 10 to 40.
    FramePtr second = m_secondInput;
    if (second && region)
        second = second->View(region->Intersected(second->GetRect()));
    return ApplyNow(m_drawer, effect, std::move(frame), std::move(second));
}

void LumetraPainterEffectsPackageTwoInput::Start(int x, int y)
{
    // Goes first, as it may move m_baseIndex from the current step to the one that the package
    // started from. The selection must be that step's.
    LumetraPainterEffectsPackage::Start(x, y);
    m_secondInput = m_undo->GetMaskVideo(m_baseIndex);
}

void LumetraPainterEffectsPackageBaseSource::Start(int, int)
{
    // Only the two indices are taken over here, not the effects. Without a step of this package
    // both stay at the same step, so source and base are one picture.
    const EffectsSettingsPackage current = CopySettings(*m_undo, kNoIndex).SettingsEffects().PackageSettings();
    if (IsStepOfPackage(current, m_packageName)) {
        if (current.GetEffectIndex() != kNoIndex)
            m_baseIndex = current.GetEffectIndex();
        if (current.GetPackageIndex() != kNoIndex)
            m_sourceIndex = current.GetPackageIndex();
    }

    FramePtr base = m_undo->GetVideo(m_baseIndex);
    FramePtr source = m_undo->GetVideo(m_sourceIndex);
    // Only the pictures change places. With base 3 and source 5, picture 5 gets the effects, yet
    // the step still records 3 as its base, so the next stroke swaps the same pair again.
    if (m_packageSettings->GetInvertFrames())
        base.swap(source);
    m_secondInput = InFormatOf(*base, source);
    SetBasePicture(base);
}

LumetraPainterEffectsPackageBlendSource::LumetraPainterEffectsPackageBlendSource(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterEffectsPackageBaseSource(initializer),
      m_maskMode(dynamic_cast<const SettingsPainterEffectsPackageBlendSource&>(*m_packageSettings).GetMaskMode())
{}

FramePtr LumetraPainterEffectsPackageBlendSource::GetSelection() const
{
    FramePtr mask = m_maskMode == MaskMode::Ignore ? nullptr : m_undo->GetMaskVideo(kNoIndex);
    if (!mask && m_maskMode == MaskMode::Required)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("Selection required"));
    return mask;
}

void LumetraPainterEffectsPackageBlendSource::Start(int x, int y)
{
    LumetraPainterEffectsPackageBaseSource::Start(x, y);
    if (const FramePtr mask = GetSelection())
        Helpers::BlendHelper::PrepareBlendInputs(m_secondInput, mask);
}

Ptr<const IEffectSettings> LumetraPainterEffectsPackageBlendSource::MakeBlend(std::int32_t blendSource)
{
    return BlendSettings::Create(Blend(0, 0, blendSource, Blend::BlendAlphaMode::KeepFirst));
}

void LumetraPainterEffectsPackageBlendSource::SetEffect(const EffectsSettings& effects, ResultCallback onResult,
                                                        bool storeOnly)
{
    ConstEffectList list = effects.EffectsConst();
    // The list is never empty after this, so a request without effects sets just the strength and
    // is no reset. A null first effect still is.
    list.push_back(MakeBlend(effects.PackageSettings().GetBlendSource()));
    MergeEffects(list, std::move(onResult), storeOnly);
}

FramePtr LumetraPainterEffectsPackageBlendSource::RunPackage(const ConstEffectList& effects, const Region& region)
{
    // Cleared first, so that a run that throws leaves no old result beside the new list, and
    // ApplyOnSave runs the package again.
    m_lastResult = nullptr;
    m_lastEffects = effects;
    m_lastResult = LumetraPainterEffectsPackageBaseSource::RunPackage(effects, region);
    return m_lastResult;
}

// The step goes by its name and indices. The effects that it lists are those of its base.
SettingsCore LumetraPainterEffectsPackageBlendSource::MakeSettingsCore() const
{
    SettingsCore step = LumetraPainterEffectsPackageBaseSource::MakeSettingsCore();
    EffectsSettings& effects = step.SettingsEffects();
    effects.PackageSettings().SetPackageIndex(m_sourceIndex);
    effects.PackageSettings().SetEffectIndex(m_baseIndex);
    // Has to be read before the list is overwritten below.
    if (const auto blend = IEffectSettings::Find(effects.Effects(), Blend::CLASS_ID))
        effects.PackageSettings().SetBlendSource(dynamic_cast<const Blend&>(blend->GetEffectSettings()).GetAlpha());
    effects.Effects() = CopySettings(*m_undo, m_baseIndex).SettingsEffects().Effects();
    return step;
}

void LumetraPainterEffectsPackageBlendSource::ApplyOnSave(const SettingsCore& step)
{
    const FramePtr mask = GetSelection();
    if (m_effects.empty())
        return; // Not even a strength was set, so the step would hold the base picture unchanged.
    // Each request inserts fresh clones, so one that was only stored, without a preview, makes the
    // lists differ and forces a run here.
    if (!m_lastResult || m_lastEffects != GetEffects())
        RunPackage(GetEffects(), GetRegion());

    const std::scoped_lock lock(m_undo->GetMutex());
    m_undo->AddSettings(ILumetra::PrepareFrameInfo(m_undo->GetSettings(kNoIndex), step), m_lastResult, mask,
                        mask ? m_undo->GetMaskInfo(kNoIndex) : MaskInfo());
}

} // namespace Dravik::Lumetra::Painters
