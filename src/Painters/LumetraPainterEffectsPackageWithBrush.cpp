/*
 * Composes a package through a mask while that mask is still being painted, and commits picture
 * and mask. Paint changes the mask under the brush's lock; a preview on the worker takes a
 * snapshot of it, lets m_layers compose the picture and publishes the lower layer. Stop waits for
 * the worker, lets the selection complete its mask and only then has the package commit, by way of
 * MakeSettingsCore and ApplyOnSave.
 */
#include "Painters/LumetraPainterEffectsPackageWithBrush.h"

#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::FramePtr;

const SettingsEffectMaskBlender& MaskBlenderOf(const IEffectSettings& effect)
{
    if (!effect.Holds(SettingsEffectMaskBlender::CLASS_ID))
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription(effect.GetClassId() + " is not a package with a mask"));
    return dynamic_cast<const SettingsEffectMaskBlender&>(effect.GetEffectSettings());
}

/// Whether both are the same package with a mask, over the same background.
bool ShareBackground(const EffectsSettings& a, const EffectsSettings& b)
{
    const auto hasMask = [](const EffectsSettings& effects) {
        return !effects.Effects().empty() && effects.Effects().front()->Holds(SettingsEffectMaskBlender::CLASS_ID);
    };
    // hasMask has to come before MaskBlenderOf, which throws for other effects, and before
    // front(), which an empty list does not allow.
    return a.PackageSettings().GetPackageName() == b.PackageSettings().GetPackageName() && hasMask(a) && hasMask(b) &&
           MaskBlenderOf(*a.Effects().front()).IsBgEffectsEqual(MaskBlenderOf(*b.Effects().front()));
}

} // namespace

template <class Sel>
LumetraPainterEffectsPackageWithBrush<Sel>::LumetraPainterEffectsPackageWithBrush(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      SharedWithWorker<Sel>(initializer),
      LumetraPainterEffectsPackageBase(initializer),
      m_layers(initializer.Drawer, initializer.Cache)
{
    const auto& settings = dynamic_cast<const SettingsPainterEffectsPackageWithBrush&>(*m_packageSettings);
    // Gives the package an effect before the first SetEffect. Start replaces it if the step that
    // it carries on with has effects.
    if (const auto initial = settings.GetInitialEffectSettings())
        m_effects.insert(initial->Clone());
}

template <class Sel>
void LumetraPainterEffectsPackageWithBrush<Sel>::Start(int x, int y)
{
    Sel::Start(x, y);
    LumetraPainterEffectsPackageBase::Start(x, y);
    // Read last, because the package's Start may have moved m_baseIndex.
    m_baseRevision = m_undo->GetVideoRevision(m_baseIndex);
}

template <class Sel>
ILumetraPainter::PaintPatch LumetraPainterEffectsPackageWithBrush<Sel>::Paint(int x, int y)
{
    const std::lock_guard lock(this->m_brushMutex);
    return Sel::Paint(x, y);
}

template <class Sel>
void LumetraPainterEffectsPackageWithBrush<Sel>::SetEffect(const EffectsSettings& effects, ResultCallback onResult,
                                                           bool storeOnly)
{
    LumetraPainterEffectsPackageBase::SetEffect(effects, std::move(onResult), storeOnly);
    // Makes Stop commit even if nothing was painted and it is not asked to apply. That holds for a
    // reset too.
    this->m_changed = true;
}

template <class Sel>
void LumetraPainterEffectsPackageWithBrush<Sel>::Stop(bool apply)
{
    if (!this->m_changed && !apply)
        return;
    JoinWorker(); // The selection completes its mask without the lock.
    // Goes before the package's Stop, so that ApplyOnSave reads the completed mask.
    Sel::Stop(apply);
    LumetraPainterEffectsPackageBase::Stop(apply);
}

// A package with a mask is the only effect of its list, so its input is always the base picture.
template <class Sel>
FramePtr LumetraPainterEffectsPackageWithBrush<Sel>::ProcessEffect(FramePtr, const Ptr<const IEffectSettings>& effect,
                                                                   const Region& region)
{
    const Proc::CropInfo rect = region.value_or(m_basePicture->GetRect());
    // The brush may go on painting, so the layers get a snapshot and not the live mask.
    const auto painted = this->TakeSnapshot(rect);
    const PackageLayers::Output output = m_layers.Compose(
        MaskBlenderOf(*effect), {m_basePicture, m_baseRevision, rect, painted.PaintedRect, painted.Mask});
    if (output.LowerLayer)
        this->PublishBaseFrame(region ? WithPart(m_basePicture, rect, output.LowerLayer) : output.LowerLayer);
    return output.Result;
}

template <class Sel>
SettingsCore LumetraPainterEffectsPackageWithBrush<Sel>::MakeSettingsCore() const
{
    // The package index names the step that holds the background. If the current step 6 shares the
    // background and names step 4, then 4 is kept; otherwise it is 7, the index that the next step
    // will get.
    SettingsCore step = LumetraPainterEffectsPackageBase::MakeSettingsCore();
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    if (m_packageSettings->GetCurrentToolID() != IToolsId::Value::NONE)
        package.SetCurrentTool(m_packageSettings->GetCurrentTool());

    // A new background becomes the next step, and the base of the strokes that follow.
    const EffectsSettings current = CopySettings(*m_undo, kNoIndex).SettingsEffects();
    package.SetPackageIndex(ShareBackground(step.SettingsEffects(), current)
                                ? current.PackageSettings().GetPackageIndex()
                                : m_undo->GetCurrentIndex() + 1);
    return step;
}

template <class Sel>
MaskInfo LumetraPainterEffectsPackageWithBrush<Sel>::DescribeMask() const
{
    return {this->m_changedRect,
            {m_packageSettings, m_packageSettings->GetBlenderSettingsSetter()->GetBlenderInitializer()}};
}

template <class Sel>
void LumetraPainterEffectsPackageWithBrush<Sel>::ApplyOnSave(const SettingsCore& step)
{
    if (!this->m_changed)
        return;

    const bool painted = this->HasPaintedPixels();
    const Ptr<const IEffectSettings> effect = m_effects.empty() ? nullptr : *m_effects.begin();
    const SettingsEffectMaskBlender* package = effect ? &MaskBlenderOf(*effect) : nullptr;
    // Only a mask is left to commit if there is no effect, or if the package takes the painted
    // mask but has no effects of its own.
    if (!package || (package->GetUseExternalMask() && painted && HasNoEffects(*package))) {
        CommitMask(this->m_mask, DescribeMask());
        return;
    }

    // Run without a region, so that the step covers the whole picture even if the previews covered
    // a part. A lower layer from this run is published as well, before m_baseFrame is used below.
    const FramePtr result = RunPackage({effect}, std::nullopt);
    if (!package->GetUseExternalMask()) {
        m_undo->AddSettings(step, result, nullptr, {});
        return;
    }

    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    const bool blended = painted || package->GetBlendingStrength() != 0;
    // With the current index at 6, a package index of 7 asks for a new background: it becomes step
    // 7 and the result step 8. An index of 4 means that the background is there already, and only
    // the result is added.
    if (blended && m_undo->GetCurrentIndex() < step.SettingsEffects().PackageSettings().GetPackageIndex())
        m_undo->AddSettings(step, this->m_baseFrame, nullptr, {});
    m_undo->AddSettings(step, result, this->m_mask, DescribeMask());
}

// The member functions are defined here and not in the header, so a further selection painter
// needs its own line or fails to link.
template class LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmooth>;
template class LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothLasso>;
template class LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothRectangle>;
template class LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothWand>;
template class LumetraPainterEffectsPackageWithBrush<LumetraPainterSelStub>;

} // namespace Dravik::Lumetra::Painters
