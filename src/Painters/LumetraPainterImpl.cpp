/*
 * Links the painters to the undo history. The picture to paint over is fetched at construction,
 * GetMask hands out a mask that may be written to, and CommitMask or CommitPicture gives the
 * result back. On the way, CoverChanges widens the changed rectangle and refuses a mask whose size
 * no longer fits.
 */
#include "Painters/LumetraPainterImpl.h"

#include "CoreUtil/MaskPixels.h"

#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetra.h>

namespace Dravik::Lumetra {

Ptr<Blender::IBlender> ILumetraPainter::CreateBlender(const Initializer& initializer)
{
    const Blender::IBlenderSettingsProvider* own = initializer.PainterSettings->GetBlenderSettingsSetter();
    return initializer.BlendersFactory->CreateBlender(own ? own->GetBlenderInitializer()
                                                          : Blender::IBlender::Initializer());
}

namespace Painters {

// m_sourceFrame is fetched through m_undo, so m_undo has to stay declared before it in the class.
LumetraPainterImpl::LumetraPainterImpl(const Initializer& initializer)
    : m_drawer(initializer.Drawer),
      m_host(initializer.Host),
      m_undo(initializer.Undo),
      m_statisticSettings(initializer.PainterSettings->GetStatisticSettings()),
      m_sourceFrame(m_undo->GetVideo(kNoIndex))
{}

Core::Property LumetraPainterImpl::GetStatistic() const
{
    constexpr double kMicrosecondsPerSecond = 1e6;
    Core::Property record = Core::MakeStatistics("Dravik::Lumetra::Painters::LumetraPainterImpl::GetStatistic",
                                                 m_paintingTime + m_patchingTime, m_totalCount);
    // The total above goes in as microseconds, these times as seconds: 2500000 becomes 2.5.
    record.SetChild("Painting time", static_cast<double>(m_paintingTime) / kMicrosecondsPerSecond);
    record.SetChild("Painted count", m_paintedCount);
    record.SetChild("Patching time", static_cast<double>(m_patchingTime) / kMicrosecondsPerSecond);
    record.SetChild("Patched count", m_patchedCount);
    return record;
}

Proc::FramePtr LumetraPainterImpl::GetMask(bool empty) const
{
    const Proc::FramePtr selection = empty ? nullptr : m_undo->GetMaskVideo(kNoIndex);
    // The copy is deep because painting in the history's own mask would alter what is already
    // recorded.
    if (selection && selection->GetFrameInfo().HasSizeOf(m_undo->GetVideoInfo(kNoIndex)))
        return selection->Copy(Proc::CopyMode::Deep);

    Proc::FramePtr mask = m_drawer.CreateEmptyMask();
    // Only the overlap is taken: of a 100x80 selection, a 60x90 mask gets 60x80 bytes, and the
    // rest stays as created.
    if (selection) // A host is free to record one of any size.
        Proc::CopyDataVideo(*selection->View(selection->GetRect().Intersected(mask->GetRect())), *mask, 0, 0);
    return mask;
}

MaskInfo LumetraPainterImpl::CoverChanges(const Proc::FramePtr& mask, MaskInfo info) const
{
    if (!mask->GetFrameInfo().HasSizeOf(m_undo->GetVideoInfo(kNoIndex)))
        DRAVIK_THROW(LumetraException(LumetraError::MaskSizeMismatch)
                     << TagDescription("The picture has changed its size during the stroke"));
    // The comparison is with the selection of this moment, not the one the stroke began from, so a
    // change made in between is covered too.
    info.Rect.Align(CoreUtil::FindDifference(*mask, m_undo->GetMaskVideo(kNoIndex).get()));
    return info;
}

void LumetraPainterImpl::CommitMask(const Proc::FramePtr& mask, const MaskInfo& info) const
{
    // Held from the comparison to the addition, so that the selection compared against is still
    // the current one when the mask is added.
    const std::scoped_lock lock(m_undo->GetMutex());
    m_undo->AddMask(mask, CoverChanges(mask, info));
}

SettingsCore LumetraPainterImpl::MakeStepSettings() const
{
    const std::scoped_lock lock(m_undo->GetMutex());
    return ILumetra::PrepareFrameInfo(m_undo->GetSettings(kNoIndex), SettingsCore());
}

void LumetraPainterImpl::CommitPicture(const Proc::FramePtr& picture, IToolsId::Value tool) const
{
    SettingsCore step = MakeStepSettings();
    step.SettingsEffects().PackageSettings().SetCurrentTool(tool);
    m_undo->AddSettings(step, picture, nullptr, {});
}

} // namespace Painters
} // namespace Dravik::Lumetra
