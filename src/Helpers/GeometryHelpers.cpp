/*
 * Keeps shapes aligned with a picture whose geometry an effect changes, and corrects the effect's
 * request beforehand. PrepareEffect may throw, rewrite the parameters or mark the effect to be
 * skipped; ProcessShape runs later, on the result. It takes the old canvas from ShapeCanvas() if
 * that is set and otherwise from the history, whose mutex it holds until the shapes are moved. The
 * old size must therefore still be the one from before the effect when it is called.
 */
#include "Helpers/GeometryHelpers.h"

#include "CoreUtil/ApplyProcEffect.h"

#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/Effects/Resize.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraUndo.h>
#include <Lumetra/Settings/SettingsCore.h>

namespace Dravik::Lumetra::Helpers {

namespace {

constexpr std::uint32_t kMinPopArtSide = 8;

/// Crop parameters are unsigned, but a rectangle dragged past the top or left edge arrives in them as negative numbers.
std::int32_t Signed(std::uint32_t value)
{
    // For example, 4294967286 becomes -10.
    return static_cast<std::int32_t>(value);
}

template <class Move>
void MoveVisibleShapes(ILumetraShape& shapes, Move move)
{
    // `move` is the caller's function, not std::move: it builds a changed shape from a constant
    // one, and that new shape is handed to AddShape.
    for (const ShapeInfo& shape : shapes.GetVisibleShapes(ShapeType::All))
        shapes.AddShape(move(shape), nullptr);
}

} // namespace

void ShapeCropHelper::ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr& result,
                                   const Ptr<const IEffectSettings>& effect)
{
    const std::scoped_lock lock(History().GetMutex());
    const Conf::FrameInfo before = ShapeCanvas().value_or(History().GetVideoInfo(kNoIndex));
    const Conf::FrameInfo after = result->GetFrameInfo();
    if (before == after)
        return;

    // Without an offset of its own, the effect is taken to cut or extend evenly on both sides. The
    // unsigned difference may wrap, and the conversion restores its sign: from 100 to 120 wide
    // gives -20 / 2 = -10, so the region begins 10 pixels left of the old picture.
    ROI region{Signed(before.Width - after.Width) / 2, Signed(before.Height - after.Height) / 2, Signed(after.Width),
               Signed(after.Height)};
    if (const auto* crop = dynamic_cast<const Proc::SettingsEffectCrop*>(&effect->GetEffectSettings())) {
        // A crop need not be centred, so its own origin replaces the computed one. For CropHelper
        // this is the clipped origin that PrepareEffect stored.
        region.X = Signed(crop->GetX());
        region.Y = Signed(crop->GetY());
    }
    MoveVisibleShapes(shapes, [&](const ShapeInfo& shape) { return shape.Crop(before, region); });
}

void CropHelper::PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step)
{
    ShapeCropHelper::PrepareEffect(frames, effect, step);

    // Throws std::bad_cast if the effect holds other parameters.
    const auto& crop = dynamic_cast<const Proc::SettingsEffectCrop&>(effect->GetEffectSettings());
    // Widened to 64 bits so that the sums `x + width` and `y + height` below cannot overflow.
    const std::int64_t x = Signed(crop.GetX());
    const std::int64_t y = Signed(crop.GetY());
    const std::int64_t width = Signed(crop.GetWidth());
    const std::int64_t height = Signed(crop.GetHeight());
    // Tested before clipping, so that a negative size gets its own error code. A size of zero
    // passes here and is left to the test for an empty rectangle.
    if (width < 0 || height < 0) {
        DRAVIK_THROW(LumetraException(LumetraError::NegativeCropSize)
                     << TagDescription("The crop rectangle has a negative size"));
    }

    const Proc::IDataVideo& picture = *frames.at(0);
    const auto rect = Proc::CropInfo::Clipped(x, x + width, y, y + height, picture.GetFrameInfo());
    if (rect.IsEmpty()) {
        DRAVIK_THROW(LumetraException(LumetraError::CropOutsideFrame)
                     << TagLevelID(MessageLevelID::Notice)
                     << TagDescription("The crop rectangle holds no pixel of the picture"));
    }

    // If the whole picture is kept, the run is skipped. Otherwise the clipped rectangle replaces
    // the request: x = -10 and width 100 on a picture 200 wide become 0 and 90.
    if (rect == picture.GetRect())
        effect->HelperSetting().AddApplyMode(HelperSettings::ApplySettings::Skip);
    else
        effect->SetEffectSettings(Proc::SettingsEffectCrop(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void PopArtHelper::PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step)
{
    ShapeCropHelper::PrepareEffect(frames, effect, step);
    // An empty list or a null picture passes this check; only a picture that is there can be too
    // small.
    if (!frames.empty() && frames[0] && std::min(frames[0]->GetWidth(), frames[0]->GetHeight()) < kMinPopArtSide) {
        DRAVIK_THROW(LumetraException(LumetraError::FrameTooSmall)
                     << TagDescription("The picture is too small for pop art"));
    }
}

void PopArtHelper::PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step)
{
    ShapeCropHelper::PrepareFrames(frames, effect, step);
    // The reference makes the cropped picture replace the entry in `frames`. Clearing the lowest
    // bit rounds down to even, so 101x75 becomes 100x74. The cut is at the right and bottom, which
    // agrees with ProcessShape: its offset for one lost pixel is 1 / 2 = 0.
    if (Proc::FramePtr& picture = frames[0])
        ApplyProcEffect(Proc::SettingsEffectCrop(0, 0, picture->GetWidth() & ~1U, picture->GetHeight() & ~1U), picture);
}

void TransposeHelper::ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr&,
                                   const Ptr<const IEffectSettings>& effect)
{
    const auto& transpose = dynamic_cast<const Proc::SettingsEffectTranspose&>(effect->GetEffectSettings());
    const std::scoped_lock lock(History().GetMutex());
    const Conf::FrameInfo before = ShapeCanvas().value_or(History().GetDrawableFrameInfo());
    // There is no shortcut for equal sizes as in the other helpers: a square picture keeps its
    // size when turned, yet its shapes must turn too.
    MoveVisibleShapes(shapes, [&](const ShapeInfo& shape) { return shape.Transpose(before, transpose); });
}

void ResizeHelper::PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step)
{
    ApplyEffectHelper::PrepareEffect(frames, effect, step);

    // Resizer parameters may also come in a generic wrapper, which has no resolution.
    auto* resize = dynamic_cast<ResizeSettings*>(effect.get());
    // The value is moved, not copied: once the step has it, the effect's own is reset. At or below
    // the tolerance it counts as not requested, and the step keeps its resolution.
    if (resize && resize->GetResolution() > ResizeSettings::kResolutionTolerance) {
        step.SettingsPassThrough().SetResolution(resize->GetResolution());
        resize->SetResolution(ResizeSettings::kNoResolution);
    }
}

void ResizeHelper::ProcessShape(ILumetraShape& shapes, const Proc::ConstFramePtr& result,
                                const Ptr<const IEffectSettings>&)
{
    const std::scoped_lock lock(History().GetMutex());
    const Conf::FrameInfo before = ShapeCanvas().value_or(History().GetDrawableFrameInfo());
    const Conf::FrameInfo after = result->GetFrameInfo();
    // Both sizes are needed, as the shapes are scaled from one to the other; equal ones leave the
    // shapes untouched.
    if (before != after)
        MoveVisibleShapes(shapes, [&](const ShapeInfo& shape) { return shape.Resize(before, after); });
}

} // namespace Dravik::Lumetra::Helpers
