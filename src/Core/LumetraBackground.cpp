/*
 * Cuts the foreground out of a picture, puts a colour or an image behind it, and can merge the two
 * again. ProcessEffectRemoveBackground collects picture, mask and background, runs the effect
 * through ProcessEffect, and hands back the new background as the picture and the cut-out in
 * output.Shapes. On the history's road RunEffects then stores both. ComposeForeground draws the
 * visible cut-out over the current picture, and MergeForeground records that as a step. Positions
 * are centres relative to the background's size, so 0.5 is the middle.
 */
#include "Core/LumetraImpl.h"

#include "Helpers/ApplyEffectHelper.h"

#include <Lumetra/Shapes/ForegroundInfo.h>

#include <Dravik/Proc/Settings/Selection.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <algorithm>

// After background removal the step's picture is the background, and the cut-out is a shape with pixels of its own.

namespace Dravik::Lumetra {
namespace {

using Removal = Proc::SettingsEffectRemoveBackground;

/// The inputs of the removal effect.
enum Input : std::size_t
{
    // Must stay first: ProcessEffect takes its input from the front frame and leaves its result
    // there, so after the run this slot holds the cut-out.
    kPicture,
    kMask,
    kBackground,
    kInputCount,
};

// Serves relative positions, scales and the rotation angle alike.
constexpr double kTolerance = 1e-5;

// A plain colour is a background with an empty file name, so it does not count as an image.
bool IsImage(const Ptr<const BackgroundSettings>& background)
{
    return background && !background->GetBgFileName().empty();
}

// Compares with what RecordCut stored at the last cut. Position is left out, since it does not
// alter the cut itself.
bool WasCutWith(const ShapeInfo& shape, const Removal& removal)
{
    const auto& cut = shape->ToForegroundInfo().Rendering;
    return cut.Smooth == removal.GetSmooth() && cut.Morph == removal.GetMorph() && cut.Adapt == removal.GetAdaptValue();
}

void RecordCut(ForegroundInfo& shape, const Removal& removal)
{
    // A cut-out that has been given a place of its own keeps it when it is cut again; only a new
    // one, or one still at its default, takes the effect's position.
    if (shape.Index == InfoTypeBase::kNotInHistory || shape.Position.PositionDefault) {
        shape.Position.PositionX = removal.GetPositionX();
        shape.Position.PositionY = removal.GetPositionY();
    }
    shape.Visible = true;
    shape.Rendering.Smooth = removal.GetSmooth();
    shape.Rendering.Morph = removal.GetMorph();
    shape.Rendering.Adapt = removal.GetAdaptValue();
}

/// The relative centre nearest to `position` that keeps `size` pixels inside `total`.
double KeepInside(double size, double total, double position)
{
    // For 200 pixels in 1000, half is 0.1, so a position of 0.95 becomes 0.9. Something larger
    // than the room is centred, which also keeps std::clamp from getting a lower bound above the
    // upper one.
    const double half = size / 2 / total;
    return size > total ? 0.5 : std::clamp(position, half, 1 - half);
}

/// Moves the cut-out into a new background, and shrinks it to fit unless the user has scaled or turned it. Tells
/// whether that moved or scaled it.
bool FitInto(ForegroundInfo& shape, const Conf::FrameInfo& cutOut, const Conf::FrameInfo& background)
{
    const double width = cutOut.Width;
    const double height = cutOut.Height;
    const double roomX = background.Width;
    const double roomY = background.Height;
    ScaleType& scale = shape.Rendering.Scale;
    PositionType& position = shape.Position;
    // Placed at the present scale, before any shrinking. That still holds afterwards, as a smaller
    // cut-out around the same centre stays inside.
    const double x = KeepInside(width * scale.x, roomX, position.PositionX);
    const double y = KeepInside(height * scale.y, roomY, position.PositionY);
    bool changed = std::max(std::abs(x - position.PositionX), std::abs(y - position.PositionY)) > kTolerance;
    position.PositionX = x;
    position.PositionY = y;

    const bool untouched =
        std::max({std::abs(scale.x - 1), std::abs(scale.y - 1), std::abs(position.RotationAngle)}) <= kTolerance;
    if (untouched && (width > roomX || height > roomY)) {
        // The smallest ratio wins, so that both sides fit with a pixel to spare. A cut-out of 1000
        // by 500 in 800 by 600 gives 800/1001, 600/501, 799/1000 and 599/500; 0.799 is taken, and
        // the width becomes 799.
        const double shrink =
            std::min({roomX / (width + 1), roomY / (height + 1), (roomX - 1) / width, (roomY - 1) / height});
        if (std::abs(shrink - 1) > kTolerance) {
            scale = ScaleType(shrink);
            changed = true;
        }
    }
    return changed;
}

/// The cut-out as its shape shows it; null when it is scaled down to nothing.
Proc::FramePtr Transform(Proc::FramePtr cutOut, const ForegroundInfo& shape)
{
    Conf::FrameInfo size = cutOut->GetFrameInfo();
    size.Width = Core::SaturateRound<std::uint32_t>(size.Width * shape.Rendering.Scale.x);
    size.Height = Core::SaturateRound<std::uint32_t>(size.Height * shape.Rendering.Scale.y);
    // Rounding can take a side to zero: 40 pixels at a scale of 0.01 are 0.4, hence 0.
    if (size.GetPixelCount() == 0)
        return nullptr;
    Helpers::ResizeFrameTo(cutOut, size);

    using Rotate = Proc::SettingsEffectRotate;
    // The frame grows to hold the turned picture, and the corners this adds are transparent, so
    // that the background shows through them.
    const Proc::Color clear = Proc::Color::White(Proc::Color::Opacity::Transparent);
    return Proc::RunEffect(Rotate(Rotate::OutputSizeMode::Grow, shape.Position.RotationAngle, clear),
                           std::move(cutOut));
}

} // namespace

bool LumetraImpl::ProcessEffectRemoveBackground(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                                                ProcessEffectSettings& output)
{
    const auto& removal = dynamic_cast<const Removal&>(effect->GetEffectSettings());
    // Held only while the present state is read, not while the effect runs; it is taken again to
    // move the shapes.
    Lock lock = LockHistory();
    const Conf::FrameInfo canvas = GetVideoInfo(kNoIndex);
    const Ptr<const BackgroundSettings> present = GetSettings(kNoIndex).GetBackgroundSettings();
    const std::vector<ShapeInfo> cutOuts = GetVisibleShapes(ShapeType::Foreground);
    lock.unlock();

    const Ptr<const BackgroundSettings> wanted = step.GetBackgroundSettings();
    // From here on a null `background` means that the present one stays, either because the step
    // names none or because it names an equal one.
    const FramePtr background = wanted && !(present && *present == *wanted) ? CreateBackground(*wanted) : nullptr;
    const bool onImage = IsImage(background ? wanted : present);
    // The same cut on an unchanged background that is no image would give nothing new. The null
    // picture makes RunEffects record no step.
    if (!onImage && !background && output.HistoryRoad && !cutOuts.empty() && WasCutWith(cutOuts.front(), removal)) {
        frames[kPicture] = nullptr;
        return true;
    }

    TakeRemovalInputs(frames);
    // An unchanged image background is the current step's own picture.
    if (onImage)
        frames[kBackground] = background ? background : m_undo->GetVideo(kNoIndex);
    if (!ProcessEffect(effect, step, frames, output))
        return false;
    // The background takes the cut-out's place as the step's picture. If it is null, no picture is
    // recorded and only the shape changes.
    const FramePtr cutOut = std::exchange(frames[kPicture], background);

    lock.lock();
    // A background of another size changes the canvas, so the visible shapes are moved to match.
    // This comes before TakeForegroundShape, whose clone must start from the moved position.
    if (background && background->GetFrameInfo() != canvas) {
        for (const ShapeInfo& shape : GetVisibleShapes(ShapeType::All)) {
            ShapeInfo moved = shape.Crop(canvas, CenteredRegion(canvas, background->GetFrameInfo()));
            // Otherwise RecordCut would put the cut-out back at the effect's position.
            moved->Position.PositionDefault = false;
            m_undo->AddShape(Stamp(moved), nullptr);
        }
    }
    if (!cutOut) {
        if (background && onImage)
            FitKeptForeground(background->GetFrameInfo(), output);
        return true;
    }
    ShapeInfo shape = TakeForegroundShape();
    lock.unlock();

    RecordCut(shape->ToForegroundInfo(), removal);
    if (background && onImage)
        FitInto(shape->ToForegroundInfo(), cutOut->GetFrameInfo(), background->GetFrameInfo());
    output.Shapes.emplace_back(shape, cutOut);
    if (!background)
        m_undo->Notify(&IDrawerEventHandler::OnForeground,
                       IDrawerEventHandler::DrawerEventForeground(m_converter.Convert(cutOut)));
    return true;
}

Proc::FramePtr LumetraImpl::CreateBackground(const BackgroundSettings& settings)
{
    if (settings.GetBgFileName().empty()) {
        const Proc::Color color = settings.GetBgColor();
        // An alpha channel is spent only on a colour that lets something through.
        return Proc::DataVideoFF::Create(color.IsOpaque() ? PixFmt::Bgr : PixFmt::Bgra, GetVideoInfo(kNoIndex), color);
    }

    FramePtr image;
    try {
        image = GetBackgroundVideo(settings.GetBgFileName());
    } catch (const Tavrin::ImageLoaderException& error) {
        // Published here, where the file's name is known. The loader's exception then goes on, and
        // ApplyWorker ends the run as failed without a second report.
        m_events->PublishError(
            {std::make_exception_ptr(OpenExceptionSorvane() << TagDescription(GetDescription(error))),
             StatisticsVocabulary::NAME_FILE_OPEN_ERROR,
             {{StatisticsVocabulary::KEY_FILE_NAME, settings.GetBgFileName()}}});
        throw;
    }

    const BackgroundSettings::SizeLimit& limit = settings.GetSizeLimit();
    const Conf::FrameInfo info = image->GetFrameInfo();
    // An image within the limit on both sides is returned as it is. Under 1920 by 1080, 800 by 600
    // stays, while 4000 by 1000 is resized for its width alone.
    if (!limit.IsSet || (info.Width <= limit.Width && info.Height <= limit.Height))
        return image;
    const Proc::ResizerFrameSize room{limit.Width, limit.Height, info.AspectX, info.AspectY};
    return Proc::RunEffect(Proc::SettingsResizer(room, Proc::SettingsResizer::ResizeMode::Fit), image);
}

// Once the background has been removed, picture and selection are found at the step that the removal started from.
void LumetraImpl::TakeRemovalInputs(Frames& frames) const
{
    const Lock lock = LockHistory();
    frames.resize(kInputCount);
    frames[kBackground] = nullptr;
    frames[kMask] = GetMaskVideo(kNoIndex);
    if (!frames[kMask]) {
        // The package index names the step that the current effects started from. Picture and mask
        // are both taken there, so that they belong together.
        const std::uint32_t origin = GetSettings(kNoIndex).SettingsEffects().PackageSettings().GetPackageIndex();
        frames[kPicture] = m_undo->GetVideo(origin);
        frames[kMask] = GetMaskVideo(origin);
    }
    if (!frames[kMask])
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagLevelID(MessageLevelID::Notice) << TagDescription("Nothing is selected"));
}

// A clone of the cut-out that is being worked on, or a new one.
ShapeInfo LumetraImpl::TakeForegroundShape() const
{
    const std::vector<ShapeInfo> shapes = GetShapes(ShapeType::Foreground);
    // A cut-out that MergeForeground has hidden is not taken up again unless it is in use; the
    // next removal then starts a new shape.
    if (!shapes.empty() && (shapes.back()->Visible || shapes.back()->ToForegroundInfo().Rendering.InUse))
        return shapes.back().GetImpl();
    return ForegroundInfo::Create(GetCurrentToolID());
}

// Without a new cut-out, the one that the history holds is moved into a new image background with its own pixels.
void LumetraImpl::FitKeptForeground(const Conf::FrameInfo& background, ProcessEffectSettings& output) const
{
    const Lock lock = LockHistory();
    const std::vector<ShapeInfo> shapes = GetShapes(ShapeType::Foreground);
    const FramePtr pixels = shapes.empty() ? nullptr : GetShapeVideo(shapes.back()->Index, kNoIndex);
    if (!pixels)
        return;
    ShapeInfo shape = shapes.back().GetImpl();
    // The null frame stands for unchanged pixels. A shape that already fits is not added, which
    // spares the history an entry.
    if (FitInto(shape->ToForegroundInfo(), pixels->GetFrameInfo(), background))
        output.Shapes.emplace_back(shape, nullptr);
}

// Returns the current picture unchanged if no cut-out is visible, if it is scaled to nothing, or
// if it lies wholly outside.
Proc::FramePtr LumetraImpl::ComposeForeground() const
{
    Lock lock = LockHistory();
    FramePtr background = m_undo->GetVideo(kNoIndex);
    const std::vector<ShapeInfo> shapes = GetVisibleShapes(ShapeType::Foreground);
    FramePtr cutOut = shapes.empty() ? nullptr : GetShapeVideo(shapes.back()->Index, kNoIndex);
    lock.unlock();
    if (cutOut)
        cutOut = Transform(cutOut, shapes.back()->ToForegroundInfo());
    if (!cutOut)
        return background;

    const PositionType& centre = shapes.back()->Position;
    // Turns a relative centre into the left or top edge: 1000 * 0.25 - 200 / 2 + 0.5 is 150.5
    // before the cast. The size is the one after scaling and turning. Widening to 64 bits keeps
    // the later sum of corner and size from overflowing when the cast has saturated.
    const auto corner = [](double total, double position, double size) {
        return std::int64_t{Core::SaturateCast<int>(total * position - size / 2 + 0.5)};
    };
    const std::int64_t x = corner(background->GetWidth(), centre.PositionX, cutOut->GetWidth());
    const std::int64_t y = corner(background->GetHeight(), centre.PositionY, cutOut->GetHeight());
    if (Proc::CropInfo::Clipped(x, x + cutOut->GetWidth(), y, y + cutOut->GetHeight(), background->GetFrameInfo())
            .IsEmpty())
        return background;

    using Blender = Proc::SettingsEffectImageBlender;
    background = Proc::RunEffect(Proc::SettingsColorspaceConverter(PixFmt::Bgra, true), std::move(background));
    const Blender blend(static_cast<int>(x), static_cast<int>(y), 255, Blender::BlendAlphaMode::Compose);
    return Proc::RunEffect(blend, std::move(background), cutOut);
}

void LumetraImpl::MergeForeground()
{
    WaitForApply();
    const std::vector<ShapeInfo> shapes = GetVisibleShapes(ShapeType::Foreground);
    if (shapes.empty())
        return;
    const FramePtr composite = ComposeForeground();

    const Lock lock = LockHistory();
    // The empty request drops the effects but keeps the present background, which therefore has to
    // be cleared by hand.
    SettingsCore step = PrepareFrameInfo(GetSettings(kNoIndex), SettingsCore());
    step.SetBackgroundSettings(nullptr);
    step.SettingsEffects().PackageSettings().SetCurrentTool(Value::BACKGROUND_ERASE);
    ShapeInfo hidden = Stamp(shapes.back());
    hidden->Visible = false;

    // One transaction holds both changes: the merged picture with the shape still visible would
    // show the cut-out twice.
    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    m_undo->AddSettings(step, composite, nullptr, {});
    m_undo->AddShape(hidden, nullptr);
}

} // namespace Dravik::Lumetra
