/*
 * Supplies pictures to callers: the current one, the original, the base of a package, and previews
 * with effects applied. GetCurrentVideo chooses the source in a fixed order, and most public
 * getters pass its result, or that of a provider or a history step, through m_converter. A failure
 * in GetCurrentVideo sets m_fatal, after which it returns null without trying again. Previews take
 * a separate path through m_previews, and errors in their effects are logged without ending the
 * preview.
 */
#include "Core/LumetraImpl.h"

#include "Helpers/TwoInputHelpers.h"

#include <boost/exception/diagnostic_information.hpp>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

using Proc::FramePtr;

// Never enlarges: a side shorter than asked for stays whole, which also keeps the unsigned
// subtractions from wrapping. A 200x100 frame cropped to 120x150 gives 120x100 from x = 40, y = 0.
// An odd difference leaves the extra pixel on the right or at the bottom.
FramePtr CenterCrop(const FramePtr& frame, const Proc::ResizerFrameSize& size)
{
    if (!frame)
        return nullptr;
    const std::uint32_t width = std::min(frame->GetWidth(), size.Width);
    const std::uint32_t height = std::min(frame->GetHeight(), size.Height);
    const Proc::SettingsEffectCrop crop((frame->GetWidth() - width) / 2, (frame->GetHeight() - height) / 2, width,
                                        height);
    return Proc::RunEffect(crop, frame);
}

/// Shows `processed` on `plain` as far as the mask is opaque. The alpha stays that of `plain`.
FramePtr LimitToMask(FramePtr processed, const FramePtr& plain, const FramePtr& mask)
{
    // After a change of geometry there is nothing for the mask to line up with.
    if (processed->GetRect() != mask->GetRect())
        return processed;
    processed = Proc::RunEffect(Proc::SettingsColorspaceConverter(plain->GetPixelFormat(), true), std::move(processed));
    Helpers::BlendHelper::PrepareBlendInputs(processed, mask);
    using Blender = Proc::SettingsEffectImageBlender;
    // The order of the inputs matters: KeepFirst takes the alpha from the first, which must be
    // `plain`.
    return Proc::RunEffect(Blender(0, 0, 255, Blender::BlendAlphaMode::KeepFirst), plain, processed);
}

FramePtr PadTo(FramePtr frame, const Proc::ResizerFrameSize& size, const Proc::Color& fill)
{
    // A fill that is not opaque needs an alpha channel, which the frame's own format may lack.
    if (!fill.IsOpaque())
        frame = Proc::RunEffect(Proc::SettingsColorspaceConverter(PixFmt::Rgba, true), std::move(frame));
    Proc::SettingsResizer resizer(size, Proc::SettingsResizer::ResizeMode::Pad);
    resizer.SetFillColor(fill);
    return Proc::RunEffect(resizer, std::move(frame));
}

} // namespace

// An unfinished painting goes before everything else, then the selection if asked for, then the
// history's current step. The null returned in the fatal state reaches callers, so they must
// expect it.
FramePtr LumetraImpl::GetCurrentVideo(bool withMask)
{
    const Lock lock = LockHistory();
    if (m_fatal)
        return nullptr;
    ++m_videoRequestCount;
    try {
        FramePtr frame = m_painting->GetVideo();
        if (!frame && withMask)
            frame = BlendSelection();
        return frame ? frame : m_undo->GetVideo(kNoIndex);
    } catch (...) {
        m_fatal = true;
        m_fatalError = std::current_exception();
        LOG(ERROR) << "FATAL ERROR: cannot get video";
        ReportFatalError();
        return nullptr;
    }
}

// Null unless there is a selection that the current tool has made.
FramePtr LumetraImpl::BlendSelection()
{
    const MaskInfo& info = GetMaskInfo(kNoIndex);
    const auto& painter = info.InfoEx.Painter;
    if (!m_undo->HasMask(kNoIndex) || !painter || painter->GetCurrentToolID() != GetCurrentToolID())
        return nullptr;
    // The blender is kept between calls and replaced only when the selection asks for a different
    // one.
    if (m_maskBlender->GetInitializer() != info.InfoEx.Blender)
        m_maskBlender = m_blenders->CreateBlender(info.InfoEx.Blender);
    return m_maskBlender->Blend(m_undo->GetVideo(kNoIndex), GetMaskVideo(kNoIndex), info.Rect, nullptr, 0, 0);
}

FramePtr LumetraImpl::GetVideoFullTry(const Proc::CropInfo& margins)
{
    try {
        // Read once, so that the test and the call use the same pointer.
        IFullVideoProvider* const provider = m_fullVideoProvider;
        if (!provider)
            return GetCurrentVideo(false);
        if (FramePtr frame = provider->GetVideoFull(margins))
            return frame;
        // Caught just below, so a provider that returns null is reported in the same way as one
        // that throws.
        DRAVIK_THROW(LumetraException(LumetraError::OutOfMemory) << TagLevelID(MessageLevelID::Notice));
    } catch (...) {
        ReportError("SCENE_RENDERING");
        return nullptr;
    }
}

FramePtr LumetraImpl::GetVideoOriginal()
{
    return m_converter.Convert(m_undo->GetVideo(0));
}

FramePtr LumetraImpl::GetVideoMasked()
{
    return m_converter.Convert(GetCurrentVideo(true));
}

FramePtr LumetraImpl::GetVideo()
{
    return m_converter.Convert(GetCurrentVideo(false));
}

FramePtr LumetraImpl::GetVideoPackageBase(const std::string& packageName)
{
    const Lock lock = LockHistory();
    const std::uint32_t step = GetPackageIndex(packageName);
    // GetVideo takes kNoIndex as the current step, so an unknown package would otherwise yield the
    // current picture.
    return step == kNoIndex ? nullptr : m_undo->GetVideo(step);
}

FramePtr LumetraImpl::GetVideoFull(const Proc::CropInfo& margins)
{
    return m_converter.Convert(GetVideoFullTry(margins));
}

FramePtr LumetraImpl::GetVideoWithAlpha()
{
    Lock lock = LockHistory();
    const bool hasBackground = GetSettings(kNoIndex).GetBackgroundSettings() != nullptr;
    // Only the settings need this lock; composing and converting run without holding up the
    // history here.
    lock.unlock();
    return m_converter.Convert(hasBackground ? ComposeForeground() : GetCurrentVideo(false));
}

FramePtr LumetraImpl::GetPreview(const FramePtr& frame, const Proc::ResizerFrameSize& size)
{
    return m_converter.Convert(CenterCrop(CoreUtil::PreviewCache::CreatePreview(frame, size), size));
}

FramePtr LumetraImpl::GetPreviewWithSettings(const EffectsSettings& effects, const Proc::ResizerFrameSize& size,
                                             const PreviewOptions& options, std::uint32_t step)
{
    FramePtr plain = m_previews.GetFramePreview(size, step);
    FramePtr mask = options.WithMask ? m_previews.GetMaskPreview(size, step) : nullptr;
    if (options.CropMode == PreviewOptions::Crop::BeforeEffects) {
        // Picture and mask are cropped alike, or LimitToMask would find different rectangles and
        // ignore the mask. A null mask passes through CenterCrop as null.
        plain = CenterCrop(plain, size);
        mask = CenterCrop(mask, size);
    }

    // The list has its own handle, so `plain` remains for the mask blend and as the fallback if
    // the effects leave no frame.
    Frames frames{plain};
    try {
        ApplyEffect(frames, effects, ApplyEffectMode::Raw);
    } catch (const Exception& error) {
        LOG(ERROR) << "Error while generating image preview! " << GetDescription(error) << '\n'
                   << boost::diagnostic_information(error);
    }

    FramePtr result = frames.front() ? frames.front() : plain;
    if (mask)
        result = LimitToMask(result, plain, mask);
    if (options.CropMode == PreviewOptions::Crop::AfterEffects)
        result = CenterCrop(result, size);
    if (options.ResizeMode == PreviewOptions::Resize::Pad)
        result = PadTo(result, size, options.FillColor);
    return m_converter.Convert(result);
}

bool LumetraImpl::HasNoMaskOrBackground() const
{
    const Lock lock = LockHistory();
    return !m_undo->HasMask(kNoIndex) && !GetSettings(kNoIndex).GetBackgroundSettings();
}

AlphaStatistics LumetraImpl::GetAlphaHelperResult(const FramePtr& frame) const
{
    const auto helper = m_helpers.CreateApplyEffectHelper(Helpers::ApplyEffectHelperFactory::ALPHA_HELPER);
    // The cast is to a reference, so a helper of another type throws std::bad_cast instead of
    // giving null.
    return dynamic_cast<const Helpers::AlphaHelper&>(*helper).GetAlphaStatistics(frame);
}

Proc::Color LumetraImpl::GetPixelColor(std::uint32_t x, std::uint32_t y) const
{
    const FramePtr frame = m_undo->GetVideo(kNoIndex);
    // Valid coordinates end one short of the size: in a frame 100 wide, x = 99 is read and x = 100
    // gives black.
    return x < frame->GetWidth() && y < frame->GetHeight() ? frame->GetPixel(x, y) : Proc::Color::Black();
}

} // namespace Dravik::Lumetra
