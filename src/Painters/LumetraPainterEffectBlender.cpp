#include "Painters/LumetraPainterEffectBlender.h"

#include "Painters/EffectRuns.h"

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::FramePtr;
using BlenderSettings = Blender::IBlender::Initializer;

bool IsSamePackage(const EffectsSettingsPackage& a, const EffectsSettingsPackage& b)
{
    return a.GetCurrentToolID() == b.GetCurrentToolID() && a.GetPackageName() == b.GetPackageName() &&
           a.GetPresetName() == b.GetPresetName();
}

} // namespace

LumetraPainterEffectBlenderBase::LumetraPainterEffectBlenderBase(const Initializer& initializer, WriteRule rule,
                                                                 Stroke stroke)
    : LumetraPainterImpl(initializer),
      SharedWithWorker(initializer, nullptr, false),
      m_rule(rule),
      m_stroke(stroke),
      m_noStartPoint(initializer.NoStartPoint),
      m_blendersFactory(initializer.BlendersFactory),
      m_settings(&dynamic_cast<SettingsPainterEffectBlenderBase&>(*initializer.PainterSettings->Clone())),
      m_effects(std::make_shared<EffectsSettings>(m_settings->GetEffectsSettings()))
{
    MakeBlender();
    InitEffectVideo();
}

// The blend source is the weight of the picture, and so the complement of the effect's.
void LumetraPainterEffectBlenderBase::MakeBlender()
{
    BlenderSettings settings(BlenderSettings::MaskType::Frame, Proc::Color::Black());
    m_blender =
        m_blendersFactory->CreateBlender(settings.SetOpacity(static_cast<std::uint8_t>(~Package().GetBlendSource())));
}

void LumetraPainterEffectBlenderBase::InitEffectVideo()
{
    const EffectsSettings current = CopySettings(*m_undo, kNoIndex).SettingsEffects();
    const EffectsSettingsPackage& earlier = current.PackageSettings();
    Package().SetCurrentTool(m_settings->GetCurrentToolID());
    Package().SetPackageIndex(m_undo->GetCurrentIndex());
    Package().SetEffectIndex(kNoIndex);

    // A step that names no base, as the opened image does not, is no package to carry on with. Nor is one of no package
    // by name, such as a host's edit, unless it holds these very effects; nor one whose base has another size than the
    // current picture, as a resize or a replaced step leaves it, since the stroke is painted over the current picture.
    const bool carriesOn =
        IsSamePackage(Package(), earlier) && earlier.GetPackageIndex() != kNoIndex &&
        (!earlier.GetPackageName().empty() || IsEqualEffects(m_effects->Effects(), current.Effects())) &&
        m_undo->GetVideoInfo(earlier.GetPackageIndex()).HasSizeOf(m_undo->GetVideoInfo(kNoIndex));
    if (carriesOn) {
        Package().SetPackageIndex(earlier.GetPackageIndex());
        m_sourceFrame = m_undo->GetVideo(earlier.GetPackageIndex());
        if (earlier.GetEffectIndex() != kNoIndex && IsEqualEffects(m_effects->Effects(), current.Effects())) {
            Package().SetEffectIndex(earlier.GetEffectIndex());
            m_baseFrame = m_undo->GetVideo(earlier.GetEffectIndex());
            m_renderedEffects = m_effects;
        }
    }
    if (!m_noStartPoint)
        UpdateEffectVideo(m_effects);
}

void LumetraPainterEffectBlenderBase::UpdateEffectVideo(const Effects& effects)
{
    if (m_renderedEffects == effects)
        return;
    PublishBaseFrame(InFormatOf(*m_sourceFrame, ApplyNow(m_drawer, *effects, m_sourceFrame)));
    m_renderedEffects = effects;
}

ILumetraPainter::PaintPatch LumetraPainterEffectBlenderBase::Paint(int x, int y)
{
    const std::lock_guard lock(m_brushMutex);
    return m_noStartPoint ? PaintPatch() : PaintStroke(x, y, m_rule, m_stroke);
}

FramePtr LumetraPainterEffectBlenderBase::GetVideo()
{
    // Until the effect is rendered the blender would show its own colour.
    const std::lock_guard lock(m_brushMutex);
    return m_baseFrame ? BlendWithMask(m_sourceFrame, m_baseFrame) : nullptr;
}

void LumetraPainterEffectBlenderBase::SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool)
{
    const std::int32_t blendSource = effects.PackageSettings().GetBlendSource();
    const bool newStrength = blendSource != Package().GetBlendSource();
    const bool newEffects = !effects.Effects().empty() && !IsEqualEffects(effects.Effects(), m_effects->Effects());
    if (!newStrength && !newEffects)
        return;

    if (newStrength) {
        Package().SetBlendSource(blendSource);
        MakeBlender();
    }
    if (newEffects) {
        m_settings->GetEffectsSettings().SetEffectsConst(effects.EffectsConst());
        Package().SetEffectIndex(kNoIndex);
        m_effects = std::make_shared<EffectsSettings>(m_settings->GetEffectsSettings());
    }
    m_drawer.SetPainterSettings(m_settings->Clone());

    if (!HasPaintedPixels())
        return;
    m_changed = true;
    m_worker.Post([this, wanted = m_effects, blender = m_blender, onResult = std::move(onResult)] {
        onResult(RenderPreview(wanted, *blender));
    });
}

FramePtr LumetraPainterEffectBlenderBase::RenderPreview(const Effects& effects, const Blender::IBlender& blender)
{
    UpdateEffectVideo(effects);
    // Taken only now, so that the preview has what was painted while the effect ran.
    const auto [rect, mask] = TakeSnapshot(m_sourceFrame->GetRect());
    if (!mask)
        return m_sourceFrame;
    return WithPart(m_sourceFrame, rect,
                    blender.Blend(m_sourceFrame->View(rect), mask, mask->GetRect(), m_baseFrame->View(rect), 0, 0));
}

void LumetraPainterEffectBlenderBase::Stop(bool apply)
{
    JoinWorker();
    m_host.WaitForApply();
    if (!ShouldCommit(apply)) {
        m_statisticSettings.SetName({});
        return;
    }
    UpdateEffectVideo(m_effects);
    const FramePtr result = BlendWithMask(m_sourceFrame, m_baseFrame);

    SettingsCore step = MakeStepSettings();
    step.SettingsEffects() = m_settings->GetEffectsSettings();
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();

    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    if (package.GetEffectIndex() == kNoIndex) {
        package.SetEffectIndex(m_undo->GetCurrentIndex() + 1);
        package.SetBlendSource(0);
        m_undo->AddSettings(step, m_baseFrame, nullptr, {});
        package.SetBlendSource(Package().GetBlendSource());
    }
    m_undo->AddSettings(step, result, nullptr, {});
    // The mask is kept for the next stroke. It is no selection to be shown, hence the transparent colour.
    const BlenderSettings invisible(BlenderSettings::MaskType::Frame, Proc::Color::Transparent());
    CommitMask(m_mask, {m_paintedRect, {m_settings, invisible}});
}

} // namespace Dravik::Lumetra::Painters
