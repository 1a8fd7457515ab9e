/*
 * Decodes a still WebP picture into a new frame: the header is read first, then its size is held
 * against the file's length before memory is taken, and libwebp writes straight into the frame's
 * rows.
 */
#include "Proc/Codecs/Codec.h"

#include <webp/decode.h>

namespace Dravik::Proc::Codecs {

FramePtr DecodeWebp(Bytes file, const DecodeTarget& target)
{
    constexpr std::size_t kRiffHeaderSize = 8;
    constexpr char kDamaged[] = "the WebP data is damaged";

    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(Data(file), file.size(), &features) != VP8_STATUS_OK)
        Fail(kDamaged);
    if (features.has_animation != 0)
        Fail("an animation cannot be opened");
    // A few bytes can describe a plain picture of any size, so the only evidence is the length that the file states.
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    // Bytes 4 to 7 count what follows the first 8, so a file of 1000 bytes states 992.
    CheckClaimedSize(width, height, kRiffHeaderSize + ReadInt(file, 4, 4, ByteOrder::Little), file);

    FramePtr frame = NewFrame(width, height, target.For(features.has_alpha != 0));
    const PixFmtDescription layout = frame->GetFormatDescription();
    // The frame's own layout picks the decoder, so that the byte order written is the one it
    // declares.
    const auto decode = layout.HasAlpha() ? (IsBlueFirst(layout) ? WebPDecodeBGRAInto : WebPDecodeRGBAInto)
                                          : (IsBlueFirst(layout) ? WebPDecodeBGRInto : WebPDecodeRGBInto);
    const std::size_t stride = frame->GetPlane().Stride;
    if (!decode(Data(file), file.size(), frame->GetWritablePlane().Row(0), stride * height, static_cast<int>(stride)))
        Fail(kDamaged);
    return frame;
}

} // namespace Dravik::Proc::Codecs
