#include "Painters/RemoveBackgroundTouchUp.h"

#include "CoreUtil/MaskPixels.h"
#include "Painters/MaskScan.h"
#include "blender/Blenders.h"

#include <Lumetra/Exceptions.h>
#include <Lumetra/PaintContours.h>

#include <glog/logging.h>

#include <boost/exception/diagnostic_information.hpp>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;

MaskInfo::MaskInfoEx DescribeSelection(const ILumetraUndo& history)
{
    const std::scoped_lock lock(history.GetMutex());
    return history.GetMaskInfo(kNoIndex).InfoEx;
}

/// How smooth an outline the marks ask for. Throws LumetraException when another tool made them, as the touch-up
/// would take that tool's indices for marks.
int GetSmoothBoundary(const MaskInfo::MaskInfoEx& marks)
{
    if (!marks.Painter)
        return 0;
    const auto* removal = dynamic_cast<const SettingsPainterSelCommonRemoveBackground*>(marks.Painter.get());
    if (!removal)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("The brush needs a selection made by background removal"));
    return removal->GetSmoothBoundary();
}

bool IsMadeOfMarks(const MaskInfo::MaskInfoEx& selection)
{
    return selection.Blender.Type == Blender::IBlender::Initializer::MaskType::Palette;
}

/// Throws LumetraException when the opacities are to come from marks that another tool has made. Called on
/// construction, so that a refused stroke leaves no painter to go on with.
void CheckMarks(ILumetraDrawer& drawer, const ILumetraUndo& history)
{
    const MaskInfo::MaskInfoEx selection = DescribeSelection(history);
    if (drawer.GetVisibleShapes(ShapeType::Lasso).empty() && IsMadeOfMarks(selection) && history.HasMask(kNoIndex))
        static_cast<void>(GetSmoothBoundary(selection));
}

/// Replaces `mask` by the first visible lasso as opacities or, failing that, by the object that the marks show, and
/// sets `changed`. Returns false, and does neither, when the selection consists of opacities already.
bool ConvertToOpacities(ILumetraDrawer& drawer, const ILumetraUndo& history, FramePtr& mask, CropInfo& changed)
{
    if (const std::vector<ShapeInfo> lassos = drawer.GetVisibleShapes(ShapeType::Lasso); !lassos.empty()) {
        CoreUtil::PaintLasso(lassos.front(), mask, changed, true);
        return true;
    }
    const MaskInfo::MaskInfoEx marks = DescribeSelection(history);
    if (!IsMadeOfMarks(marks))
        return false;

    FramePtr opacities = drawer.CreateEmptyMask();
    if (history.HasMask(kNoIndex)) {
        const int smooth = GetSmoothBoundary(marks);
        const Ptr<IMaskContours> object =
            drawer.GetMaskContours({ILumetraBrush::INDEX_SELECT_FOUND, ILumetraBrush::INDEX_SELECT_FOREGROUND});
        CoreUtil::PaintContours(
            object->GetContours(smooth, ILumetraBrush::INDEX_SELECT_FOREGROUND, ILumetraBrush::INDEX_SELECT_BACKGROUND),
            opacities, true);
    }
    changed = CoreUtil::FindDifference(*opacities, mask.get());
    mask = opacities;
    return true;
}

/// The opacities take their place.
void HideLassos(ILumetraUndo& history)
{
    for (const ShapeInfo& lasso : history.GetVisibleShapes(ShapeType::Lasso)) {
        ShapeInfo hidden = lasso->Clone();
        hidden->Visible = false;
        hidden->CreatingTool = IToolsId::Value::NONE;
        history.AddShape(hidden, nullptr);
    }
}

/// Scales a rectangle about its centre. A side that would start before the frame stays, and none takes in the last
/// row or column.
CropInfo Scaled(const CropInfo& rect, double factor, const Conf::FrameInfo& frame)
{
    const auto scale = [factor](std::uint32_t begin, std::uint32_t size, std::uint32_t limit) {
        const std::uint32_t centre = begin + size / 2;
        const auto half = static_cast<std::uint32_t>(size * factor * 0.5);
        return std::pair(centre >= half ? centre - half : begin, std::min(centre + half, limit - 1));
    };
    const auto [left, right] = scale(rect.Left, rect.Width(), frame.Width);
    const auto [top, bottom] = scale(rect.Top, rect.Height(), frame.Height);
    return {left, right, top, bottom};
}

/// The matting of one stroke. It outlives the painter, and nothing writes to its frames any more.
struct RefineJob
{
    FramePtr Band;
    FramePtr Opacities;
    FramePtr Picture;
    MaskInfo Info;
    Ptr<ILumetraUndo> History;
    Ptr<Core::IProgressController> Progress;
    /// What the history held at the end of the stroke. The result fits nothing else.
    std::uint64_t PictureRevision = History->GetVideoRevision(kNoIndex);
    std::uint64_t MaskRevision = History->GetMaskRevision(kNoIndex);

    /// The host waits for a frame event, so it gets one however this ends.
    void operator()() const
    {
        try {
            if (const FramePtr refined = Refine(); refined && Record(refined))
                return;
        } catch (...) {
            LOG(ERROR) << "Refine error: " << boost::current_exception_diagnostic_information();
        }
        constexpr std::int32_t kSite = 178;
        History->Notify(
            &IDrawerEventHandler::OnFrame,
            IDrawerEventHandler::DrawerEventFrame(ChangeCode::StepAdded, {"RemoveBackgroundTouchUp.cpp", "", kSite}));
    }

    /// Null when the matting is stopped, or has no known pixel to go by.
    FramePtr Refine() const
    {
        constexpr double kContextScale = 1.2;
        const CropInfo band = Proc::FindNonZeroRect(*Band);
        const CropInfo inner = Scaled(band, 1, Band->GetFrameInfo());
        const CropInfo outer = Scaled(band, kContextScale, Band->GetFrameInfo());
        if (inner.IsEmpty())
            return Opacities;

        FramePtr trimap = Opacities->View(outer)->Copy(Proc::CopyMode::Deep);
        ScanMask(*trimap, trimap->GetRect(),
                 [marks = Band->View(outer)->GetPlane()](std::uint8_t& byte, std::uint32_t x, std::uint32_t y) {
                     byte = marks.Row(y)[x] != 0 ? marks.Row(y)[x] : byte;
                     return false;
                 });
        const FramePtr matte =
            Proc::RunEffect(Proc::SettingsEffectMatting(), trimap, Picture->View(outer), Progress.get());
        if (!matte)
            return nullptr;

        FramePtr refined = Opacities->Copy(Proc::CopyMode::Deep);
        Proc::CopyDataVideo(*matte->View(Within(outer, inner)), *refined, inner.Left, inner.Top);
        return refined;
    }

    bool Record(const FramePtr& refined) const
    {
        const std::scoped_lock lock(History->GetMutex());
        if (History->GetVideoRevision(kNoIndex) != PictureRevision ||
            History->GetMaskRevision(kNoIndex) != MaskRevision)
            return false;
        MaskInfo info = Info;
        info.Rect.Align(CoreUtil::FindDifference(*refined, History->GetMaskVideo(kNoIndex).get()));
        if (info.Rect.IsEmpty())
            return false;
        // The lassos went into the opacities: they go in the undo step of the mask, which is the whole stroke.
        const RAII::UndoTransactionGuard transaction(History->GetUndoTransactionManager(), true);
        HideLassos(*History);
        History->AddMask(refined, info);
        return true;
    }
};

} // namespace

LumetraPainterSelSmoothRemoveBackground::LumetraPainterSelSmoothRemoveBackground(const Initializer& initializer)
    : LumetraPainterImpl(initializer), LumetraPainterSelSmooth(initializer), m_settings(initializer.PainterSettings)
{
    CheckMarks(m_drawer, *m_undo);
}

void LumetraPainterSelSmoothRemoveBackground::Start(int /*x*/, int /*y*/)
{
    if (ConvertToOpacities(m_drawer, *m_undo, m_mask, m_changedRect)) {
        m_paintedRect.Align(m_changedRect);
        m_statisticSettings.SetName({});
    }
}

void LumetraPainterSelSmoothRemoveBackground::Stop(bool apply)
{
    if (!ShouldCommit(apply))
        return;
    const std::scoped_lock lock(m_undo->GetMutex());
    const MaskInfo info = CoverChanges(m_mask, {m_changedRect, {m_settings->Clone(), Blender::BackgroundVeil()}});
    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    HideLassos(*m_undo);
    m_undo->AddMask(m_mask, info);
}

LumetraPainterSelBrushRefineRemoveBackground::LumetraPainterSelBrushRefineRemoveBackground(
    const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterSelBrush(initializer, true),
      m_softBlender(initializer.BlendersFactory->CreateBlender(Blender::BackgroundVeil())),
      m_progressController(initializer.ProgressController),
      m_softMask(GetMask(false))
{
    CheckMarks(m_drawer, *m_undo);
}

void LumetraPainterSelBrushRefineRemoveBackground::Start(int /*x*/, int /*y*/)
{
    if (ConvertToOpacities(m_drawer, *m_undo, m_softMask, m_changedRect))
        m_statisticSettings.SetName({});
}

FramePtr LumetraPainterSelBrushRefineRemoveBackground::PatchGround(const CropInfo& rect) const
{
    const FramePtr opacities = m_softMask->View(rect);
    return m_softBlender->Blend(m_sourceFrame->View(rect), opacities, opacities->GetRect(), nullptr, 0, 0);
}

void LumetraPainterSelBrushRefineRemoveBackground::Stop(bool apply)
{
    if (!ShouldCommit(apply))
        return;
    std::unique_lock lock(m_undo->GetMutex());
    const MaskInfo info = CoverChanges(m_softMask, {m_changedRect, {m_settings, Blender::BackgroundVeil()}});
    if (!m_changed) {
        const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
        HideLassos(*m_undo);
        m_undo->AddMask(m_softMask, info);
        return;
    }
    // The refinement records the stroke when it ends, lassos and all.
    RefineJob job{m_mask, m_softMask, m_undo->GetVideo(kNoIndex), info, m_undo, m_progressController};
    lock.unlock();
    m_host.RunInBackground(std::move(job));
    ++m_totalCount;
}

} // namespace Dravik::Lumetra::Painters
