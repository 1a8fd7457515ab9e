/*
 * Repairs parts of a picture in two ways: a selected area is filled with patches from its
 * surroundings, or the surroundings of a line segment are softened under a mask. Both first find
 * the box that is affected and work on a slightly larger window, so the cost follows the repair
 * and not the frame. The fill is laid over the source as a blend, whereas the softening is written
 * into the target frame that the caller passes in. An empty box returns that frame, or the source,
 * unchanged.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/InpaintPatches.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Selection.h>

namespace Dravik::Proc {
namespace {

/// The deviation of the edge remover's blur, in radii.
constexpr double kSmoothingShare = 0.2;

FramePtr Inpaint(const FramePtr& source, const ConstFramePtr& selection, const SettingsEffectInpaint& settings,
                 Job& job)
{
    job.ExpectPasses(kInpaintPasses);
    const FramePtr mask = MaskFor(*source, selection.get(), job);
    const CropInfo box = FindNonZeroRect(*mask);
    if (box.IsEmpty())
        return source;

    // Half the patch size, but at least 1: a size of 9 gives 4, and a size of 1 would otherwise
    // give 0.
    const int patchRadius = std::max(settings.GetPatchSize() / 2, 1);
    // The lookup size is a multiple of the longer side of the box, with a floor of four radii so
    // that a tiny selection still finds patches. For a box of 100x40, a size of 0.5 and a radius
    // of 4, the window grows by max(50, 16) = 50 on each side.
    const double lookup = std::max(settings.GetLookupSize() * std::max(box.Width(), box.Height()), 4.0 * patchRadius);
    const CropInfo window = box.Grown(static_cast<std::int64_t>(lookup), source->GetFrameInfo());
    const FramePtr hole = CreateLike(*mask->View(window));
    // Turns each nonzero mask value into 255, in a frame of its own so that the mask is not
    // changed.
    cv::compare(AsMat(*mask->View(window)), 0, AsMat(*hole), cv::CMP_NE);
    // The window is selected entirely, so it holds no pixel to copy from.
    if (static_cast<std::uint64_t>(cv::countNonZero(AsMat(*hole))) == hole->GetFrameInfo().GetPixelCount())
        DRAVIK_THROW(EffectException() << TagEffectsPhotoErrorCode(EffectsPhotoErrors::NothingToWorkFrom)
                                       << TagDescription("The selection leaves nothing to fill it from"));

    const FramePtr filled = CopyAs(*source->View(window), PixFmt::Bgr, job);
    FillFromPatches(AsMat(*filled), AsMat(*hole), patchRadius, job);
    // Bgr has no alpha, so the hole goes along as an extra plane that marks which pixels were
    // filled.
    filled->SetExtraPlane(0, hole);
    const SettingsEffectImageBlender overlay(static_cast<int>(window.Left), static_cast<int>(window.Top), 255,
                                             SettingsEffectImageBlender::BlendAlphaMode::KeepFirst);
    return job.Run(overlay, source, filled);
}

CropInfo SegmentBox(const SettingsEffectEdgeRemove& settings, const Conf::FrameInfo& frame)
{
    const auto& [from, to] = settings.GetPoints();
    const std::int64_t radius = settings.GetRadius();
    // The points may come in either order. The right and bottom edges are exclusive, hence the 1:
    // from x = 10 to 30 with radius 5, the box spans 5 to 36.
    return CropInfo::Clipped(std::min(from.X, to.X) - radius, std::max(from.X, to.X) + radius + 1,
                             std::min(from.Y, to.Y) - radius, std::max(from.Y, to.Y) + radius + 1, frame);
}

FramePtr RemoveEdges(const std::vector<FramePtr>& frames, const SettingsEffectEdgeRemove& settings, Job& job)
{
    if (frames.size() < 3 || !frames[2])
        ThrowEffectError("SettingsEffectEdgeRemove needs a source, a mask and a target");
    const IDataVideo& source = *frames[0];
    const FramePtr& mask = frames[1];
    const FramePtr& target = frames[2];
    // These checks come before any view is taken, because the one box is used on all three frames.
    RequireMask(mask.get());
    RequireSameSize(source, *mask);
    RequireSameSize(source, *target);
    const CropInfo box = SegmentBox(settings, source.GetFrameInfo()).Intersected(settings.GetRect());
    if (box.IsEmpty())
        return target;

    job.ExpectPasses(kBlurPasses + 1);
    const double deviation = settings.GetRadius() * kSmoothingShare;
    // The blur needs neighbours beyond the box, or its borders would be computed from missing
    // pixels. Only the box is kept afterwards, in the coordinates of the window.
    const CropInfo window = box.Grown(GaussianReach(deviation), source.GetFrameInfo());
    const FramePtr smoothed = GaussianBlur(*source.View(window), deviation, job)->View(Within(box, window));
    // Scales the mask so that the maximum value becomes 255: with a maximum of 100, a mask value
    // of 20 gives 51, a fifth.
    const cv::Mat1b weights = AsMat(*mask->View(box)) * (255.0 / settings.GetMaxValue());

    // Mixing from the source each time, not from the target, keeps overlapping segments from adding up.
    const FramePtr original = source.View(box);
    const Plane canvas = target->View(box)->GetWritablePlane();
    // Either 0 or 255, so the first mix below restores the source completely wherever the mask has
    // any weight, and leaves other pixels of the target alone.
    const cv::Mat1b touched = weights != 0;
    ForEachBand(job, weights, [&](cv::Range rows) {
        RowMixer mix(source.GetFormatDescription(), target->GetFormatDescription(), box.Width());
        for (int y = rows.start; y < rows.end; ++y) {
            // The order matters: first the original, then the smoothed pixels by weight. A weight
            // of 51 leaves four fifths of the original; the other way round, the smoothing would
            // be wiped out.
            mix(canvas.Row(y), original->GetPlane().Row(y), touched[y]);
            mix(canvas.Row(y), smoothed->GetPlane().Row(y), weights[y]);
        }
    });
    return target;
}

} // namespace

void AddRetouchEffects(IEffectFactory& factory)
{
    AddEffect(factory, Inpaint);
    AddEffect(factory, RemoveEdges);
}

} // namespace Dravik::Proc
