#include "Undo/LumetraUndo.h"

#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Effects/PackageWithBrush.h>
#include <Lumetra/Exceptions.h>

#include <glog/logging.h>

namespace Dravik::Lumetra {
namespace {

using Tool = IToolsId::Value;

constexpr std::int32_t kSiteFrame = 370;
constexpr std::int32_t kSiteShape = 373;
constexpr std::int32_t kSiteChanged = 375;
constexpr std::int32_t kSiteSetSaved = 387;
constexpr std::int32_t kSiteMaskUndone = 605;
constexpr std::int32_t kSiteUndoneToMask = 625;
constexpr std::int32_t kSiteUndone = 629;
constexpr std::int32_t kSiteMaskRedone = 642;
constexpr std::int32_t kSiteRedone = 651;

DrawerEvent RaisedAt(std::int32_t site)
{
    return {"Undo/LumetraUndo", {}, site};
}

const EffectsSettingsPackage& PackageOf(const SettingsCore& settings)
{
    return settings.SettingsEffects().PackageSettings();
}

Tool PainterToolOf(const MaskUndo& masks)
{
    const auto& painter = masks.GetMaskInfo().InfoEx.Painter;
    return painter ? painter->GetCurrentToolID() : Tool::NONE;
}

void RequirePicture(const Proc::FramePtr& frame)
{
    if (!frame)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("A step needs a picture"));
}

} // namespace

Ptr<ILumetraUndo> ILumetraUndo::Create(const ioPath& folder, const FileNameGenerator& generator)
{
    return MakeRef<LumetraUndo>(folder, generator);
}

LumetraUndo::LumetraUndo(const ioPath& folder, const FileNameGenerator& generator, std::uint64_t swapThreshold,
                         const ioPath& ledger, HoldCheck held)
    : m_swapThreshold(swapThreshold),
      m_frames(folder, generator, ledger, std::move(held)),
      m_manager(MakeRef<UndoManager>(m_frames, m_mutex)),
      m_shapes(m_frames, *m_manager, m_manager->GetEventSink()),
      m_backgrounds(m_frames)
{
    m_manager->RegisterItem(&m_participant);
    m_frames.SetFailureHandler([this](const std::exception_ptr& error) { return TellStorageFailure(error); });
}

/// On the swap thread. Whoever holds the lock may be waiting for that thread, so it does not wait for the lock.
bool LumetraUndo::TellStorageFailure(const std::exception_ptr& error)
{
    const std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock)
        return false;
    try {
        if (m_storageFailureHandler)
            m_storageFailureHandler(error);
    } catch (const std::exception& failure) {
        LOG(ERROR) << "A storage failure could not be told: " << failure.what();
    }
    return true;
}

LumetraUndo::~LumetraUndo()
{
    LOG(INFO) << "Data size: " << m_frames.GetDataSize();
}

void LumetraUndo::RequireMaskFormat(const Proc::FramePtr& mask)
{
    if (mask && mask->GetPixelFormat() != PixFmt::Gray)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("A mask must be a grey frame"));
}

void LumetraUndo::RequireMaskSize(const Proc::FramePtr& mask, const Conf::FrameInfo& picture)
{
    if (mask && !mask->GetFrameInfo().HasSizeOf(picture)) {
        DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch)
                     << TagDescription("A mask must be of its picture's size"));
    }
}

void LumetraUndo::AddSettings(const SettingsCore& settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                              const MaskInfo& maskInfo)
{
    RequirePicture(frame);
    RequireMaskFormat(mask);
    RequireMaskSize(mask, frame->GetFrameInfo());
    const std::scoped_lock lock(m_mutex);
    const bool isFirst = m_steps.GetCount() == 0;

    // Taking everything back is recorded as the opened image's settings under the request's package. A reset that
    // names a later step shows that step's picture, and so keeps the settings that it was given: that step's.
    const std::uint32_t target = PackageOf(settings).GetPackageIndex();
    const bool toOpened = settings.SettingsEffects().IsResetAll() && (target == kNoIndex || target == 0);
    SettingsCore stored = !isFirst && toOpened ? GetSettings(0) : settings;
    stored.SettingsEffects().PackageSettings() = PackageOf(settings);
    // A copy, because `maskInfo` may be a step's own, which ClearRedo drops.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const MaskInfo storedMaskInfo = maskInfo;

    m_manager->ClearRedo();
    ++m_changes;
    Steps::UndoItem step = StoreStep(std::move(stored), frame, mask, storedMaskInfo);
    step.SubHistory.SetSaved(!isFirst && KeepsSavedState(step.Value.SettingsEffects()));
    m_steps.Add(std::move(step));
    m_manager->AddItem(&m_participant);

    if (!isFirst)
        NotifyChanged(ChangeCode::StepAdded);
    CheckMemory();
}

void LumetraUndo::ReplaceCurrent(const SettingsCore& settings, const Proc::FramePtr& frame, const Proc::FramePtr& mask,
                                 const MaskInfo& maskInfo)
{
    RequirePicture(frame);
    RequireMaskFormat(mask);
    RequireMaskSize(mask, frame->GetFrameInfo());
    const std::scoped_lock lock(m_mutex);
    Steps::UndoItem& current = m_steps.GetItem();
    Steps::UndoItem replaced = StoreStep(settings, frame, mask, maskInfo);
    std::swap(current, replaced);
    // What could be redone stays: the mask steps too, which are made again on the new mask.
    current.SubHistory.TakeRedoFrom(replaced.SubHistory);
    KeepResetsToReplaced();

    // Mask slots are never shared, but a loaded history may share a picture. The old step's done mask steps would
    // leave undo steps with nothing to move.
    if (!IsPictureShared(replaced.FrameIndex))
        m_frames.ReplaceFrame(replaced.FrameIndex, nullptr);
    replaced.SubHistory.FreeFrames();
    m_manager->Forget(&m_participant, replaced.SubHistory.GetCurrentIndex(), 0);
    NotifyChanged(ChangeCode::StepAdded);
    CheckMemory();
}

/// A reset to the current step that could be redone keeps the picture that it was made with, which the replaced step
/// no longer shows. It names itself from then on, as a reset does whose source goes with a redo cut: naming the
/// replaced step would show another picture than its own, and naming none would read as a reset to the opened image.
void LumetraUndo::KeepResetsToReplaced()
{
    const std::uint32_t replaced = m_steps.GetCurrentIndex();
    for (auto step = replaced + 1; step < m_steps.GetCount(); ++step) {
        EffectsSettingsPackage& package = m_steps.GetItem(step).Value.SettingsEffects().PackageSettings();
        if (m_steps.GetItem(step).Value.SettingsEffects().IsReset() && package.GetPackageIndex() == replaced)
            package.SetPackageIndex(step);
    }
}

LumetraUndo::Steps::UndoItem LumetraUndo::StoreStep(SettingsCore settings, const Proc::FramePtr& frame,
                                                    const Proc::FramePtr& mask, const MaskInfo& maskInfo)
{
    m_drawableInfo = frame->GetFrameInfo();
    return {std::move(settings), m_frames.Add(frame), MaskUndo(m_frames, m_drawableInfo, mask, maskInfo)};
}

/// Whether a step, a shape or a background has the frame as its picture.
bool LumetraUndo::IsPictureShared(std::uint32_t index) const
{
    return std::ranges::find(m_steps.GetItems(), index, &Steps::UndoItem::FrameIndex) != m_steps.GetItems().end() ||
           m_shapes.NamesFrame(index) || m_backgrounds.NamesFrame(index);
}

/// A step that changes nothing is as saved as the picture that it was applied to.
bool LumetraUndo::KeepsSavedState(const EffectsSettings& effects) const
{
    if (effects.Effects().size() != 1)
        return false;
    const IEffectSettings& effect = *effects.Effects().front();
    if (IsSaved())
        return effect.GetClassId() == Proc::SettingsEffectEmpty::CLASS_ID ||
               (effect.GetClassId() == SettingsEffectMaskBlender::CLASS_ID && effect.IsEmpty());

    const std::uint32_t base = effects.PackageSettings().GetPackageIndex();
    return m_shapes.IsSaved() && base < m_steps.GetCount() && MasksOf(base).IsSaved() && effect.IsEmpty();
}

const std::string& LumetraUndo::Participant::GetName() const
{
    static const std::string name = "LumetraUndo";
    return name;
}

void LumetraUndo::Participant::ClearRedo()
{
    LumetraUndo& h = m_history;
    Steps& steps = h.m_steps;
    Steps::Items cut = steps.TakeRedo();
    // Only a loaded history can have undone mask steps before the current step, but their frames go with this cut too.
    for (std::uint32_t step = 0; step < steps.GetDoneCount(); ++step)
        steps.GetItem(step).SubHistory.ClearRedo();
    // The frames of the steps cut go with them. The store's tail that the manager removes does not reach those that lie
    // below frames that stay, such as a background decoded later, and their records would stay on disk for good.
    for (Steps::UndoItem& step : cut) {
        if (!h.IsPictureShared(step.FrameIndex))
            h.m_frames.ReplaceFrame(step.FrameIndex, nullptr);
        step.SubHistory.FreeFrames();
    }
    ++h.m_changes;
}

// The history owns the frame store, so it marks that too.
bool LumetraUndo::Participant::Mark()
{
    LumetraUndo& h = m_history;
    h.m_marks.push_back(
        {h.m_steps, h.m_backgrounds.GetContents(), h.m_drawableInfo, h.m_shapes.GetItemCount(), h.m_changes});
    try {
        h.m_frames.Mark();
    } catch (...) {
        h.m_marks.pop_back();
        throw;
    }
    return true;
}

// Called after the shapes have come back, since the history is the first participant. Shapes made within the
// transaction stay, hidden, and keep their pixels in slots of their own, since the frames that come back may lie where
// theirs are.
bool LumetraUndo::Participant::ReturnToMark()
{
    LumetraUndo& h = m_history;
    LumetraUndo::Mark mark = std::move(h.m_marks.back());
    h.m_marks.pop_back();
    const ShapeUndo::Pixels pixels = h.m_shapes.TakePixels(mark.Shapes);
    h.m_frames.ReturnToMark();
    h.m_shapes.PutPixels(pixels);
    h.m_steps = std::move(mark.History);
    h.m_backgrounds.SetContents(std::move(mark.Backgrounds));
    h.m_drawableInfo = mark.DrawableInfo;
    if (h.m_changes == mark.Changes)
        return false;
    if (!h.m_steps.HasCurrentItem())
        return true; // Back to before the opened image, which there is nothing to show of.

    if (h.CurrentMasks().HasMask())
        h.NotifyToolChanged(PainterToolOf(h.CurrentMasks()), kSiteUndoneToMask);
    else
        h.NotifyToolChanged(PackageOf(h.GetSettings(kNoIndex)).GetCurrentToolID(), kSiteUndone);
    h.NotifyChanged(ChangeCode::Undone);
    return true;
}

void LumetraUndo::Participant::DropMark()
{
    m_history.m_marks.pop_back();
    m_history.m_frames.DropMark();
}

std::uint32_t LumetraUndo::Participant::GetLastFrameIndex() const
{
    return MaxFrameIndex(m_history.m_steps.GetLastFrameIndex(), m_history.m_backgrounds.GetMaxIndex());
}

// The manager's step moves only if each of the history's shares of it can: one that needs a record known to be
// damaged fails the whole step, and answering true then would keep a host's loop over Undo or Redo going for ever.
bool LumetraUndo::CanUndo() const
{
    const std::scoped_lock lock(m_mutex);
    return m_manager->CanUndo() && CanStepBack(m_manager->CountInNextUndo(&m_participant));
}

bool LumetraUndo::CanRedo() const
{
    const std::scoped_lock lock(m_mutex);
    return m_manager->CanRedo() && CanStepForward(m_manager->CountInNextRedo(&m_participant));
}

/// Whether `moves` calls of StepBack would all get through, walking the states that they would pass.
bool LumetraUndo::CanStepBack(std::size_t moves) const
{
    if (moves == 0)
        return true;
    std::uint32_t step = m_steps.GetCurrentIndex();
    std::uint32_t state = MasksOf(step).GetCurrentIndex();
    for (; moves > 0; --moves) {
        if (state > 0) {
            if (!MasksOf(step).CanExchange(state--))
                return false;
        } else if (step > 0) {
            if (IsUnreadable(--step))
                return false;
            state = MasksOf(step).GetCurrentIndex();
        }
    }
    return true;
}

bool LumetraUndo::CanStepForward(std::size_t moves) const
{
    if (moves == 0)
        return true;
    std::uint32_t step = m_steps.GetCurrentIndex();
    std::uint32_t state = MasksOf(step).GetCurrentIndex();
    for (; moves > 0; --moves) {
        if (state + 1 < MasksOf(step).GetCount()) {
            if (!MasksOf(step).CanExchange(++state))
                return false;
        } else if (step + 1 < m_steps.GetCount()) {
            if (IsUnreadable(++step))
                return false;
            state = MasksOf(step).GetCurrentIndex();
        }
    }
    return true;
}

/// Throws before the history moves to a step whose picture could not be shown.
void LumetraUndo::RequireReadable(std::uint32_t step) const
{
    m_frames.GetFrame(FrameOf(step));
    MasksOf(step).GetMask();
}

/// A step's mask steps are undone before the step itself.
void LumetraUndo::StepBack()
{
    if (CurrentMasks().CanUndo()) {
        const Tool tool = PainterToolOf(CurrentMasks());
        CurrentMasks().Undo();
        NotifyToolChanged(tool, kSiteMaskUndone);
    } else if (m_steps.CanUndo()) {
        RequireReadable(m_steps.GetCurrentIndex() - 1);
        const ToolsId undone = PackageOf(GetSettings(kNoIndex));
        m_steps.Undo();
        const ToolsId& owner = undone.GetPreserveToolIdOnUndo() ? undone : PackageOf(GetSettings(kNoIndex));
        if (CurrentMasks().HasMask())
            NotifyToolChanged(PainterToolOf(CurrentMasks()), kSiteUndoneToMask);
        else
            NotifyToolChanged(owner.GetCurrentToolID(), kSiteUndone);
    } else {
        return;
    }
    CheckMemory();
    NotifyChanged(ChangeCode::Undone);
}

void LumetraUndo::StepForward()
{
    if (CurrentMasks().CanRedo()) {
        CurrentMasks().Redo();
        NotifyToolChanged(PainterToolOf(CurrentMasks()), kSiteMaskRedone);
    } else if (m_steps.CanRedo()) {
        RequireReadable(m_steps.GetCurrentIndex() + 1);
        m_steps.Redo();
        NotifyToolChanged(PackageOf(GetSettings(kNoIndex)).GetCurrentToolID(), kSiteRedone);
    } else {
        return;
    }
    CheckMemory();
    NotifyChanged(ChangeCode::Redone);
}

void LumetraUndo::NotifyToolChanged(Tool tool, std::int32_t site)
{
    GetEventSink().OnToolIdChange(IDrawerEventHandler::DrawerEventToolIdChange(tool, RaisedAt(site)));
}

void LumetraUndo::NotifyChanged(ChangeCode code)
{
    ++m_changes;
    IDrawerEventHandler& events = GetEventSink();
    events.OnFrame(IDrawerEventHandler::DrawerEventFrame(code, RaisedAt(kSiteFrame)));
    for (const ShapeInfo& shape : m_shapes.GetVisibleShapes(ShapeType::All))
        events.OnShapeItem({shape, code, RaisedAt(kSiteShape)});
    events.OnChangeToSave(IDrawerEventHandler::DrawerEventChangeToSave(RaisedAt(kSiteChanged)));
}

bool LumetraUndo::IsSaved() const
{
    const std::scoped_lock lock(m_mutex);
    return MasksOf(kNoIndex).IsSaved() && m_shapes.IsSaved();
}

void LumetraUndo::SetSaved(bool saved)
{
    const std::scoped_lock lock(m_mutex);
    if (!saved) {
        // Only the present state loses its mark. One that has none shares its step or its shapes' states with others,
        // such as the saved state that an undo comes back to, and those keep their marks.
        if (IsSaved())
            MarkSaved(false);
        return;
    }
    // A file holds one state of the whole history: every other step and shape state is no longer the saved one, so
    // that an undo away from here is unsaved, and a change made after it leaves no way back to a saved state.
    for (std::uint32_t step = 0; step < m_steps.GetCount(); ++step)
        m_steps.GetItem(step).SubHistory.SetSaved(false);
    m_shapes.SaveHere();
    MarkSaved(true);
}

void LumetraUndo::MarkSaved(bool saved)
{
    ++m_changes;
    CurrentMasks().SetSaved(saved);
    m_shapes.SetSaved(saved);
    GetEventSink().OnChangeToSave(IDrawerEventHandler::DrawerEventChangeToSave(RaisedAt(kSiteSetSaved)));
}

bool LumetraUndo::IsModified() const
{
    const std::scoped_lock lock(m_mutex);
    if (m_shapes.GetVisibleShapeCount(ShapeType::All) != 0 || GetMaskPixelCount({}) != 0)
        return true;

    // Unmodified means that resets lead, one to the next, to the opened image: to a reset of everything that names no
    // step, as the opened image is recorded. A reset that names a step shows that step's picture, whatever its tool. A
    // longer chain than there are steps runs in a circle.
    std::uint32_t step = m_steps.GetCurrentIndex();
    for (std::uint64_t visited = 0; visited < m_steps.GetCount() && step < m_steps.GetCount(); ++visited) {
        const EffectsSettings& effects = GetSettings(step).SettingsEffects();
        if (!effects.IsReset())
            return true;
        step = effects.PackageSettings().GetPackageIndex();
        if (step == kNoIndex)
            return !effects.IsResetAll();
    }
    return true;
}

std::uint32_t LumetraUndo::GetPackageIndex(const std::string& packageName) const
{
    const std::scoped_lock lock(m_mutex);
    const EffectsSettingsPackage& package = PackageOf(GetSettings(kNoIndex));
    return package.GetPackageName() == packageName ? package.GetPackageIndex() : kNoIndex;
}

std::uint32_t LumetraUndo::FindSettings(const EffectsSettings& effects) const
{
    const std::scoped_lock lock(m_mutex);
    for (std::uint32_t step = m_steps.GetDoneCount(); step-- > 0;)
        if (GetSettings(step).SettingsEffects() == effects)
            return step;
    return kNoIndex;
}

void LumetraUndo::SetDrawableFrameInfo(const Conf::FrameInfo& info)
{
    const std::scoped_lock lock(m_mutex);
    ++m_changes;
    m_drawableInfo = info;
}

} // namespace Dravik::Lumetra
