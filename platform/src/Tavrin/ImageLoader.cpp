/*
 * Turns an image file, or a frame that is already at hand, into an upright frame in a pixel format
 * that the converter settings accept. LoadFrame gets the picture from Decode or Adopt, runs the
 * converter over it, and only then describes it, so the codec it hands out reports the size and
 * aspect of the final frame. Decoding errors and lack of memory leave as one exception type that
 * names the file.
 */
#include <Dravik/Tavrin/ImageLoader.h>

#include "Proc/Codecs/Formats.h"
#include "Proc/Codecs/JpegSegments.h"
#include "Proc/Metadata/Blocks.h"
#include "Proc/Metadata/Orientation.h"

#include <Dravik/Proc/Effect.h>

#include <glog/logging.h>

#include <algorithm>

namespace Dravik::Tavrin {
namespace {

using namespace Proc::Codecs;
using Codec = Conf::IFormatCodecVideo;

struct Picture
{
    Proc::FramePtr Frame;
    std::string_view CodecId;
};

/// The decoders' formats that leave the converter nothing to do, if it lists any.
DecodeTarget ChooseTarget(const std::vector<PixFmt>& wanted)
{
    // The format listed earlier wins, and red first wins when neither is listed. With Bgr, Rgb the
    // positions are 0 and 1, so Bgr is chosen. With Rgb alone the search for Bgr ends at 1, behind
    // Rgb at 0.
    const auto prefer = [&wanted](PixFmt redFirst, PixFmt blueFirst) {
        return std::ranges::find(wanted, blueFirst) < std::ranges::find(wanted, redFirst) ? blueFirst : redFirst;
    };
    return {prefer(PixFmt::Rgb, PixFmt::Bgr), prefer(PixFmt::Rgba, PixFmt::Bgra)};
}

Picture Decode(const ioPath& path, DecodeTarget target)
{
    target.Warn = [&path](const std::string& damage) { LOG(WARNING) << "Opened " << path << ", but " << damage; };
    const ImageFile file = ReadImageFile(path);
    const Bytes bytes = AsBytes(*file.Content);
    const Proc::FramePtr frame = file.Kind.Decode(bytes, target);
    if (file.Kind.CodecId == Codec::CODEC_ID_MJPEG) {
        // The denser a direction, the shorter a pixel is in it.
        if (const Density density = ReadJpegDensity(bytes); density.X != density.Y)
            frame->SetAspect(density.Y, density.X);
    }
    const auto orientation = Proc::Metadata::Orientation::Of(Proc::Metadata::ReadBlocks(bytes).Tags);
    return {MakeUpright(frame, orientation), file.Kind.CodecId};
}

// The pixels come from the given frame, and the file is only probed for its codec id, with PNG
// standing in when there is no file or no known format. The deep copy keeps later steps from
// changing the caller's frame.
Picture Adopt(const Proc::IDataVideo& frame, const ioPath& path)
{
    const Format* format = path.is_regular_file() ? ProbeFile(path) : nullptr;
    return {frame.Copy(Proc::CopyMode::Deep), format ? format->CodecId : Codec::CODEC_ID_PNG};
}

Ptr<Codec> Describe(const Picture& picture)
{
    const Conf::FrameInfo& info = picture.Frame->GetFrameInfo();
    Ptr<Codec> codec = Codec::Create();
    codec->SetCodecID(std::string(picture.CodecId));
    codec->SetValue(Codec::TAG_WIDTH, info.Width);
    codec->SetValue(Codec::TAG_HEIGHT, info.Height);
    codec->SetValue(Codec::TAG_ASPECTX, info.AspectX);
    codec->SetValue(Codec::TAG_ASPECTY, info.AspectY);
    return codec;
}

[[noreturn]] void Refuse(const ioPath& path, const std::string& cause)
{
    // A file that cannot be opened at all is described so already.
    const std::string prefix = "Cannot open " + path.utf8string() + ": ";
    // A cause that already starts with the prefix is kept as it is, so the path is not named
    // twice.
    DRAVIK_THROW(ImageLoaderException() << TagDescription(cause.starts_with(prefix) ? cause : prefix + cause)
                                        << TagFilename(path.utf8string()));
}

} // namespace

ImageLoader::ImageLoader(Core::PerformanceTimer& timer, const Proc::SettingsColorspaceConverter& formats)
    : m_timer(timer), m_formats(formats)
{}

// If loading throws, the codec and the metadata are still as the caller passed them.
Proc::FramePtr ImageLoader::LoadFrame(const Proc::ConstFramePtr& initial, const ioPath& path, Ptr<const Codec>& codec,
                                      const Ptr<Proc::IImageMetadata>& metadata) const
{
    const std::int64_t start = m_timer.GetElapsed();
    Picture picture;
    try {
        picture = initial ? Adopt(*initial, path) : Decode(path, ChooseTarget(m_formats.GetPixFmts()));
        picture.Frame = Proc::RunEffect(m_formats, std::move(picture.Frame));
    } catch (const Exception& error) {
        Refuse(path, GetDescription(error));
    } catch (const std::bad_alloc&) {
        Refuse(path, kOutOfMemory);
    }
    VLOG(30) << "Loaded " << path << " in " << m_timer.GetElapsed() - start << " microseconds";

    codec = Describe(picture);
    // The pixels are upright by now. An orientation left in the metadata would make a viewer turn
    // them a second time.
    if (metadata)
        Proc::Metadata::MarkUpright(*metadata);
    return picture.Frame;
}

} // namespace Dravik::Tavrin
