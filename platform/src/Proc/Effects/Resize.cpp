/*
 * Crops a frame, works out the size that the settings ask for and resamples the rest to it. The
 * size comes from the target or the scale factor, is then brought under the maximum sides and is
 * checked last. In pad mode the picture goes into a centred view of the new frame, whose margins
 * are filled first. When the pixel size does not change, nothing is resampled and the result
 * shares the pixels of the source. Settings that cannot be met end in an exception.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Resample.h"

#include <Dravik/Core/Numbers.h>

namespace Dravik::Proc {
namespace {

using Conf::FrameInfo;
using FrameSizeMode = SettingsResizer::FrameSizeMode;
using ResizeMode = SettingsResizer::ResizeMode;

// Stands for a side without a limit. The comparisons below rely on it being larger than any real
// side.
constexpr std::uint32_t kUnlimited = ResizerFrameSize::AUTO;

[[noreturn]] void Refuse(const std::string& problem)
{
    ThrowEffectError("SettingsResizer: " + problem);
}

// Rounds to a whole side of at least 1, then down to an even one unless odd sides are allowed:
// 337.4 becomes 337 and then 336. A side of 1 stays, because rounding it down would leave 0.
std::uint32_t DerivedSide(double exact, bool oddAllowed)
{
    const std::uint32_t side = std::max(Core::SaturateRound<std::uint32_t>(exact), 1U);
    return oddAllowed || side == 1 ? side : side - side % 2;
}

/// The largest size with the proportions of `size` inside `box`, of which one side may be unlimited.
FrameInfo FitInside(const FrameInfo& size, FrameInfo box, const SettingsResizer& settings)
{
    const double byWidth = static_cast<double>(box.Width) / size.Width;
    const double byHeight = static_cast<double>(box.Height) / size.Height;
    // The smaller factor decides, and that side of the box is kept as it is, even if odd. For
    // 1920x1080 in a box 1280 wide without a height limit, the factor is 0.667 and the height
    // becomes 720. A picture smaller than the box is enlarged, and equal factors return the whole
    // box.
    if (byWidth < byHeight)
        box.Height = DerivedSide(size.Height * byWidth, settings.GetOddHeightAllowed());
    else if (byHeight < byWidth)
        box.Width = DerivedSide(size.Width * byHeight, settings.GetOddWidthAllowed());
    return box;
}

FrameInfo ScaledSize(FrameInfo size, const SettingsResizer& settings)
{
    const double factor = settings.GetScaleFactor();
    // The finite check also catches NaN, which would pass the comparison with 0.
    if (!std::isfinite(factor) || factor <= 0)
        Refuse("ScaleFactor cannot be " + Core::ToString(factor));
    size.Width = DerivedSide(size.Width * factor, settings.GetOddWidthAllowed());
    size.Height = DerivedSide(size.Height * factor, settings.GetOddHeightAllowed());
    return size;
}

FrameInfo TargetSize(const FrameInfo& source, const SettingsResizer& settings)
{
    const ResizerFrameSize& asked = settings.GetTargetSize();
    const FrameInfo target{asked.Width, asked.Height, asked.AspectX, asked.AspectY};
    if (target.GetPixelCount() == 0)
        Refuse("TargetSize is empty");

    // Pad has the plain target size here, because its margins belong to the result; Resize places
    // the picture inside later.
    switch (settings.GetResizeMode()) {
    case ResizeMode::Stretch:
    case ResizeMode::Exact:
    case ResizeMode::Thumbnail:
    case ResizeMode::Pad:
        return target;
    case ResizeMode::DeriveSide:
        // With neither side given there is nothing to derive, so the source keeps its size and
        // only takes the aspect that was asked for.
        if (target.Width == kUnlimited && target.Height == kUnlimited)
            return {source.Width, source.Height, target.AspectX, target.AspectY};
        return target.Width == kUnlimited || target.Height == kUnlimited ? FitInside(source, target, settings) : target;
    case ResizeMode::Fit:
        return FitInside(source, target, settings);
    }
    // Reached only by a value that is none of the modes above.
    Refuse("unknown ResizeMode");
}

FrameInfo ResultSize(const FrameInfo& source, const SettingsResizer& settings)
{
    FrameInfo size = source;
    if (settings.GetFrameSizeMode() == FrameSizeMode::Target)
        size = TargetSize(source, settings);
    else if (settings.GetFrameSizeMode() == FrameSizeMode::Scale)
        size = ScaledSize(source, settings);

    // A maximum of 0 means that there is none.
    const auto limit = [](std::uint32_t maximum) { return maximum == 0 ? kUnlimited : maximum; };
    // Carries the aspect of `size`, since FitInside returns that of its box.
    const FrameInfo largest{limit(settings.GetMaxWidth()), limit(settings.GetMaxHeight()), size.AspectX, size.AspectY};
    // Applies in every mode, and shrinks both sides together: 4000x3000 with a maximum width of
    // 1000 becomes 1000x750.
    if (size.Width > largest.Width || size.Height > largest.Height)
        size = FitInside(size, largest, settings);
    // Comes after the limits, so that a huge request is accepted when the maximums bring it down.
    if (!DataVideoFF::IsValidSize(size))
        Refuse("TargetSize or ScaleFactor asks for too large a frame");
    return size;
}

FramePtr WithoutMargins(const IDataVideo& source, const CropInfo& margins)
{
    // The margins are widths to cut from each side, not a rectangle. In 64 bits, margins wider
    // than the frame give a negative edge instead of wrapping around to a large one.
    const CropInfo kept = CropInfo::Clipped(margins.Left, std::int64_t{source.GetWidth()} - margins.Right, margins.Top,
                                            std::int64_t{source.GetHeight()} - margins.Bottom, source.GetFrameInfo());
    if (kept.IsEmpty())
        Refuse("Crop leaves nothing of the frame");
    return source.View(kept);
}

/// Fills the margins around a centred picture of these proportions, and returns the view that is left for it.
FramePtr Letterbox(IDataVideo& frame, const FrameInfo& picture, const SettingsResizer& settings)
{
    const FrameInfo inner = FitInside(picture, frame.GetFrameInfo(), settings);
    // The inner size never exceeds the frame, so these unsigned differences cannot wrap.
    const std::uint32_t spareX = frame.GetWidth() - inner.Width;
    const std::uint32_t spareY = frame.GetHeight() - inner.Height;
    const Color fill = frame.GetPixelFormat() == PixFmt::Gray ? Color::Black() : settings.GetFillColor();
    // An odd spare pixel goes to the right or the bottom: 5 rows are split into 2 and 3. The view
    // below has to use the same halves.
    frame.FillMargins(spareY / 2, spareY - spareY / 2, spareX / 2, spareX - spareX / 2, fill);
    return frame.View({spareX / 2, spareX / 2 + inner.Width, spareY / 2, spareY / 2 + inner.Height});
}

FramePtr Resize(const FramePtr& source, const SettingsResizer& settings, Job& job)
{
    using Method = SettingsResizer::ResizeMethods;
    const Method method = settings.GetResizeMethod();
    // Relies on the order of the enumerators, with Fast first and Lanczos last.
    if (method < Method::Fast || method > Method::Lanczos)
        Refuse("unknown ResizeMethod");

    FramePtr picture = WithoutMargins(*source, settings.GetCrop());
    const FrameInfo size = ResultSize(picture->GetFrameInfo(), settings);
    // Only the aspect can differ here. The source itself is returned when nothing was cropped and
    // the aspect is the same too; otherwise the view gets the new aspect, without a copy of the
    // pixels.
    if (size.HasSizeOf(picture->GetFrameInfo())) {
        picture->SetAspect(size.AspectX, size.AspectY);
        return size == source->GetFrameInfo() ? source : picture;
    }

    FramePtr result = DataVideoFF::Create(source->GetPixelFormat(), size);
    const bool pads =
        settings.GetFrameSizeMode() == FrameSizeMode::Target && settings.GetResizeMode() == ResizeMode::Pad;
    // The letterbox view writes into the pixels of `result`, and the temporary pointer to it lives
    // until Resample returns.
    Resample(*picture, pads ? *Letterbox(*result, picture->GetFrameInfo(), settings) : *result, method, job);
    return result;
}

} // namespace

void AddResizeEffects(IEffectFactory& factory)
{
    // Both registrations run the same code, so a request for either implementation gives the same
    // picture.
    AddEffect(factory, Resize);
    AddEffect(factory, Resize, ImplNames::FFMPEG);
}

} // namespace Dravik::Proc
