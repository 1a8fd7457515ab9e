/*
 * Collects effects, previews them on a worker and turns them into one undo step. Start settles the
 * base step, and SetEffect merges clones into the list and posts a run with its own copy of it.
 * Stop waits for the worker, then either puts the base picture back or describes the package in
 * MakeSettingsCore and leaves the commit to ApplyOnSave. RunPackage does the work of a preview by
 * chaining ProcessEffect.
 */
#include "Painters/LumetraPainterEffectsPackageBase.h"

#include <glog/logging.h>

namespace Dravik::Lumetra::Painters {

using Proc::FramePtr;

// Members are initialised in the order of their declaration, so m_packageSettings has to stay
// ahead of m_packageName, which reads it.
LumetraPainterEffectsPackageBase::LumetraPainterEffectsPackageBase(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      m_packageSettings(&dynamic_cast<const SettingsPainterEffectsPackage&>(*initializer.PainterSettings)),
      m_packageName(m_packageSettings->GetPackageName()),
      m_baseIndex(initializer.Undo->GetCurrentIndex()),
      m_alphaHelper(initializer.Undo)
{}

void LumetraPainterEffectsPackageBase::Start(int, int)
{
    AdoptCurrentStep();
    SetBasePicture(m_undo->GetVideo(m_baseIndex));
}

void LumetraPainterEffectsPackageBase::AdoptCurrentStep()
{
    const EffectsSettings current = CopySettings(*m_undo, kNoIndex).SettingsEffects();
    if (!IsStepOfPackage(current.PackageSettings(), m_packageName))
        return;

    // The flag works once. If step 7 was made on base 4, the effects run on picture 4 again and do
    // not pile up on their own result; with the flag set, step 7 becomes the base.
    if (m_packageSettings->GetResetBasicFrameIndex())
        m_packageSettings->SetResetBasicFrameIndex(false);
    else if (current.PackageSettings().GetPackageIndex() != kNoIndex)
        m_baseIndex = current.PackageSettings().GetPackageIndex();

    CoreUtil::EffectsPriorityList adopted;
    for (const Ptr<IEffectSettings>& effect : current.Effects()) {
        if (effect->GetClassId() != Proc::SettingsEffectEmpty::CLASS_ID)
            adopted.insert(effect);
    }
    // A step that lists no real effect must not wipe out one that a constructor has put in.
    if (!adopted.empty())
        m_effects = std::move(adopted);
}

void LumetraPainterEffectsPackageBase::SetBasePicture(FramePtr picture)
{
    m_basePicture = std::move(picture);
    if (m_packageSettings->GetIsNeedRestoreAlpha())
        m_alphaHelper.StoreAlpha(m_basePicture);
}

void LumetraPainterEffectsPackageBase::SetEffect(const EffectsSettings& effects, ResultCallback onResult,
                                                 bool storeOnly)
{
    MergeEffects(effects.EffectsConst(), std::move(onResult), storeOnly);
}

void LumetraPainterEffectsPackageBase::MergeEffects(const ConstEffectList& effects, ResultCallback onResult,
                                                    bool storeOnly)
{
    // A null first entry counts as an empty list, while later nulls are skipped.
    if (effects.empty() || !effects.front()) {
        m_resetRequested = true;
        return;
    }
    for (const Ptr<const IEffectSettings>& effect : effects) {
        if (!effect)
            continue;
        // The host may go on turning the knobs of its own object while the preview runs.
        const Ptr<IEffectSettings> clone = effect->Clone();
        m_effects.erase(clone);
        m_effects.insert(clone);
    }
    m_effectsGiven = true;
    ++m_paintedCount;
    // What is only stored still counts as given, and is part of the step at Stop.
    if (storeOnly || !m_basePicture)
        return;

    const auto preview = [this, list = GetEffects(), region = GetRegion(), onResult = std::move(onResult)] {
        VLOG(30) << "Effects package started";
        if (const FramePtr result = RunPackage(list, region))
            onResult(result);
        VLOG(30) << "Effects package done";
    };
    if (m_worker.Post(preview))
        ++m_totalCount;
}

// No value means the whole picture, and both sides must be smaller to restrict it: on a 100 by 80
// picture, a rectangle 40 wide and 80 high gives no region. A small one that lies outside gives an
// empty region, for which RunPackage returns the base picture.
Region LumetraPainterEffectsPackageBase::GetRegion() const
{
    const Proc::CropInfo& roi = m_packageSettings->GetROI();
    // An inverted rectangle wraps around to a huge one, and so restricts nothing.
    const bool restricts = roi != Proc::CropInfo() && roi.Right - roi.Left < m_basePicture->GetWidth() &&
                           roi.Bottom - roi.Top < m_basePicture->GetHeight();
    return restricts ? Region(roi.Intersected(m_basePicture->GetRect())) : std::nullopt;
}

FramePtr LumetraPainterEffectsPackageBase::RunPackage(const ConstEffectList& effects, const Region& region)
{
    if (region && region->IsEmpty())
        return m_basePicture;

    FramePtr result = region ? m_basePicture->View(*region) : m_basePicture;
    for (const Ptr<const IEffectSettings>& effect : effects)
        result = ProcessEffect(std::move(result), effect, region);
    // The effects saw only the region, so their result is set into the whole picture here.
    if (result && region)
        result = WithPart(m_basePicture, *region, std::move(result));
    m_alphaHelper.RestoreAlpha(result);
    return result;
}

void LumetraPainterEffectsPackageBase::PrepareCommit()
{
    // In this order, since a preview's handler may start an effect on the host until the worker is
    // idle.
    JoinWorker();
    m_host.WaitForApply();
}

void LumetraPainterEffectsPackageBase::Stop(bool)
{
    PrepareCommit();
    if (!m_basePicture)
        return; // Start has failed.
    if (m_resetRequested) {
        CommitReset();
        return;
    }

    SettingsCore step = MakeSettingsCore();
    step.SettingsEffects().StatisticsSettings() = m_packageSettings->GetStatisticSettings();
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    // Keeps a tool that an override of MakeSettingsCore has already named.
    if (package.GetCurrentToolID() == IToolsId::Value::NONE)
        package.SetCurrentTool(m_drawer.GetCurrentToolID());
    ApplyOnSave(step);
}

void LumetraPainterEffectsPackageBase::CommitReset()
{
    // Taking back adds a new step with the base's settings and picture. The current selection goes
    // along if it still fits.
    FramePtr mask = m_undo->GetMaskVideo(kNoIndex);
    if (mask && !mask->GetFrameInfo().HasSizeOf(m_basePicture->GetFrameInfo()))
        mask = nullptr; // The package has changed the size.
    m_undo->AddSettings(CopySettings(*m_undo, m_baseIndex), m_basePicture, mask, {});
}

SettingsCore LumetraPainterEffectsPackageBase::MakeSettingsCore() const
{
    SettingsCore step;
    step.SettingsPassThrough() = CopySettings(*m_undo, kNoIndex).SettingsPassThrough();
    step.SettingsEffects().SetEffectsConst(GetEffects());

    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    package.SetPackageIndex(m_baseIndex);
    package.SetPackageName(m_packageName);
    package.SetPresetName(m_packageSettings->GetPresetName());
    package.SetDrawingToolName(m_packageSettings->GetDrawingToolName());
    return step;
}

} // namespace Dravik::Lumetra::Painters
