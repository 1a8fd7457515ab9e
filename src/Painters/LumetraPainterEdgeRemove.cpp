/*
 * Runs an effect along a brush stroke, drawing in a private copy of the base picture while the
 * mask shows the stroke as a coloured mark. Start makes that copy and notes the first point, Paint
 * extends the mask and runs the effect once the pointer has moved far enough, and SetEffect
 * changes how much of the picture is blended back. Stop then records the outcome as up to two
 * history steps. The base picture is shared with the preview worker, which must be idle before the
 * effect writes.
 */
#include "Painters/LumetraPainterEdgeRemove.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/Settings/Selection.h>

#include <cstdlib>

namespace Dravik::Lumetra::Painters {
namespace {

using BlenderSettings = Blender::IBlender::Initializer;

constexpr Proc::Color kMarkColor{18, 255, 46};
/// Shorter moves, measured along the axes, add up before the effect runs again.
constexpr std::int64_t kMinSegment = 5;

} // namespace

LumetraPainterEdgeRemove::LumetraPainterEdgeRemove(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterEffectsPackageBlendSource(initializer),
      LumetraPainterBrush(initializer,
                          initializer.BlendersFactory->CreateBlender({BlenderSettings::MaskType::Frame, kMarkColor}),
                          true),
      m_edgeEffect(Core::CoreManager::Instance().GetEffectFactory()->CreateVarInputEffect(
          Proc::SettingsEffectEdgeRemove::CLASS_ID)),
      m_blendValue(dynamic_cast<const SettingsPainterEdgeRemove&>(*m_packageSettings).GetBlendSource())
{}

void LumetraPainterEdgeRemove::Start(int x, int y)
{
    // MAX_POS in either coordinate means that there is no start point, and the stroke can only
    // tune the blend.
    const bool isPoint = x != ILumetraDrawerPainter::MAX_POS && y != ILumetraDrawerPainter::MAX_POS;
    // Tuning needs a current step of the same package; otherwise Start leaves without loading a
    // base picture.
    if (!isPoint &&
        CopySettings(*m_undo, kNoIndex).SettingsEffects().PackageSettings().GetPackageName() != m_packageName)
        return;

    try {
        LumetraPainterEffectsPackageBlendSource::Start(x, y);
        // The effect draws straight into this frame, so it must not be shared.
        m_basePicture = m_basePicture->Copy(Proc::CopyMode::Deep);
    } catch (...) {
        m_basePicture = nullptr; // The painter stays the current one, and must not draw in the history's frame.
        throw;
    }
    if (!isPoint)
        return;

    m_hasStartPoint = true;
    m_previousPoint = {x, y};
    GetBrush().SetIndex(ILumetraBrush::INDEX_DEFAULT);
}

ILumetraPainter::PaintPatch LumetraPainterEdgeRemove::Paint(int x, int y)
{
    PaintPatch patch = PaintStroke(x, y, WriteRule::Maximum);
    // Measured from the end of the last run, not from the last call. From (10, 10), a move to (12,
    // 11) gives 3 and waits; going on to (14, 11) gives 5, and the effect covers the whole way
    // from (10, 10).
    const std::int64_t distance =
        std::abs(std::int64_t{x} - m_previousPoint.X) + std::abs(std::int64_t{y} - m_previousPoint.Y);
    if (patch.Frame && m_basePicture && distance >= kMinSegment)
        RunEdgeRemove({x, y});
    return patch;
}

void LumetraPainterEdgeRemove::RunEdgeRemove(Point to)
{
    const Ptr<SettingsBrush> brush = m_drawer.GetBrushSettings();
    Proc::SettingsEffectEdgeRemove settings;
    settings.SetRect(m_paintedRect);
    settings.SetPoints({m_previousPoint, to});
    // The stamp cannot be null here, since Paint gets this far only with a patch that has a frame.
    settings.SetRadius(static_cast<int>(brush ? brush->GetSize() : GetStamp()->GetWidth()));
    settings.SetMaxValue(GetBrushIndex());
    m_edgeEffect->SetSettings(settings);

    JoinWorker(); // A preview may be reading the base picture.
    m_edgeEffect->Process({m_sourceFrame, m_mask, m_basePicture});
    // Moved on only after the effect has run, so if it throws, the next run still starts at the
    // old point.
    m_previousPoint = to;
}

void LumetraPainterEdgeRemove::SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly)
{
    m_blendValue = effects.PackageSettings().GetBlendSource();
    // A copy is edited and handed to the drawer, even when there is nothing to preview.
    const auto edited =
        MakeRef<SettingsPainterEdgeRemove>(dynamic_cast<const SettingsPainterEdgeRemove&>(*m_packageSettings));
    edited->SetBlendSource(m_blendValue);
    m_drawer.SetPainterSettings(edited);

    // At 0 nothing is blended back, so no preview is started and m_changed stays as it was.
    if (m_basePicture && m_blendValue != 0) {
        LumetraPainterEffectsPackageBlendSource::SetEffect(effects, std::move(onResult), storeOnly);
        m_changed = true;
    }
}

void LumetraPainterEdgeRemove::Stop(bool apply)
{
    PrepareCommit();
    if (!m_basePicture || (!m_changed && !apply))
        return;

    SettingsCore step = MakeSettingsCore();
    step.SettingsEffects().Effects().clear();
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    if (m_packageSettings->GetCurrentToolID() != IToolsId::Value::NONE)
        package.SetCurrentTool(m_packageSettings->GetCurrentTool());

    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    // The first step holds the unblended result and names its own coming index. If the current
    // index is 4, it becomes step 5 with a blend source of 0, and the blended step after it names
    // 5 as well.
    if (m_hasStartPoint) {
        package.SetEffectIndex(m_undo->GetCurrentIndex() + 1);
        package.SetBlendSource(0);
        m_undo->AddSettings(step, m_basePicture, nullptr, {});
    }
    // A stroke that only tunes skips the step above and records just this one; a blend source of 0
    // needs no blended step.
    if (m_blendValue != 0) {
        package.SetBlendSource(m_blendValue);
        m_undo->AddSettings(step, ProcessEffect(m_basePicture, MakeBlend(m_blendValue), std::nullopt), nullptr, {});
    }
}

} // namespace Dravik::Lumetra::Painters
