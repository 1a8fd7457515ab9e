/*
 * Makes alpha mattes and cuts objects out of pictures. Matting solves a trimap against its
 * picture. RemoveBackground shifts and feathers a mask, crops mask and picture to the same box,
 * multiplies the mask into the alpha and, given a third frame, moves the object's colours towards
 * it. Besides returning the cutout, it writes the position of the box back into the settings.
 */
#include "Proc/Effects/AlphaMatte.h"
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Proc/Settings/Selection.h>

namespace Dravik::Proc {
namespace {

constexpr PixFmt kCutoutFormat = PixFmt::Bgra;
constexpr int kCutoutAlpha = 3;
/// How far the object's mean colour moves to that of the background at 100 percent. All the way would wash it out.
constexpr double kStrongestAdaptation = 0.5;

FramePtr Matting(const FramePtr& trimap, const ConstFramePtr& picture, const SettingsEffectMatting&, Job& job)
{
    RequireMask(trimap.get());
    RequireSameSize(*trimap, *picture);
    job.ExpectPasses(1 + kMattePasses);
    // The matte is solved in place, on a deep copy that leaves the caller's trimap alone. If
    // SolveMatte returns false, the copy is dropped and the result is null.
    FramePtr matte = trimap->Copy(CopyMode::Deep);
    return SolveMatte(AsMat(*CopyAs(*picture, PixFmt::Bgr, job)), AsMat(*matte), job) ? matte : nullptr;
}

FramePtr ShiftAndFeather(FramePtr mask, const SettingsEffectRemoveBackground& settings, Job& job)
{
    using Operation = SettingsEffectMorphology::Operation;
    // The sign picks the operation and the magnitude its size: 3 dilates by 3, -3 erodes by 3.
    const int shift = settings.GetMorph();
    mask = job.Run(SettingsEffectMorphology(shift > 0 ? Operation::Dilate : Operation::Erode, std::abs(shift)), mask);
    // Beyond two deviations a blurred edge is all but over.
    return settings.GetSmooth() > 0 ? GaussianBlur(*mask, settings.GetSmooth() / 2.0, job) : mask;
}

void MultiplyAlpha(IDataVideo& cutout, const IDataVideo& opacities, Job& job)
{
    job.ForEachBand(cutout, [&](std::uint32_t begin, std::uint32_t end) {
        const Plane pixels = cutout.GetWritablePlane();
        const ConstPlane mask = opacities.GetPlane();
        for (std::uint32_t y = begin; y < end; ++y) {
            // Steps of 4 bytes from the alpha byte rely on kCutoutFormat. The mask scales the
            // alpha that is there, so transparent pixels stay transparent: 128 under a mask of 128
            // becomes 64. Both frames must have the same size, as the loop runs to the mask's
            // width.
            std::uint8_t* alpha = pixels.GetOffsetPtr(kCutoutAlpha, y);
            for (std::size_t x = 0; x < mask.Width; ++x)
                alpha[4 * x] = Div255(alpha[4 * x] * mask.Row(y)[x]);
        }
    });
}

void Adapt(IDataVideo& cutout, const IDataVideo& opacities, const IDataVideo& background, double share, Job& job)
{
    const cv::Mat pixels = AsMat(cutout);
    // The object's mean counts every pixel with a mask above 0 equally, however faint. With a
    // share of 0.5, a mean blue of 100 against a background of 180 gives a shift of 40.
    cv::Scalar shift =
        (cv::mean(AsMat(*CopyAs(background, PixFmt::Bgr, job))) - cv::mean(pixels, AsMat(opacities))) * share;
    // The background has only three channels, so its fourth mean is 0 and the difference would
    // lower the cutout's alpha.
    shift[kCutoutAlpha] = 0;
    ForEachBand(job, pixels, [&](cv::Range rows) { cv::add(pixels.rowRange(rows), shift, pixels.rowRange(rows)); });
}

FramePtr RemoveBackground(const std::vector<FramePtr>& frames, SettingsEffectRemoveBackground& settings, Job& job)
{
    const IDataVideo& picture = *frames[0];
    job.ExpectPasses(6 + kBlurPasses);
    const FramePtr mask =
        ShiftAndFeather(MaskFor(picture, frames.size() > 1 ? frames[1].get() : nullptr, job), settings, job);
    CropInfo box = FindNonZeroRect(*mask);
    // An all-zero mask has no box. The whole picture is kept then, fully transparent, rather than
    // a frame without pixels.
    if (box.IsEmpty())
        box = picture.GetRect();

    const FramePtr opacities = mask->View(box);
    FramePtr cutout = CopyAs(*picture.View(box), kCutoutFormat, job);
    MultiplyAlpha(*cutout, *opacities, job);
    if (frames.size() > 2 && frames[2] && settings.GetAdaptValue() > 0)
        Adapt(*cutout, *opacities, *frames[2], settings.GetAdaptValue() / 100.0 * kStrongestAdaptation, job);

    // The centre of the box as a fraction of the picture: from 100 to 300 in a width of 800 gives
    // 400 / 1600 = 0.25.
    settings.SetPositionX((box.Left + box.Right) / (2.0 * picture.GetWidth()));
    settings.SetPositionY((box.Top + box.Bottom) / (2.0 * picture.GetHeight()));
    return cutout;
}

} // namespace

void AddCutoutEffects(IEffectFactory& factory)
{
    AddEffect(factory, Matting);
    AddEffect(factory, RemoveBackground);
}

} // namespace Dravik::Proc
