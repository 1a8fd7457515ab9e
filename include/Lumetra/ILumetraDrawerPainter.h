#pragma once

#include <Lumetra/AlphaStatistics.h>
#include <Lumetra/ILumetraBrush.h>
#include <Lumetra/Settings/EffectsSettings.h>
#include <Lumetra/Settings/MaskInfo.h>
#include <Lumetra/Settings/SettingsBrush.h>
#include <Lumetra/Settings/SettingsPainter.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// The interactive tools. Set a brush and painter settings; then a stroke is PaintStart, Paint for each move of the
/// pointer, and PaintStop or PaintCancel. Only PaintStop, asked to apply, changes the history. A stroke is painted over
/// the current step's picture. Coordinates are pixels of the picture,
/// and may lie outside it.
class LUMETRA_API ILumetraDrawerPainter
{
public:
    /// (MAX_POS, MAX_POS) is no point: a stroke starts or stops there without painting.
    static constexpr int MAX_POS = INT32_MAX;

    /// A part of the picture to draw anew. Without a frame there is none.
    struct PaintPatch
    {
        Proc::FramePtr Frame;
        Proc::CropInfo Rect;
    };

    virtual ~ILumetraDrawerPainter() = default;

    /// Replaces the brush by one that stamps this mask. The brush settings stay.
    virtual void ResetBrush(const Proc::FramePtr& stamp) = 0;
    /// Replaces the brush by a round one.
    virtual void SetBrushSettings(const SettingsBrush& settings) = 0;
    virtual Ptr<ILumetraBrush>& GetBrush() = 0;
    virtual Ptr<SettingsBrush> GetBrushSettings() const = 0;

    /// Chooses the tool. The settings are shared, not copied. The next stroke, and only that, starts from
    /// `preparedMask` if there is one. Ignored until ILumetraIO::FinishSessionRestore has ended a restore.
    virtual void SetPainterSettings(const Ptr<ISettingsPainter>& settings, Proc::FramePtr preparedMask = nullptr) = 0;
    virtual Ptr<ISettingsPainter>& GetPainterSettings() = 0;

    /// Ends a stroke in progress without applying it, and waits for work that earlier strokes have started. A failure
    /// is both a "PAINT_START" error event and thrown, and starts nothing: Paint and PaintStop then find no stroke. A
    /// tool that needs a brush fails with LumetraError::InvalidInput without one. Without a tool it fails with "Painter
    /// was not initialized yet"; after a restore whose session named no tool, until ILumetraIO::FinishSessionRestore,
    /// the text goes on to say that the restore is not finished, since the tool chosen meanwhile is ignored.
    virtual PaintPatch PaintStart(int x, int y) = 0;
    virtual PaintPatch Paint(int x, int y) = 0;
    /// With `apply` the stroke is recorded, as one undo step that may hold several history steps; without, it is
    /// dropped as PaintCancel drops it and nothing is recorded. False when there was no stroke, or when it failed,
    /// which is a "PAINT_STOP" error event and records nothing; so does a stroke over a picture whose size has changed
    /// since PaintStart (LumetraError::MaskSizeMismatch). Some tools finish on another thread, and a frame event
    /// follows. Statistics that cannot be made of the tool's settings are left out, and fail nothing.
    virtual bool PaintStop(int x, int y, bool apply) = 0;
    /// Drops the stroke. Unless silent, the picture without it is sent as a temporary frame.
    virtual void PaintCancel(bool silent) = 0;

    /// Gives the stroke's tool its effects. Previews arrive as temporary frames, or as foreground events for background
    /// removal, on any thread. With `storeOnly` a package keeps the effects for its commit and runs no preview. A
    /// failure is both a "SET_PAINTER_EFFECT" error event and thrown. A list that holds a null effect is refused with
    /// `LumetraException` and `LumetraError::InvalidInput`, without an event, and the tool keeps what it had.
    virtual void SetPainterEffect(const EffectsSettings& effects, bool storeOnly) = 0;
    /// These act on the mask of the stroke in progress.
    virtual void InvertMask() = 0;
    virtual void ClearMask() = 0;
    virtual bool IsEffectPainter() const = 0;

    /// Makes `mask`, which must not be written to afterwards, the selection. `info.Rect` must cover every pixel that
    /// differs from the present one. A null mask while nothing is selected records nothing.
    virtual void AddMask(const Proc::FramePtr& mask, const MaskInfo& info) = 0;
    /// Brings back an earlier state of the current step's selection, undoably; 0 clears it. A reset to the present
    /// state, or to 0 while nothing is selected, records nothing; one to an earlier state whose pixels are the present
    /// ones records a step all the same.
    virtual void ResetMask(std::uint32_t maskIndex) = 0;
    /// Grows or shrinks the selection by so many pixels, undoably. A grow records a step also where the selection
    /// already covers the whole picture. A failure is a "RESIZE_MASK" error event.
    virtual void ResizePaintedArea(int delta) = 0;

    /// Whether the mask has any of the values; with an empty list, any but 0.
    virtual bool HasMaskPixels(const std::vector<std::uint8_t>& values) const = 0;
    /// For a picture with alpha: whether a visible pixel has one of the mask values, or with an empty list is
    /// unselected. For one without: whether any pixel lacks them.
    virtual bool HasSelection(const std::vector<std::uint8_t>& values) const = 0;
    /// Whether the first visible lasso encloses a pixel, or with `visibleOnly` one that is not transparent.
    virtual bool PaintLassoShapes(bool visibleOnly) const = 0;
    /// Null stands for the current picture.
    virtual AlphaStatistics GetAlphaHelperResult(const Proc::FramePtr& frame) const = 0;
    /// Opaque black outside the picture.
    virtual Proc::Color GetPixelColor(std::uint32_t x, std::uint32_t y) const = 0;
};

} // namespace Dravik::Lumetra
