/*
 * Reads the density of a JPEG file in dots per inch, giving two zeros when there is none to be
 * had.
 */
#include <Dravik/Proc/JpegDensity.h>

#include "Proc/Codecs/Formats.h"
#include "Proc/Codecs/JpegSegments.h"
#include "Proc/Codecs/Resolution.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Exception.h>

namespace Dravik::Proc::OpenCV {

std::pair<std::int32_t, std::int32_t> GetJpegDensity(const ioPath& path)
{
    try {
        const Codecs::ImageFile file = Codecs::ReadImageFile(path);
        if (file.Kind.CodecId != Conf::IFormatCodecVideo::CODEC_ID_MJPEG)
            return {};
        const Codecs::Density density = Codecs::ReadJpegDensity(Codecs::AsBytes(*file.Content));
        // At 2.54 centimetres to the inch, 118 dots become 299.72 before WholeDots. A density
        // without a unit passes unscaled.
        const double scale = density.In == Codecs::Density::Unit::Centimetre ? Codecs::kCentimetresPerInch : 1;
        return {Codecs::WholeDots(density.X * scale), Codecs::WholeDots(density.Y * scale)};
    } catch (const Exception&) {
        // A caller cannot tell this from a JPEG file without a density.
        return {};
    }
}

} // namespace Dravik::Proc::OpenCV
