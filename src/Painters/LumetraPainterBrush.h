#pragma once

#include "Painters/LumetraPainterImpl.h"
#include "Painters/StampStroke.h"

namespace Dravik::Lumetra::Painters {

/// Base of the painters that paint into a mask of their own, and show it over the picture through a blender.
/// It takes no locks: a painter with a worker guards these members itself.
class LumetraPainterBrush : public virtual LumetraPainterImpl
{
public:
    void InvertMask() override;
    void ClearMask() override;
    Proc::FramePtr GetVideo() override;

protected:
    /// Starts from the prepared mask if there is one, else from the selection or, with `emptyMask`, from nothing.
    LumetraPainterBrush(const Initializer& initializer, Ptr<Blender::IBlender> blender, bool emptyMask);

    /// The brush of this moment. Throws LumetraException when there is none.
    ILumetraBrush& GetBrush() const;
    /// Its stamp, a grey frame; null for a brush of size 0.
    Proc::FramePtr GetStamp() const;
    /// The mask value that it writes at full strength.
    std::uint8_t GetBrushIndex() const;

    /// What a stroke counts as painted: what it writes, or for an eraser nothing.
    enum class Stroke : std::int32_t
    {
        Paints,
        Erases, ///< Leaves the painted rectangle as it is.
    };

    /// Drags the brush on to the point. The patch has a frame exactly if the mask has changed.
    PaintPatch PaintStroke(int x, int y, WriteRule rule, Stroke stroke = Stroke::Paints);
    PaintPatch MakePatch(const Proc::CropInfo& rect);
    /// What a patch shows under the mask.
    virtual Proc::FramePtr PatchGround(const Proc::CropInfo& rect) const { return m_sourceFrame->View(rect); }

    bool HasPaintedPixels() const;
    /// Clears what the stroke has painted over fully transparent pixels, and tells whether that was all of it. A mask
    /// with nothing painted counts as such unless `requirePixels`. False for a picture without alpha.
    bool IsMaskOnTransparentPixels(bool requirePixels);
    /// Whether Stop has anything to record: a change, or a request to apply, that is not all on transparent pixels.
    bool ShouldCommit(bool apply) { return (m_changed || apply) && !IsMaskOnTransparentPixels(true); }

    /// `source` with `base`, or without one the blender's colour, shown through the mask. With nothing painted it is
    /// `source` itself.
    Proc::FramePtr BlendWithMask(const Proc::FramePtr& source, const Proc::FramePtr& base) const;

    Proc::FramePtr m_mask;                                  ///< Of the picture's size, and never the history's own.
    Proc::CropInfo m_paintedRect = Proc::CropInfo::Empty(); ///< Around the painted bytes; not always tight.
    Proc::CropInfo m_changedRect = Proc::CropInfo::Empty(); ///< Where the stroke has been at work.
    Proc::CropInfo m_paintArea;                             ///< The brush writes nowhere else.
    Ptr<Blender::IBlender> m_blender;
    Proc::FramePtr m_baseFrame; ///< Shown through the mask in place of the blender's colour; may be null.
    Point m_baseOffset;         ///< Where its corner lies in the picture.
    Point m_lastPoint{ILumetraDrawerPainter::MAX_POS, ILumetraDrawerPainter::MAX_POS};
    bool m_changed = false;

private:
    const Ptr<ILumetraBrush>& m_brush;
};

/// Paints nothing, and so leaves the mask as it came.
class LumetraPainterSelStub : public LumetraPainterBrush
{
public:
    explicit LumetraPainterSelStub(const Initializer& initializer);

    PaintPatch Paint(int /*x*/, int /*y*/) override { return {}; }
    void Stop(bool /*apply*/) override {}
};

/// Throws LumetraException for a null brush.
ILumetraBrush& RequireBrush(const Ptr<ILumetraBrush>& brush);

} // namespace Dravik::Lumetra::Painters
