#include "Undo/LumetraUndo.h"

#include <Lumetra/Shapes/ForegroundInfo.h>

#include <optional>
#include <set>

namespace Dravik::Lumetra {
namespace {

/// The step that a reset to `source` records as the one gone back to. A source that could be redone goes with the
/// reset's redo cut: the reset then names the step that the source showed, if that one stays. A picture that goes with
/// the cut becomes the reset's own, and the reset names itself, `self`: naming none would make a reset without a tool
/// read as one to the opened image.
std::uint32_t StayingSource(const ILumetraUndo& history, std::uint32_t source, std::uint32_t self)
{
    const std::uint32_t current = history.GetCurrentIndex();
    for (std::set<std::uint32_t> visited; source != kNoIndex && source > current;) {
        const EffectsSettings& effects = history.GetSettings(source).SettingsEffects();
        if (!visited.insert(source).second || !effects.IsReset())
            return self;
        source = effects.PackageSettings().GetPackageIndex();
    }
    return source;
}

} // namespace

void LumetraUndo::AddMask(const Proc::FramePtr& mask, const MaskInfo& info)
{
    RequireMaskFormat(mask);
    const std::scoped_lock lock(m_mutex);
    RequireMaskSize(mask, m_frames.GetFrameInfo(FrameOf(kNoIndex)));
    MaskUndo& masks = CurrentMasks();
    // What records nothing must not cut the steps that could be redone either.
    if (!masks.Records(info, mask))
        return;
    MaskInfo stored = info;

    m_manager->ClearRedo();
    masks.AddMask(std::move(stored), mask);
    m_manager->AddItem(&m_participant);
    CheckMemory();
    NotifyChanged(ChangeCode::StepAdded);
}

void LumetraUndo::AddMaskVideo(const Proc::FramePtr& mask)
{
    RequireMaskFormat(mask);
    const Proc::CropInfo selected = mask ? Proc::FindNonZeroRect(*mask) : Proc::CropInfo::Empty();

    const std::scoped_lock lock(m_mutex);
    RequireMaskSize(mask, m_frames.GetFrameInfo(FrameOf(kNoIndex)));
    MaskInfo info = CurrentMasks().GetMaskInfo();
    info.Rect.Align(selected);
    if (!info.Rect.IsEmpty())
        AddMask(mask, info);
}

// The counter adds a value as often as it is listed, but a pixel has one value and counts once.
std::uint64_t LumetraUndo::GetMaskPixelCount(const std::vector<std::uint8_t>& values) const
{
    const std::set<std::uint8_t> distinct(values.begin(), values.end());
    return LockedMasks(kNoIndex)->GetPixelCount({distinct.begin(), distinct.end()});
}

void LumetraUndo::ResetMask(std::uint32_t maskIndex)
{
    const std::scoped_lock lock(m_mutex);
    // The state to bring back may be one that could be redone, so it is made before the redo cut. The cut comes before
    // the new state, which must lie above the frames that the cut frees.
    std::optional<MaskUndo::Change> change = CurrentMasks().GetResetChange(maskIndex);
    if (!change)
        return;
    m_manager->ClearRedo();
    CurrentMasks().AddMask(std::move(change->Info), change->Mask);
    CheckMemory();
    NotifyChanged(ChangeCode::StepAdded);
    m_manager->AddItem(&m_participant);
}

void LumetraUndo::Reset(const ResetSettings& settings)
{
    const std::scoped_lock lock(m_mutex);
    const bool all = settings.GetIndex() == kNoIndex;
    const std::uint32_t source = all ? 0 : settings.GetIndex();
    const bool wasSaved = MasksOf(source).IsSaved();

    // At the current step the source's mask is the present one, and has the picture's size: keeping either keeps it.
    const bool keepsMask = settings.GetKeepSrcMask() || settings.GetKeepCurrentMask();
    if (source != m_steps.GetCurrentIndex())
        AddResetStep(settings, source);
    else if (CurrentMasks().HasMask() && !keepsMask)
        ResetMask(0);

    if (all)
        m_shapes.HideShapes(ShapeType::All, true);
    else
        ResetForeground(settings.GetKeepSrcMask());

    // The step reached shows the source's picture again: it is as saved as the source, with the saved state left where
    // it is. The shapes keep their own marks, since their present states are those of the position before the reset
    // too, which an undo comes back to.
    CurrentMasks().SetSaved(wasSaved);
    NotifyChanged(all ? ChangeCode::ResetAll : ChangeCode::ResetToStep);
}

/// The source may lie in the redo part, which the new step destroys: everything is taken from it first.
void LumetraUndo::AddResetStep(const ResetSettings& settings, std::uint32_t source)
{
    SettingsCore step;
    step.SettingsPassThrough() = GetSettings(source).SettingsPassThrough();
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    package.SetPackageName(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET);
    package.SetPackageIndex(StayingSource(*this, source, m_steps.GetCurrentIndex() + 1));
    package.SetCurrentTool(settings.GetToolId());

    // A reset without a tool means the opened image, so a reset to a given step borrows the current step's tool.
    const IToolsId& currentTool = GetSettings(kNoIndex).SettingsEffects().PackageSettings();
    if (settings.GetIndex() != kNoIndex && package.GetCurrentToolID() == IToolsId::Value::NONE &&
        currentTool.GetCurrentToolID() != IToolsId::Value::NONE)
        package.SetCurrentTool(currentTool);

    const Proc::FramePtr frame = GetVideo(source)->Copy(Proc::CopyMode::Deep);
    const Proc::FramePtr currentMask = settings.GetKeepCurrentMask() ? CurrentMasks().GetMask() : nullptr;
    std::optional<MaskUndo::Snapshot> sourceMasks;
    if (settings.GetKeepSrcMask())
        sourceMasks = MasksOf(source).TakeSnapshot();

    if (currentMask && currentMask->GetFrameInfo().HasSizeOf(frame->GetFrameInfo()))
        AddSettings(step, frame, currentMask->Copy(Proc::CopyMode::Deep), CurrentMasks().GetMaskInfo());
    else
        AddSettings(step, frame, nullptr, {});

    // Each mask step that comes along has to be undone before the new step can be.
    const std::uint64_t maskStates = sourceMasks ? CurrentMasks().CopyFrom(*sourceMasks) : 0;
    for (std::uint64_t state = 1; state < maskStates; ++state)
        m_manager->AddItem(&m_participant);
}

/// Hides the cut-out foregrounds. When the mask that made the newest one is kept, that one stays in use.
void LumetraUndo::ResetForeground(bool keepInUse)
{
    std::vector<ShapeInfo> foregrounds = m_shapes.GetShapes(ShapeType::Foreground);
    std::erase_if(foregrounds, [](const ShapeInfo& shape) { return shape->GetShapeType() != ShapeType::Foreground; });
    if (foregrounds.empty())
        return;

    ShapeInfo newest(foregrounds.back().GetImpl());
    m_shapes.HideShapes(ShapeType::Foreground, false);
    if (newest->Visible && keepInUse) {
        newest->Visible = false;
        newest->ToForegroundInfo().Rendering.InUse = true;
        m_shapes.ChangeShape(newest);
    }
}

} // namespace Dravik::Lumetra
