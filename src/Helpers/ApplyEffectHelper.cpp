/*
 * Prepares a picture for an effect and puts the result right afterwards: alpha is set aside, an
 * oversized picture is halved, and FinishFrames undoes both. The alpha and the full size are kept
 * in the helper between the calls and are not reset, so one object serves one application of an
 * effect.
 */
#include "Helpers/ApplyEffectHelper.h"

#include "CoreUtil/ApplyProcEffect.h"

#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/ILumetraUndo.h>

#include <glog/logging.h>

#include <algorithm>
#include <utility>

namespace Dravik::Lumetra::Helpers {

namespace {

// Only whole halvings are made: 4000 with a limit of 1500 goes to 2000, then to 1000. Stopping at
// 1 ends the loop even for a limit of 0.
std::uint32_t HalveToFit(std::uint32_t side, std::uint32_t limit)
{
    while (side > limit && side > 1)
        side /= 2;
    return side;
}

} // namespace

void ResizeFrameTo(Proc::FramePtr& frame, const Conf::FrameInfo& target)
{
    using Proc::SettingsResizer;
    ApplyProcEffect(SettingsResizer(Proc::ResizerFrameSize::Of(target), SettingsResizer::ResizeMode::Exact), frame);
}

Proc::FramePtr AlphaHelper::ExtractAlpha(const Proc::FramePtr& frame)
{
    if (frame && frame->HasAlpha())
        return Proc::RunEffect(Proc::SettingsEffectAlphaExtractor(), frame);
    VLOG(30) << "Alphachannel not found";
    return nullptr;
}

void AlphaHelper::InsertAlpha(Proc::FramePtr& frame, const Proc::FramePtr& alpha)
{
    // Moved in, so that a result which nobody else holds yet is not copied.
    if (frame && alpha && frame->GetFrameInfo() == alpha->GetFrameInfo())
        frame = Proc::RunEffect(Proc::SettingsEffectAlphaInserter(), std::move(frame), alpha);
}

void AlphaHelper::StoreAlpha(const Proc::FramePtr& frame)
{
    // A frame without alpha clears what was kept, so a later restore does nothing.
    if (frame)
        m_alpha = ExtractAlpha(frame);
}

void AlphaHelper::RestoreAlpha(Proc::FramePtr& frame) const
{
    if (!frame || !m_alpha || frame->GetFrameInfo() != m_alpha->GetFrameInfo())
        return;
    // Comes first because the frame needs a format with room for alpha before InsertAlpha can fill
    // it.
    ApplyProcEffect(Proc::SettingsColorspaceConverter(PixFmt::Bgra, true), frame);
    InsertAlpha(frame, m_alpha);
}

AlphaStatistics AlphaHelper::GetAlphaStatistics(const Proc::FramePtr& frame) const
{
    const Proc::FramePtr alpha = ExtractAlpha(frame ? frame : History().GetVideo(kNoIndex));
    if (!alpha)
        return {};

    std::uint8_t min = UINT8_MAX;
    std::uint8_t max = 0;
    const Proc::ConstPlane plane = alpha->GetPlane();
    // Stops once both 0 and 255 have been seen, as no further row can change the result.
    for (std::uint32_t y = 0; y < plane.Height && (min > 0 || max < UINT8_MAX); ++y) {
        for (const std::uint8_t value : std::span(plane.Row(y), plane.Width)) {
            min = std::min(min, value);
            max = std::max(max, value);
        }
    }
    return {true, min, max};
}

void ApplyEffectHelper::PrepareEffect(const Frames&, const Ptr<IEffectSettings>& effect, SettingsCore&)
{
    effect->HelperSetting().AddApplyMode(m_flags);
}

void ApplyEffectHelper::PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore&)
{
    Proc::FramePtr& picture = frames.at(0);
    if (!picture)
        return;

    // Only the first call sees the picture as it came: a later one gets it already reduced, or gets the mask.
    if (!std::exchange(m_prepared, true) && !HasFlag(m_flags, HelperSettings::ApplySettings::KeepAlpha))
        StoreAlpha(picture);

    const HelperSettings& limits = effect->GetHelperSettings();
    const Conf::FrameInfo full = picture->GetFrameInfo();
    // Each side is halved on its own: 4000 by 1000 under limits of 2000 becomes 2000 by 1000.
    const Conf::FrameInfo reduced{HalveToFit(full.Width, limits.GetMaxWidth()),
                                  HalveToFit(full.Height, limits.GetMaxHeight()), full.AspectX, full.AspectY};
    // The result goes back to the picture's own size and aspect, which the alpha set aside has too.
    if (reduced != full) {
        m_fullSize = full;
        ResizeFrameTo(picture, reduced);
    }
}

void ApplyEffectHelper::FinishFrames(Proc::FramePtr& result)
{
    // The size must be restored before the alpha, because RestoreAlpha skips a result whose
    // description differs from that of the kept channel.
    if (result && m_fullSize)
        ResizeFrameTo(result, *m_fullSize);
    RestoreAlpha(result);
}

} // namespace Dravik::Lumetra::Helpers
