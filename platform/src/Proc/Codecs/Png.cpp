#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/Resolution.h"

#include <png.h>

#include <vector>

namespace Dravik::Proc::Codecs {
namespace {

/// A reader or writer of libpng whose errors become exceptions and whose warnings are not printed.
class Session
{
public:
    enum class Mode : std::int32_t
    {
        Read,
        Write
    };

    explicit Session(Mode mode) : Trap(mode == Mode::Read ? "PNG" : ""), m_mode(mode)
    {
        const auto create = mode == Mode::Read ? png_create_read_struct : png_create_write_struct;
        Png = create(PNG_LIBPNG_VER_STRING, &Trap, OnError, [](png_structp, png_const_charp) {});
        Info = png_create_info_struct(Png);
        if (!Info) {
            Destroy();
            Fail(kOutOfMemory);
        }
        png_set_user_limits(Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { Destroy(); }

    ErrorTrap Trap;
    png_structp Png = nullptr;
    png_infop Info = nullptr;

private:
    static void OnError(png_structp png, png_const_charp message)
    {
        static_cast<ErrorTrap*>(png_get_error_ptr(png))->Spring(message);
    }

    void Destroy()
    {
        if (m_mode == Mode::Read)
            png_destroy_read_struct(&Png, &Info, nullptr);
        else
            png_destroy_write_struct(&Png, &Info);
    }

    Mode m_mode;
};

void ReadBytes(png_structp png, png_bytep data, std::size_t size)
{
    Bytes& rest = *static_cast<Bytes*>(png_get_io_ptr(png));
    if (rest.size() < size)
        png_error(png, kCutOff);
    rest.remove_prefix(rest.copy(reinterpret_cast<char*>(data), size));
}

void WriteBytes(png_structp png, png_bytep data, std::size_t size)
{
    if (!static_cast<Buffer*>(png_get_io_ptr(png))->Append(AsBytes(data, size)))
        png_error(png, kOutOfMemory);
}

int ColorTypeOf(const PixFmtDescription& layout)
{
    if (layout.Format == PixFmt::Gray)
        return PNG_COLOR_TYPE_GRAY;
    return layout.HasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

} // namespace

FramePtr DecodePng(Bytes file, const DecodeTarget& target)
{
    Bytes rest = file;
    Session session(Session::Mode::Read);
    png_structp png = session.Png;
    png_infop info = session.Info;
    session.Trap.Run([&] {
        png_set_read_fn(png, &rest, ReadBytes);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1); // All but those that make the pixels.
        png_read_info(png, info);
    });
    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    // The picture's data begins where the header has been read, so the chunks before it count for nothing.
    CheckClaimedSize(width, height, png_get_rowbytes(png, info) * height / kBestDeflateRatio, rest);

    const bool hasAlpha =
        (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    FramePtr frame = NewFrame(width, height, target.For(hasAlpha));
    const PixFmtDescription layout = frame->GetFormatDescription();
    session.Trap.Run([&] {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        if (IsBlueFirst(layout))
            png_set_bgr(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != frame->GetPlane().Width)
            png_error(png, "the PNG header contradicts itself");
        for (int pass = 0; pass < passes; ++pass)
            for (std::uint32_t y = 0; y < height; ++y)
                png_read_row(png, frame->GetWritablePlane().Row(y), nullptr);
    });
    return frame;
}

Ptr<IBlob> EncodePng(const IDataVideo& frame, const EncodeOptions& options)
{
    const PixFmtDescription layout = frame.GetFormatDescription();
    auto file = MakeRef<Buffer>();
    const bool clear = options.ClearTransparent && layout.HasAlpha();
    std::vector<std::uint8_t> row(clear ? frame.GetPlane().Width : 0);
    Session session(Session::Mode::Write);
    png_structp png = session.Png;
    session.Trap.Run([&] {
        png_set_write_fn(png, file.get(), WriteBytes, [](png_structp) {});
        png_set_IHDR(png, session.Info, frame.GetWidth(), frame.GetHeight(), 8, ColorTypeOf(layout), PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (options.Dpi > 0) {
            const std::uint32_t perMetre = WholeDots(options.Dpi / kMetresPerInch);
            png_set_pHYs(png, session.Info, perMetre, perMetre, PNG_RESOLUTION_METER);
        }
        png_set_compression_level(png, kDeflateLevel);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
        png_write_info(png, session.Info);
        if (IsBlueFirst(layout))
            png_set_bgr(png);
        for (std::uint32_t y = 0; y < frame.GetHeight(); ++y) {
            if (clear) {
                CopyRow(frame, y, IsBlueFirst(layout), row.data(), true);
                png_write_row(png, row.data());
            } else {
                png_write_row(png, frame.GetPlane().Row(y));
            }
        }
        png_write_end(png, nullptr);
    });
    return file;
}

} // namespace Dravik::Proc::Codecs
