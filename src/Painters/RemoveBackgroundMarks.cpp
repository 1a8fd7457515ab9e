/*
 * Ends a stroke of background or foreground marks by recording it or by asking for a segmentation.
 * Both painters go through Commit, which describes the stroke under the history's lock and then
 * either adds the mask as it is or sends the drawer a request that carries mask and description
 * along. The brush lets NeedsSegmentation decide, while the eraser forces the request.
 */
#include "Painters/RemoveBackgroundMarks.h"

#include "Painters/MaskScan.h"

#include <Lumetra/Effects/Selection.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>
#include <Lumetra/StatisticsVocabulary.h>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;

constexpr std::uint8_t kFound = ILumetraBrush::INDEX_SELECT_FOUND;
constexpr std::uint8_t kForeground = ILumetraBrush::INDEX_SELECT_FOREGROUND;
constexpr std::uint8_t kBackground = ILumetraBrush::INDEX_SELECT_BACKGROUND;

/// Whether there are marks of both kinds, and the stroke tells something that the last result does not.
bool NeedsSegmentation(const ILumetraUndo& history, Proc::IDataVideo& marks, const CropInfo& stroke, std::int64_t index)
{
    // The counts come from the history, which does not hold the current stroke yet.
    const bool hasBackground = history.GetMaskPixelCount({kBackground}) != 0;
    const bool hasForeground = history.GetMaskPixelCount({kForeground}) != 0;
    const FramePtr previous = history.GetMaskVideo(kNoIndex);
    // The brush's own kind counts as present, as this stroke supplies it. A background brush thus
    // needs only foreground marks in the history, and the other way round.
    if (!previous || (index != kBackground && !hasBackground) || (index != kForeground && !hasForeground))
        return false;

    // A foreground mark on a pixel already found to be object is no news, but a background mark
    // there is. Without earlier background marks, every background mark is news.
    const auto isNews = [hasBackground, before = previous->GetPlane()](std::uint8_t mark, std::uint32_t x,
                                                                       std::uint32_t y) {
        const bool wasObject = before.Row(y)[x] == kFound || before.Row(y)[x] == kForeground;
        return mark == kForeground ? !wasObject : mark == kBackground && (wasObject || !hasBackground);
    };
    // The intersection keeps the row and column lookups inside the previous mask.
    return stroke.IsEmpty() || !ScanMask(marks, stroke.Intersected(previous->GetRect()), isNews).IsEmpty();
}

EffectsSettings MakeSegmentationRequest(const FramePtr& marks, const MaskInfo& info)
{
    constexpr std::uint64_t kMostPixelsWaitedFor = 1024 * 1024;
    // A mask of 1024 by 1024 pixels is still waited for; one more column makes it slow, which
    // shows progress instead.
    const bool isSlow = marks->GetFrameInfo().GetPixelCount() > kMostPixelsWaitedFor;

    Proc::SettingsEffectSegmentation parameters;
    parameters.SetAlgorithm(Proc::SettingsEffectSegmentation::Algorithm::Marks);
    parameters.SetForeground(kForeground);
    parameters.SetBackground(kBackground);
    parameters.SetAlpha(kFound);
    // The cast to a reference throws std::bad_cast if the stroke was described with settings of
    // another family.
    parameters.SetSmooth(
        dynamic_cast<const SettingsPainterSelCommonRemoveBackground&>(*info.InfoEx.Painter).GetSmoothBoundary());
    parameters.SetKeepSelection(true);
    parameters.SetShowProgress(isSlow);

    const auto effect = SegmentationSettings::Create(parameters);
    effect->HelperSetting().SetSelection(marks);
    effect->HelperSetting().SetSelectionInfo(info);

    EffectsSettings request(effect);
    request.SetWaitApply(!isSlow);
    request.StatisticsSettings().SetName(StatisticsVocabulary::NAME_BACKGROUND_RM);
    return request;
}

} // namespace

// Defined here and not in the header, so only the painters below, whose Stop calls it, have it
// instantiated.
template <class Painter>
void LumetraPainterCommonRemoveBackground<Painter>::Commit(bool force)
{
    ++this->m_totalCount;
    // The wait comes before the lock, so the history is not held meanwhile and is read only
    // afterwards.
    this->m_host.WaitForApply();

    std::unique_lock lock(this->m_undo->GetMutex());
    const MaskInfo info = this->CoverChanges(this->m_mask, this->DescribeStroke());
    const auto brushIndex = [this]() -> std::int64_t {
        const Ptr<SettingsBrush> settings = this->m_drawer.GetBrushSettings();
        return settings ? settings->GetIndex() : this->GetBrushIndex();
    };
    if (!force && !NeedsSegmentation(*this->m_undo, *this->m_mask, info.Rect, brushIndex())) {
        this->m_undo->AddMask(this->m_mask, info);
        return;
    }
    // Released first, because the request for a small mask is waited for.
    lock.unlock();
    this->m_drawer.ApplyEffect(MakeSegmentationRequest(this->m_mask, info));
}

// LumetraPainterImpl is a virtual base, so the most derived class has to initialize it; the calls
// in the classes between are ignored.
LumetraPainterSelBrushRemoveBackground::LumetraPainterSelBrushRemoveBackground(const Initializer& initializer)
    : LumetraPainterImpl(initializer), LumetraPainterCommonRemoveBackground(initializer)
{}

void LumetraPainterSelBrushRemoveBackground::Stop(bool apply)
{
    if (ShouldCommit(apply))
        Commit(false);
}

LumetraPainterSelEraserRemoveBackground::LumetraPainterSelEraserRemoveBackground(const Initializer& initializer)
    : LumetraPainterImpl(initializer), LumetraPainterCommonRemoveBackground(initializer)
{}

void LumetraPainterSelEraserRemoveBackground::Stop(bool apply)
{
    // Forced, because NeedsSegmentation looks for marks that are in the mask and would miss those
    // just erased.
    if (m_changed || apply)
        Commit(true);
}

} // namespace Dravik::Lumetra::Painters
