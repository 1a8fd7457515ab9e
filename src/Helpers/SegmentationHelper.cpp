/*
 * Runs segmentation in three calls that must come in order: PrepareEffect picks an algorithm,
 * PrepareFrames has it make the marks for the second frame, and FinishFrames gives it the effect's
 * output to record in the history. The same algorithm object serves all three, since the marks
 * variant carries its mask info from the second call to the third. The automatic variant starts
 * from an empty mask, the other from the history's mask with the latest stroke on top.
 */
#include "Helpers/SegmentationHelper.h"

#include "CoreUtil/MaskPixels.h"
#include "blender/Blenders.h"

#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetraBrush.h>
#include <Lumetra/ILumetraUndo.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>

#include <algorithm>

namespace Dravik::Lumetra::Helpers {

/// One way to segment. Both operations are called with the history's lock held.
class SegmentationHelper::Algorithm
{
public:
    virtual ~Algorithm() = default;

    /// The effect's second input.
    virtual Proc::FramePtr PrepareMarks(const ILumetraUndo& history, const HelperSettings& request) = 0;

    /// Records the effect's result, a mask of the picture's size, and hides the shapes that it supersedes.
    virtual void AddSelection(ILumetraUndo& history, const Proc::FramePtr& mask) = 0;
};

namespace {

// Marks what an earlier run has found, as opposed to the user's own marks, so it can be wiped
// before the next run.
constexpr std::uint8_t kFound = ILumetraBrush::INDEX_SELECT_FOUND;

Proc::FramePtr CreateEmptyMask(const ILumetraUndo& history)
{
    return Proc::DataVideoFF::Create(PixFmt::Gray, history.GetVideoInfo(kNoIndex), Proc::Color::Black());
}

void Hide(ILumetraUndo& history, const ShapeInfo& shape)
{
    // The change is made on a clone and added as a further entry, so the shape that the history
    // already holds stays as it was.
    ShapeInfo hidden = shape->Clone();
    hidden->Visible = false;
    history.AddShape(hidden, nullptr);
}

/// Finds an object unaided. Its selection replaces the present one, and the lassos.
class AutoImpl final : public SegmentationHelper::Algorithm
{
public:
    // Neither the present mask nor the stroke in the request has an influence here.
    Proc::FramePtr PrepareMarks(const ILumetraUndo& history, const HelperSettings&) override
    {
        return CreateEmptyMask(history);
    }

    void AddSelection(ILumetraUndo& history, const Proc::FramePtr& mask) override
    {
        Proc::CropInfo changed = CoreUtil::FindValueRect(*mask, CoreUtil::kFullySelected);
        // When nothing was found, the lassos stay visible, yet the mask is still recorded, with an
        // empty rectangle.
        if (!changed.IsEmpty()) {
            // The old selection goes as a whole, so the area it covered counts as changed too.
            if (const Proc::FramePtr previous = history.GetMaskVideo(kNoIndex))
                changed.Align(Proc::FindNonZeroRect(*previous));
            for (const ShapeInfo& lasso : history.GetVisibleShapes(ShapeType::Lasso))
                Hide(history, lasso);
        }
        history.AddMask(mask, {changed, DescribeMask()});
    }

private:
    static MaskInfo::MaskInfoEx DescribeMask()
    {
        const auto painter = SettingsPainterSelBrushBackgroundRemoveBackground::Create();
        painter->SetCurrentTool(IToolsId::Value::BACKGROUND_ERASE);
        return {painter, Blender::BackgroundVeil()};
    }
};

/// Grows the user's foreground and background marks, the latest stroke included, into a selection.
class GridGraphImpl final : public SegmentationHelper::Algorithm
{
public:
    Proc::FramePtr PrepareMarks(const ILumetraUndo& history, const HelperSettings& request) override
    {
        // Kept for AddSelection, which goes on growing the same rectangle.
        m_info = request.GetSelectionInfo();
        const Proc::FramePtr previous = history.GetMaskVideo(kNoIndex);
        // The stroke and the wiping below write into this mask, so it needs pixels of its own; a
        // shared copy would alter the history.
        Proc::FramePtr marks = previous ? previous->Copy(Proc::CopyMode::Deep) : CreateEmptyMask(history);

        if (const Proc::FramePtr stroke = request.GetSelection()) {
            // Clipped to both frames, as the view reads from one and the copy writes to the other.
            // A stroke from column 90 to 120 on marks 100 wide is copied from 90 to 100.
            const Proc::CropInfo rect = m_info.Rect.Intersected(stroke->GetRect()).Intersected(marks->GetRect());
            if (!rect.IsEmpty())
                Proc::CopyDataVideo(*stroke->View(rect), *marks, rect.Left, rect.Top);
        }
        // Otherwise the effect would get its own earlier findings as if they were input. An empty
        // mask has none.
        if (previous)
            ForgetEarlierResult(*marks);
        return marks;
    }

    void AddSelection(ILumetraUndo& history, const Proc::FramePtr& mask) override
    {
        // The rectangle must be complete before AddMask, while the history still gives the old
        // mask to compare with.
        m_info.Rect.Align(CoreUtil::FindValueRect(*mask, kFound));
        // Bytes that are no marks, such as those of a soft selection, do not survive either.
        m_info.Rect.Align(CoreUtil::FindDifference(*mask, history.GetMaskVideo(kNoIndex).get()));
        if (!m_info.InfoEx.Painter)
            m_info.InfoEx.Painter = SettingsPainterSelBrushBackgroundRemoveBackground::Create();
        history.AddMask(mask, m_info);

        // Counted once the new mask is in. If no foreground mark is left in it, the latest
        // foreground shape is hidden; older ones are not touched.
        if (history.GetMaskPixelCount({ILumetraBrush::INDEX_SELECT_FOREGROUND}) == 0) {
            const std::vector<ShapeInfo> foregrounds = history.GetShapes(ShapeType::Foreground);
            if (!foregrounds.empty() && foregrounds.back()->Visible)
                Hide(history, foregrounds.back());
        }
    }

private:
    void ForgetEarlierResult(Proc::IDataVideo& marks)
    {
        // Has to precede the wiping, after which the old result could no longer be located.
        m_info.Rect.Align(CoreUtil::FindValueRect(marks, kFound));
        const Proc::Plane plane = marks.GetWritablePlane();
        for (std::uint32_t y = 0; y < plane.Height; ++y)
            std::replace(plane.Row(y), plane.Row(y) + plane.Width, kFound, std::uint8_t{0});
    }

    MaskInfo m_info; ///< Its rectangle grows to cover the stroke, the earlier result and the new one.
};

} // namespace

SegmentationHelper::SegmentationHelper(const Ptr<ILumetraUndo>& history, HelperSettings::ApplySettings flags)
    : TwoInputEffectHelper(history, flags)
{}

SegmentationHelper::~SegmentationHelper() = default;

void SegmentationHelper::PrepareEffect(const Frames&, const Ptr<IEffectSettings>& effect, SettingsCore&)
{
    using Parameters = Proc::SettingsEffectSegmentation;
    // The cast to a reference throws std::bad_cast for settings of another effect. Each call makes
    // a new algorithm, so no mask info from an earlier run remains.
    switch (dynamic_cast<const Parameters&>(effect->GetEffectSettings()).GetAlgorithm()) {
    case Parameters::Algorithm::Automatic:
        m_algorithm = std::make_unique<AutoImpl>();
        return;
    case Parameters::Algorithm::Marks:
        m_algorithm = std::make_unique<GridGraphImpl>();
        return;
    }
    DRAVIK_THROW(LumetraException() << TagDescription("Unknown segmentation algorithm"));
}

void SegmentationHelper::PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect,
                                       const SettingsCore& step)
{
    frames.resize(2);
    {
        // Released before the base class runs. That one finds the second frame filled and so does
        // not fall back on the history's mask.
        const std::scoped_lock lock(History().GetMutex());
        frames[1] = m_algorithm->PrepareMarks(History(), effect->GetHelperSettings());
    }
    TwoInputEffectHelper::PrepareFrames(frames, effect, step);
}

void SegmentationHelper::FinishFrames(Proc::FramePtr& result)
{
    // AddSelection compares the result with the history's mask, so it must have the picture's size
    // first.
    ResizeFrameTo(result, History().GetVideoInfo(kNoIndex));

    const std::scoped_lock lock(History().GetMutex());
    m_algorithm->AddSelection(History(), result);
    result = nullptr;
}

} // namespace Dravik::Lumetra::Helpers
