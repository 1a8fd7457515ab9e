#pragma once

#include <Lumetra/Export.h>

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Settings/Geometry.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Dravik::Lumetra {

class EffectsSettings;

/// The host's renderer of the finished picture, shapes and all. Saving an image goes through it.
class LUMETRA_API IFullVideoProvider
{
public:
    virtual ~IFullVideoProvider() = default;

    /// The picture less so many pixels on each side; null when it cannot be rendered.
    virtual Proc::FramePtr GetVideoFull(const Proc::CropInfo& margins) = 0;
};

/// The pictures that a host shows, in the display format. One that needed no conversion may be the history's own, so
/// copy a frame before writing to it.
class LUMETRA_API ILumetraVideoProvider
{
public:
    struct PreviewOptions
    {
        /// When the middle of the preview, which covers the requested size (see GetPreview), is cut out.
        enum class Crop : std::uint32_t
        {
            Never = 0,
            BeforeEffects = 1,
            AfterEffects = 2,
        };

        enum class Resize : std::uint32_t
        {
            Never = 0,
            Pad = 1, ///< Fit the result into the requested size, on a ground of FillColor.
        };

        Crop CropMode = Crop::Never;
        Resize ResizeMode = Resize::Never;
        Proc::Color FillColor;
        bool WithMask = false; ///< Show the effects only as far as the step's mask is opaque.
    };

    struct ComposeRequest
    {
        Proc::FramePtr Frame;                 ///< Null for the finished picture.
        Proc::FramePtr Mask;                  ///< Of the size of Rect or of the picture; null for the current mask.
        Proc::CropInfo Rect;                  ///< All zero for the current mask's rectangle.
        std::vector<std::uint8_t> MaskValues; ///< The bytes that count as selected; empty for all but 0.
    };

    virtual ~ILumetraVideoProvider() = default;

    virtual Proc::FramePtr GetVideoOriginal() = 0;
    /// The current picture, or the working picture of a stroke. Null in the fatal state, which a failure here brings
    /// about. The masked form also shows the selection, if the current tool made it.
    virtual Proc::FramePtr GetVideoMasked() = 0;
    virtual Proc::FramePtr GetVideo() = 0;
    /// The unconverted picture that the current step's package was applied to; null unless the package has this name.
    virtual Proc::FramePtr GetVideoPackageBase(const std::string& packageName) = 0;
    /// What the host's IFullVideoProvider renders; without one, the whole current picture whatever the margins. A
    /// failure gives null and a "SCENE_RENDERING" error event.
    virtual Proc::FramePtr GetVideoFull(const Proc::CropInfo& margins) = 0;
    /// The selected pixels in their bounding box, transparent where nothing is selected. Null when nothing is, or when
    /// picture and mask differ in size.
    virtual Proc::FramePtr GetVideoCompose(const ComposeRequest& request) = 0;
    /// The current picture and, after background removal, the cut-out on top of it.
    virtual Proc::FramePtr GetVideoWithAlpha() = 0;

    /// The frame, scaled to cover the size and cut to it. A side of the frame shorter than 16 pixels is enlarged to 16
    /// and no further, whatever the size asked for, so the preview of so small a frame may be smaller than that size.
    virtual Proc::FramePtr GetPreview(const Proc::FramePtr& frame, const Proc::ResizerFrameSize& size) = 0;
    /// A step's picture, scaled to cover the size as GetPreview scales a frame, with the effects applied as far as
    /// they succeed.
    virtual Proc::FramePtr GetPreviewWithSettings(const EffectsSettings& effects, const Proc::ResizerFrameSize& size,
                                                  const PreviewOptions& options, std::uint32_t step) = 0;

    virtual bool HasNoMaskOrBackground() const = 0;
};

} // namespace Dravik::Lumetra
