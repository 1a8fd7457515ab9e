#pragma once

#include <Dravik/Core/Property.h>
#include <Dravik/Core/RefCount.h>

#include <cstdint>
#include <string>

namespace Dravik::Conf {

/// The tags that describe a file rather than its encoding.
struct DRAVIK_API IFormatFile
{
    static constexpr char TAG_FILENAME[] = "FileName";
};

/// Says how a file is, or is to be, encoded: a codec id and the codec's parameters, one child of a tree for each tag.
class DRAVIK_API IFormatCodec : public virtual IRefCountable
{
public:
    static constexpr char TAG_CODEC_ID[] = "CodecID";
    static constexpr char TAG_GLOBAL_HEADER[] = "GlobalHeader";

    /// Empty until it is set.
    virtual std::string GetCodecID() const = 0;
    virtual void SetCodecID(const std::string& codecId) = 0;

    /// The whole description. Tags that no encoder reads are kept like any other.
    virtual const Core::Property& GetProperties() const = 0;
    virtual void SetProperties(const Core::Property& properties) = 0;
    virtual void SetValue(std::string_view tag, const Core::PropertyValue& value) = 0;
};

class DRAVIK_API IFormatCodecVideo : public IFormatCodec
{
public:
    static constexpr char CODEC_ID_BMP[] = "BMP";
    static constexpr char CODEC_ID_MJPEG[] = "JPEG";
    static constexpr char CODEC_ID_PGM[] = "PGM";
    static constexpr char CODEC_ID_PNG[] = "PNG";
    static constexpr char CODEC_ID_TIFF[] = "TIFF";
    static constexpr char CODEC_ID_WEBP[] = "WEBP"; ///< Read only.

    static constexpr char TAG_WIDTH[] = "Width";
    static constexpr char TAG_HEIGHT[] = "Height";
    static constexpr char TAG_ASPECTX[] = "AspectX";
    static constexpr char TAG_ASPECTY[] = "AspectY";
    static constexpr char TAG_DPI[] = "DPI";                 ///< Whole dots per inch, as text.
    static constexpr char TAG_QUALITY[] = "Quality";         ///< JPEG: 1 to 100.
    static constexpr char TAG_COMPRESSION[] = "Compression"; ///< TIFF: see Tavrin::Settings::SaveOptions::Tiff.
    /// True to save fully transparent pixels as transparent white, whatever their colours: the encoder does that a row
    /// at a time, where a clean copy would cost a second picture.
    static constexpr char TAG_CLEAR_TRANSPARENT[] = "ClearTransparent";

    // A single picture has no use for these; they are stored and not read.
    static constexpr char TAG_MAX_I_FRAME_INTERVAL[] = "MaxIFrameInterval";
    static constexpr char TAG_MAX_B_FRAME_SEQUENCE[] = "MaxBFrameSequence";
    static constexpr char TAG_MIN_LIMIT_WIDTH[] = "MinLimitWidth";
    static constexpr char TAG_MIN_LIMIT_HEIGHT[] = "MinLimitHeight";

    /// A description without any tag.
    static Ptr<IFormatCodecVideo> Create();

    /// The size of the picture in an opened file, upright; 0 when the description has none.
    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;
};

} // namespace Dravik::Conf
