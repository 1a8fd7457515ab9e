/*
 * Readies the second input of effects that take two, and refuses work that cannot succeed with an
 * exception of notice level. The base helper fills an empty second slot with the history's mask;
 * inpainting builds on that and adds a size limit and its own error code. Blending leaves the base
 * step out, so its second picture has to come from the caller.
 */
#include "Helpers/TwoInputHelpers.h"

#include "CoreUtil/ApplyProcEffect.h"

#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraUndo.h>

namespace Dravik::Lumetra::Helpers {

namespace {

constexpr std::uint64_t kMaxInpaintPercent = 40;

[[noreturn]] void ThrowNotice(LumetraError code, const std::string& description)
{
    DRAVIK_THROW(LumetraException(code) << TagLevelID(MessageLevelID::Notice) << TagDescription(description));
}

void RequireSecondInput(const Frames& frames)
{
    if (frames.size() < 2 || !frames[1])
        ThrowNotice(LumetraError::InvalidInput, "The effect needs a selection or a second picture");
}

template <class... Tags>
bool HasAnyTag(const Exception& error)
{
    // True as soon as one of the tags is attached, since boost::get_error_info gives null for a
    // missing one.
    return (boost::get_error_info<Tags>(error) || ...);
}

} // namespace

void TwoInputEffectHelper::PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect,
                                         const SettingsCore& step)
{
    ApplyEffectHelper::PrepareFrames(frames, effect, step);
    if (frames.size() < 2)
        frames.resize(2);
    // A second picture that the caller supplies takes precedence over the selection.
    if (!frames[1])
        frames[1] = History().GetMaskVideo(kNoIndex);
    RequireSecondInput(frames);
}

void InpaintHelper::PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step)
{
    TwoInputEffectHelper::PrepareFrames(frames, effect, step);

    // Multiplying first keeps the division from losing whole percents: 1000 x 1000 pixels allow
    // 400000. Exactly that many still pass.
    const std::uint64_t limit = frames[1]->GetFrameInfo().GetPixelCount() * kMaxInpaintPercent / 100;
    const std::scoped_lock lock(History().GetMutex());
    // Without a mask in the history, the second input is the caller's own and no limit applies.
    if (History().HasMask(kNoIndex) && History().GetMaskPixelCount({}) > limit)
        ThrowNotice(LumetraError::SelectionTooLarge, "Too much is selected to fill it from the rest of the picture");
}

void InpaintHelper::CheckException(const std::exception& error) const
{
    ThrowNotice(LumetraError::InpaintFailed, GetDescription(error));
}

void InpaintHelper::CheckException(const Exception& error) const
{
    if (HasAnyTag<Proc::TagTranscodingErrorCode, TagLumetraErrorCode, Proc::TagEffectsPhotoErrorCode>(error))
        throw;
    ThrowNotice(LumetraError::InpaintFailed, GetDescription(error));
}

void BlendHelper::PrepareBlendInputs(Proc::FramePtr& layer, const Proc::FramePtr& mask)
{
    if (layer->HasAlpha()) {
        ApplyProcEffect(Proc::SettingsEffectAlphaInserter(), layer, mask);
        return;
    }
    // The mask is attached to a view, so the frame that was passed in does not gain the extra
    // planes.
    const Proc::FramePtr view = layer->Copy(Proc::CopyMode::View);
    view->SetExtraPlane(0, mask);
    view->SetExtraPlane(1, Proc::RunEffect(Proc::SettingsEffectExtraAlphaExtractor(layer->GetPixelFormat()), mask));
    layer = view;
}

void BlendHelper::PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>&, const SettingsCore&)
{
    RequireSecondInput(frames);
    // Brings the second picture to the pixel format of the first.
    ApplyProcEffect(Proc::SettingsColorspaceConverter(frames[0]->GetPixelFormat(), true), frames[1]);
}

} // namespace Dravik::Lumetra::Helpers
