#pragma once

#include <Lumetra/IEffectSettings.h>
#include <Lumetra/Shapes/ROI.h>
#include <Lumetra/Shapes/ShapeInfo.h>

#include <Dravik/Proc/DataVideo.h>

namespace Dravik::Lumetra {

/// The host's way of drawing a shape into pixels.
class LUMETRA_API IShapeRenderer
{
public:
    struct RenderResult
    {
        Proc::FramePtr Frame; ///< The picture with the shape, of any size; null if the shape was not drawn.
        /// The area that the drawing covers, in pixels of the picture that was passed in, from its top left corner.
        /// Where the returned pictures have another size, the union of these areas says where the new picture lies
        /// in the first one: the shapes that were not drawn are cut to it.
        ROI Rect;
    };

    virtual ~IShapeRenderer() = default;

    /// `picture` is the current step's whole picture in the pixel format that the host draws (ARGB until it calls
    /// ILumetra::SetColorspaceSettings), or what the last call returned, and nobody else holds its pixels: the renderer
    /// may draw straight into it. Its alpha is kept only if the picture had alpha or the drawing leaves some of it
    /// below 255; otherwise the step is opaque, as the photograph was.
    virtual RenderResult RenderShape(Proc::FramePtr picture, const ShapeInfo& shape) = 0;
};

/// Turns pictures that the host has put together into steps. Each operation makes one undo step.
class LUMETRA_API ILumetraDrawerCopyPaste
{
public:
    virtual ~ILumetraDrawerCopyPaste() = default;

    /// Records the picture with a region made transparent. Throws LumetraException unless `settings` are CutSettings
    /// that have contours.
    virtual void CopyPaste(const Ptr<IEffectSettings>& settings) = 0;

    /// Records `picture`, into which the host has drawn `shape`, and hides the shape, the caller's object included. If
    /// the picture has grown, the other shapes stay over their pixels. Do not write to `picture` afterwards. A failure
    /// is a "COPYPASTE" error event.
    virtual void Paste(const ShapeInfo& shape, const Proc::FramePtr& picture) = 0;

    /// Lets the renderer draw the visible shapes into the picture, and hides those that it drew. A failure is an
    /// "APPLY_SHAPE" error event.
    virtual void ApplyShapes(IShapeRenderer& renderer) = 0;
};

} // namespace Dravik::Lumetra
