/*
 * Lays an image loaded from disk over a frame. Texture flips and then transposes the loaded image,
 * has Scaled bring it to the size the resize mode asks for, and mixes it into the source pixel by
 * pixel. Fitted and Aligned do the geometry for both the crop in Scaled and the placement in
 * Texture, so the position settings choose which part is kept in one case and where the layer lies
 * in the other.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Picture.h"
#include "Proc/Effects/Resample.h"

#include <Dravik/Core/Path.h>
#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Tavrin/ImageLoader.h>

namespace Dravik::Proc {
namespace {

using ResizeMode = SettingsEffectTexture::ResizeMode;

FramePtr LoadTexture(const SettingsEffectVideoGenerator& texture)
{
    // The name may come from a project file, and must not lead out of the folder.
    const std::string refusal = "SettingsEffectTexture: Texture cannot be \"" + texture.GetName() + '"';
    // This has to come before the name is joined to the folder below.
    if (!IsPlainFileName(texture.GetName()))
        ThrowEffectError(refusal + ", which is not a plain file name");
    try {
        Core::PerformanceTimer timer;
        Ptr<const Conf::IFormatCodecVideo> codec;
        return Tavrin::ImageLoader(timer, {PixFmt::Rgba, true})
            .LoadFrame(nullptr, ioPath(texture.GetFolder()) / texture.GetName(), codec, nullptr);
    } catch (const Tavrin::ImageLoaderException&) {
        DRAVIK_THROW(EffectException() << TagTranscodingErrorCode(TranscodingErrors::ResourceNotFound)
                                       << TagDescription(refusal + ", which is no readable image"));
    }
}

/// The largest size within `room` that has the proportions of `shape`.
cv::Size Fitted(cv::Size2d shape, cv::Size2d room)
{
    // The tighter side decides: a 400x300 shape in 200x200 of room gets the scale 0.5 and becomes
    // 200x150. A very thin shape could round to nothing, hence the lower bound of 1.
    const double scale = std::min(room.width / shape.width, room.height / shape.height);
    return {std::max(cvRound(shape.width * scale), 1), std::max(cvRound(shape.height * scale), 1)};
}

/// Where the corner of something of size `inner` lies when it is aligned in `outer`.
cv::Point Aligned(cv::Size inner, cv::Size outer, const SettingsEffectTexture& settings)
{
    // Position 0 aligns left or top, 1 right or bottom: 100 wide in 300 at 0.25 starts at 50. A
    // tile larger than the picture gives a negative corner.
    return cv::Point2d((outer.width - inner.width) * settings.GetPosX(),
                       (outer.height - inner.height) * settings.GetPosY());
}

/// The texture at the size at which it is laid on.
Picture Scaled(const FramePtr& texture, cv::Size picture, const SettingsEffectTexture& settings, Job& job)
{
    if (settings.GetResizeMode() == ResizeMode::Tile)
        return {*texture, job};
    const FramePtr shown = texture->Copy(CopyMode::View);
    if (settings.GetResizeMode() == ResizeMode::Fill) {
        // Here the picture is the shape and the texture the room: for a 1600x800 picture, a
        // 1000x1000 texture keeps a 1000x500 part, which then scales without distortion.
        const cv::Size part = Fitted(picture, SizeOf(*texture));
        const cv::Point corner = Aligned(part, SizeOf(*texture), settings);
        shown->Crop(corner.x, corner.y, part.width, part.height);
    }
    Picture layer(settings.GetResizeMode() == ResizeMode::Fit ? Fitted(SizeOf(*texture), picture) : picture);
    Resample(*shown, *layer.GetFrame(), SettingsResizer::ResizeMethods::Bicubic, job);
    return layer;
}

FramePtr Texture(const FramePtr& source, const SettingsEffectTexture& settings, Job& job)
{
    if (settings.GetTexture().GetName().empty())
        return source;
    job.ExpectPasses(4);
    // The inner call runs first, so the flip applies to the image as loaded.
    const FramePtr texture =
        job.Run(settings.GetTranspose(), job.Run(settings.GetFlip(), LoadTexture(settings.GetTexture())));
    const Picture layer = Scaled(texture, SizeOf(*source), settings, job);

    const cv::Size size = layer.GetSize();
    const cv::Rect place(Aligned(size, SizeOf(*source), settings), size);
    const bool repeats = settings.GetResizeMode() == ResizeMode::Tile;
    const auto opacity = static_cast<float>(settings.GetAlpha());
    return Shade(source, job, [&](Rgb c, int x, int y) {
        // Without tiling, pixels beside the layer keep their colour.
        if (!repeats && !place.contains({x, y}))
            return c;
        // The remainder of a negative number is negative in C++, so the period is added once: -3
        // in a period of 100 becomes 97.
        const auto wrapped = [](int position, int period) { return (position % period + period) % period; };
        const int u = wrapped(x - place.x, size.width);
        const int v = wrapped(y - place.y, size.height);
        return Mix(c, layer(u, v), opacity * layer.OpacityAt(u, v));
    });
}

} // namespace

void AddTextureEffects(IEffectFactory& factory)
{
    AddEffect(factory, Texture);
}

} // namespace Dravik::Proc
