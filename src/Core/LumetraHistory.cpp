/*
 * Gives the rest of the object access to the undo history in m_undo, adding locks, error reports
 * and tool stamps. Calls that record, replace or travel between steps start with BeginChange,
 * while simple queries take LockHistory or rely on the caller's lock. Undo, Redo and Reset share
 * Travel, which turns exceptions into reports. Shapes are cloned by Stamp before AddShape,
 * AddShapes, ChangeShape and CropShapes record them.
 */
#include "Core/LumetraImpl.h"

#include <Lumetra/IUndoManager.h>

namespace Dravik::Lumetra {

// Takes no lock and returns a reference, so callers hold the history's lock while they use it, as
// GetCurrentToolID does.
const IToolsId& LumetraImpl::GetCurrentTool() const
{
    return m_undo->GetUndoManager()->GetCurrentTool();
}

IToolsId::Value LumetraImpl::GetCurrentToolID() const
{
    // Often taken a second time by the same thread, for instance when AddShape calls Stamp, so the
    // lock has to be re-entrant.
    const Lock lock = LockHistory();
    return GetCurrentTool().GetCurrentToolID();
}

void LumetraImpl::SetCurrentTool(Value tool)
{
    const Lock lock = LockHistory();
    m_undo->GetUndoManager()->SetCurrentTool(tool);
}

void LumetraImpl::SetCurrentTool(const IToolsId& other)
{
    const Lock lock = LockHistory();
    m_undo->GetUndoManager()->SetCurrentTool(other);
}

bool LumetraImpl::GetPreserveToolIdOnUndo() const
{
    const Lock lock = LockHistory();
    return GetCurrentTool().GetPreserveToolIdOnUndo();
}

void LumetraImpl::SetPreserveToolIdOnUndo(bool preserve)
{
    const Lock lock = LockHistory();
    m_undo->GetUndoManager()->SetPreserveToolIdOnUndo(preserve);
}

// In the fatal state neither moves, so a host's loop over them must end.
bool LumetraImpl::CanUndo() const
{
    const Lock lock = LockHistory();
    return !m_fatal && m_undo->CanUndo();
}

bool LumetraImpl::CanRedo() const
{
    const Lock lock = LockHistory();
    return !m_fatal && m_undo->CanRedo();
}

// In the fatal state `travel` is not run at all. What it throws is reported under `reportName` and
// does not reach the host.
void LumetraImpl::Travel(const char* reportName, const std::function<void()>& travel)
{
    const Lock lock = BeginChange();
    if (ReportFatalError())
        return;
    try {
        travel();
    } catch (...) {
        ReportError(reportName);
    }
}

void LumetraImpl::Undo()
{
    Travel("UNDO", [&] { m_undo->Undo(); });
}

void LumetraImpl::Redo()
{
    Travel("REDO", [&] { m_undo->Redo(); });
}

void LumetraImpl::Reset(const ResetSettings& settings)
{
    Travel("RESET", [&] {
        // Puts the reset and the shapes that it shifts into one undo step.
        const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
        // Has to be read before the reset, which may change the size of the current picture.
        const Conf::FrameInfo before = GetVideoInfo(kNoIndex);
        m_undo->Reset(settings);
        if (const Conf::FrameInfo after = GetVideoInfo(kNoIndex); after != before)
            CropShapes(before, CenteredRegion(before, after));
    });
}

IUndoTransactionManager& LumetraImpl::GetUndoTransactionManager()
{
    const Lock lock = BeginChange();
    return m_undo->GetUndoTransactionManager();
}

void LumetraImpl::AddSettings(const SettingsCore& settings, const FramePtr& frame, const FramePtr& mask,
                              const MaskInfo& maskInfo)
{
    const Lock lock = BeginChange();
    m_undo->AddSettings(settings, frame, mask, maskInfo);
}

void LumetraImpl::ReplaceCurrent(const SettingsCore& settings, const FramePtr& frame, const FramePtr& mask,
                                 const MaskInfo& maskInfo)
{
    const Lock lock = BeginChange();
    m_undo->ReplaceCurrent(settings, frame, mask, maskInfo);
}

void LumetraImpl::SetSaved(bool saved)
{
    const Lock lock = BeginChange();
    m_undo->SetSaved(saved);
}

// Follows resets back to the step whose picture they show. If step 7 resets to 4, and 4 to 2,
// which is no reset, the result is 2. The current step stands in for kNoIndex, so the result is an
// actual step number.
std::uint32_t LumetraImpl::GetEffectiveIndex(std::uint32_t step) const
{
    const Lock lock = LockHistory();
    if (step == kNoIndex)
        step = GetCurrentIndex();
    // The insertion fails on a step seen before, which ends the loop if resets refer to each
    // other: 5 to 3 and back to 5 stops at 5.
    for (std::set<std::uint32_t> visited; visited.insert(step).second;) {
        const EffectsSettings& effects = GetSettings(step).SettingsEffects();
        if (!effects.IsReset())
            break;
        // A reset that names no step, as the opened image is recorded, shows its own picture.
        const std::uint32_t source = effects.PackageSettings().GetPackageIndex();
        if (source == kNoIndex)
            break;
        step = source;
        if (step == 0)
            break;
    }
    return step;
}

Ptr<IEffectSettings> LumetraImpl::FindEffectSettings(const std::string& classId) const
{
    const Lock lock = LockHistory();
    return IEffectSettings::Find(GetSettings(kNoIndex).SettingsEffects().Effects(), classId);
}

// Works on a clone, so that neither the tool set here nor what callers change on the result, such
// as Visible, touches the shape passed in.
ShapeInfo LumetraImpl::Stamp(const ShapeInfo& shape) const
{
    ShapeInfo clone(shape.GetImpl());
    clone->SetCurrentTool(GetCurrentToolID());
    return clone;
}

void LumetraImpl::AddShape(const ShapeInfo& shape, const FramePtr& frame)
{
    const Lock lock = BeginChange();
    m_undo->AddShape(Stamp(shape), frame);
}

void LumetraImpl::AddShapes(const std::vector<ShapeInfo>& shapes)
{
    const Lock lock = BeginChange();
    std::vector<ShapeInfo> stamped;
    stamped.reserve(shapes.size());
    for (const ShapeInfo& shape : shapes)
        stamped.push_back(Stamp(shape));
    m_undo->AddShapes(stamped);
}

void LumetraImpl::ChangeShape(const ShapeInfo& shape)
{
    const Lock lock = BeginChange();
    m_undo->ChangeShape(Stamp(shape));
}

bool LumetraImpl::RemoveShapes(ShapeType kinds)
{
    const Lock lock = BeginChange();
    return m_undo->RemoveShapes(kinds);
}

std::uint32_t LumetraImpl::GetShapeCurrentIndex(std::uint32_t shape) const
{
    return m_undo->GetShapeCurrentIndex(shape);
}

// Has to return the recorded object and not a copy: PasteStep compares its address with that of
// the caller's shape.
const ShapeInfo& LumetraImpl::GetShapeInfo(std::uint32_t shape, std::uint32_t state) const
{
    return m_undo->GetShapeInfo(shape, state);
}

Proc::FramePtr LumetraImpl::GetShapeVideo(std::uint32_t shape, std::uint32_t state) const
{
    return m_undo->GetShapeVideo(shape, state);
}

std::uint32_t LumetraImpl::GetShapeFrameIndex(std::uint32_t shape, std::uint32_t state) const
{
    return m_undo->GetShapeFrameIndex(shape, state);
}

// Adds a new state for each visible shape and leaves the old one for undo. Call it inside the
// transaction that changed the picture, as Reset, PasteStep and RenderShapes do, or the shapes
// would be undone separately. `region` is in the coordinates of the picture `before`, and may
// start below zero if the picture grew.
void LumetraImpl::CropShapes(const Conf::FrameInfo& before, const ROI& region)
{
    for (const ShapeInfo& shape : GetVisibleShapes(ShapeType::All))
        m_undo->AddShape(Stamp(shape.Crop(before, region)), nullptr);
}

// From 1000x800 to 600x500 the region starts at (200, 150). Growth gives a negative start, from
// 600 to 1000 wide x = -200, hence the signed casts before subtracting. Odd differences round
// towards zero: -3 / 2 is -1.
ROI LumetraImpl::CenteredRegion(const Conf::FrameInfo& before, const Conf::FrameInfo& after)
{
    const auto width = static_cast<std::int32_t>(after.Width);
    const auto height = static_cast<std::int32_t>(after.Height);
    return {(static_cast<std::int32_t>(before.Width) - width) / 2,
            (static_cast<std::int32_t>(before.Height) - height) / 2, width, height};
}

} // namespace Dravik::Lumetra
