#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/JpegSegments.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Core/Parallel.h>

#include <algorithm>
#include <cstdio> // jpeglib.h needs FILE.
#include <optional>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

namespace Dravik::Proc::Codecs {
namespace {

/// A compressor or decompressor of libjpeg whose errors become exceptions and whose warnings are not printed.
template <class State>
class Session
{
public:
    Session() : Trap(std::is_same_v<State, jpeg_decompress_struct> ? "JPEG" : "")
    {
        Jpeg.err = jpeg_std_error(&m_errors);
        Jpeg.client_data = &Trap;
        m_errors.error_exit = [](j_common_ptr jpeg) {
            std::array<char, JMSG_LENGTH_MAX> message{};
            jpeg->err->format_message(jpeg, message.data());
            static_cast<ErrorTrap*>(jpeg->client_data)->Spring(message.data());
        };
        m_errors.output_message = [](j_common_ptr) {};
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&Jpeg)); }

    State Jpeg{};
    ErrorTrap Trap;

private:
    jpeg_error_mgr m_errors{};
};

J_COLOR_SPACE ColorSpaceOf(PixFmt format)
{
    switch (format) {
    case PixFmt::Gray:
        return JCS_GRAYSCALE;
    case PixFmt::Bgr:
        return JCS_EXT_BGR;
    case PixFmt::Bgrx:
        return JCS_EXT_BGRX;
    case PixFmt::Rgbx:
        return JCS_EXT_RGBX;
    case PixFmt::Xrgb:
        return JCS_EXT_XRGB;
    case PixFmt::Xbgr:
        return JCS_EXT_XBGR;
    default:
        return JCS_EXT_RGB;
    }
}

/// The rows of a picture as libjpeg takes them. It reads every opaque format itself; a picture with alpha is laid on
/// white a row at a time, as the converter would lay it, so that no copy of the whole picture is made.
class Rows
{
public:
    explicit Rows(const IDataVideo& frame)
        : m_frame(frame),
          m_layout(frame.GetFormatDescription()),
          m_flatten(m_layout.HasAlpha()),
          m_target(*PixFmtDescription::Find(PixFmt::Rgb))
    {
        if (!m_flatten)
            return;
        const std::size_t width = frame.GetWidth();
        m_mix.emplace(m_layout, m_target, width);
        m_row.resize(width * m_target.BytesPerPixel);
        m_alpha.resize(width);
    }

    int Components() const { return m_flatten ? m_target.BytesPerPixel : m_layout.BytesPerPixel; }
    J_COLOR_SPACE ColorSpace() const { return ColorSpaceOf(m_flatten ? m_target.Format : m_layout.Format); }

    /// Valid until the next call.
    JSAMPROW Row(std::uint32_t y)
    {
        const std::uint8_t* source = m_frame.GetPlane().Row(y);
        if (!m_flatten)
            return const_cast<JSAMPROW>(source); // Only read.
        std::fill(m_row.begin(), m_row.end(), UINT8_MAX);
        RowConverter::AlphaOf(m_layout)(source, m_alpha.data(), m_alpha.size());
        (*m_mix)(m_row.data(), source, m_alpha.data());
        return m_row.data();
    }

private:
    const IDataVideo& m_frame;
    PixFmtDescription m_layout;
    bool m_flatten;
    const PixFmtDescription& m_target;
    std::optional<RowMixer> m_mix;
    std::vector<std::uint8_t> m_row;
    std::vector<std::uint8_t> m_alpha;
};

/// Watches a decompression: limits its scans and keeps the first damage that libjpeg reads past.
struct Watch : jpeg_progress_mgr
{
    Watch() : jpeg_progress_mgr{} { progress_monitor = LimitScans; }

    /// Each scan is a pass over the whole picture yet may take only a few bytes. Real files have about ten.
    static void LimitScans(j_common_ptr common)
    {
        constexpr int kMaxScans = 256;
        if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans)
            static_cast<ErrorTrap*>(common->client_data)->SpringOwn("the JPEG file has too many scans");
    }

    std::string Damage; ///< libjpeg's words for the first damage, empty while there is none.
};

/// libjpeg only warns when pixel data is missing or wrong, and goes on with grey or with what it can resynchronise to.
/// That is kept, as a reader of a damaged card needs it, unless not even the first row of blocks of the first scan
/// could be read: then the file holds nothing of its picture.
void OnDecoderMessage(j_common_ptr common, int level)
{
    constexpr int kWarning = -1;
    if (level != kWarning)
        return;
    const auto& jpeg = *reinterpret_cast<j_decompress_ptr>(common);
    bool losesPixels = true;
    switch (common->err->msg_code) {
    case JWRN_JPEG_EOF:
        // A single Huffman scan that lacks nothing but the end marker is whole; were it not, the next case would
        // follow. An arithmetic decoder reads zeros past the end without a word, so there the end is all there is.
        if (!jpeg.progressive_mode && !jpeg.arith_code && jpeg.comps_in_scan == jpeg.num_components &&
            jpeg.input_scan_number > 0)
            return;
        break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
        break;
    case JWRN_EXTRANEOUS_DATA: // Bytes between segments, which cost no pixel where they are.
        losesPixels = false;
        break;
    default:
        return;
    }
    if (losesPixels && jpeg.input_scan_number <= 1 && jpeg.input_iMCU_row == 0)
        common->err->error_exit(common);
    if (auto& watch = *static_cast<Watch*>(jpeg.progress); watch.Damage.empty()) {
        std::array<char, JMSG_LENGTH_MAX> message{};
        common->err->format_message(common, message.data());
        watch.Damage = message.data();
    }
}

/// Every block of every component takes at least one bit in Huffman coding. An arithmetic coder can code a whole flat
/// picture in no byte at all, as its decoder reads zeros past the data: that bound is nothing.
std::uint64_t LeastBytes(const jpeg_decompress_struct& jpeg)
{
    if (jpeg.arith_code)
        return 0;
    std::uint64_t blocks = 0;
    for (int i = 0; i < jpeg.num_components; ++i)
        blocks += std::uint64_t{jpeg.comp_info[i].width_in_blocks} * jpeg.comp_info[i].height_in_blocks;
    return blocks / 8;
}

/// Files with the marker of the usual CMYK writers store 255 for no ink; the rare others store 0.
void InkToLight(const std::vector<std::uint8_t>& inks, bool inverted, const PixFmtDescription& layout,
                std::uint8_t* pixel)
{
    const unsigned flip = inverted ? 0 : UINT8_MAX;
    for (std::size_t at = 0; at < inks.size(); at += 4, pixel += layout.BytesPerPixel) {
        const auto light = [&](std::size_t ink) {
            return ToByte(std::uint64_t{inks[at + ink] ^ flip} * (inks[at + 3] ^ flip), std::uint64_t{255} * 255);
        };
        StorePixel(layout, pixel, light(0), light(1), light(2));
    }
}

/// Collects a compressor's output in memory.
class Destination : public jpeg_destination_mgr
{
public:
    Destination() : jpeg_destination_mgr{}
    {
        init_destination = [](j_compress_ptr jpeg) { Drain(jpeg, 0); };
        empty_output_buffer = [](j_compress_ptr jpeg) { return Drain(jpeg, kBufferSize); };
        term_destination = [](j_compress_ptr jpeg) { Drain(jpeg, kBufferSize - jpeg->dest->free_in_buffer); };
    }

    Ptr<Buffer> File = MakeRef<Buffer>();

private:
    static constexpr std::size_t kBufferSize = 65536;

    static boolean Drain(j_compress_ptr jpeg, std::size_t size)
    {
        auto& self = static_cast<Destination&>(*jpeg->dest);
        if (!self.File->Append(AsBytes(self.m_buffer.data(), size)))
            static_cast<ErrorTrap*>(jpeg->client_data)->SpringOwn(kOutOfMemory);
        self.next_output_byte = self.m_buffer.data();
        self.free_in_buffer = kBufferSize;
        return TRUE;
    }

    std::vector<JOCTET> m_buffer = std::vector<JOCTET>(kBufferSize);
};

/// Encodes some rows as a JPEG file of their own, with a restart marker between each row of blocks and the next.
Ptr<IBlob> EncodeStrip(const IDataVideo& frame, std::uint32_t top, std::uint32_t rows, const EncodeOptions& options)
{
    constexpr std::uint8_t kDotsPerInch = 1;
    Destination destination;
    Rows source(frame);
    Session<jpeg_compress_struct> session;
    auto& jpeg = session.Jpeg;
    session.Trap.Run([&] {
        jpeg_create_compress(&jpeg);
        jpeg.dest = &destination;
        jpeg.image_width = frame.GetWidth();
        jpeg.image_height = rows;
        jpeg.input_components = source.Components();
        jpeg.in_color_space = source.ColorSpace();
        jpeg_set_defaults(&jpeg);
        jpeg_set_quality(&jpeg, options.Quality, TRUE);
        jpeg.restart_in_rows = 1;
        if (options.Dpi > 0) {
            jpeg.density_unit = kDotsPerInch;
            jpeg.X_density = jpeg.Y_density = static_cast<UINT16>(std::min<std::uint32_t>(options.Dpi, UINT16_MAX));
        }
        jpeg_start_compress(&jpeg, TRUE);
        while (jpeg.next_scanline < rows) {
            JSAMPROW row = source.Row(top + jpeg.next_scanline);
            jpeg_write_scanlines(&jpeg, &row, 1);
        }
        jpeg_finish_compress(&jpeg);
    });
    return destination.File;
}

/// The first strip's header, given the whole height, followed by the coded data of all strips.
Ptr<IBlob> JoinStrips(const std::vector<Ptr<IBlob>>& strips, std::uint32_t height)
{
    const std::string restart = MarkerBytes(JpegMarker::LastRestart);
    const std::string end = MarkerBytes(JpegMarker::EndOfImage);

    const Bytes first = AsBytes(*strips.front());
    const Bytes header = first.substr(0, FindJpegSegment(first, JpegMarker::StartOfScan).End);
    const JpegSegment frame = FindJpegSegment(header, JpegMarker::BaselineFrame);
    const std::size_t heightAt = frame.End - frame.Payload.size() + JpegFrameHeader::kHeight;
    const std::string wholeHeight = IntBytes(height, 2, ByteOrder::Big);

    std::vector<Bytes> pieces{header.substr(0, heightAt), wholeHeight, header.substr(heightAt + wholeHeight.size())};
    for (const Ptr<IBlob>& strip : strips) {
        pieces.push_back(AsBytes(*strip).substr(header.size(), strip->GetSize() - header.size() - end.size()));
        pieces.emplace_back(strip == strips.back() ? end : restart);
    }
    return Concatenate(pieces);
}

} // namespace

FramePtr DecodeJpeg(Bytes file, const DecodeTarget& target)
{
    Watch watch;
    Session<jpeg_decompress_struct> session;
    auto& jpeg = session.Jpeg;
    jpeg.err->emit_message = OnDecoderMessage;
    session.Trap.Run([&] {
        jpeg_create_decompress(&jpeg);
        jpeg.progress = &watch;
        jpeg_mem_src(&jpeg, Data(file), file.size());
        jpeg_read_header(&jpeg, TRUE);
    });
    // A header alone, which claims what it likes, is refused before anything is allocated for it. Every scan lies
    // after the header of the first, so metadata and padding before it count for nothing.
    const Bytes scans = file.substr(file.size() - jpeg.src->bytes_in_buffer);
    if (scans.empty())
        Fail(Damaged("JPEG", "it ends before its picture data"));
    CheckClaimedSize(jpeg.image_width, jpeg.image_height, LeastBytes(jpeg), scans);

    const bool cmyk = jpeg.out_color_space == JCS_CMYK;
    FramePtr frame = NewFrame(jpeg.image_width, jpeg.image_height, target.Opaque);
    const PixFmtDescription layout = frame->GetFormatDescription();
    std::vector<std::uint8_t> inks(cmyk ? std::size_t{jpeg.image_width} * 4 : 0);
    session.Trap.Run([&] {
        jpeg.out_color_space = cmyk ? JCS_CMYK : ColorSpaceOf(target.Opaque);
        jpeg_start_decompress(&jpeg);
        while (jpeg.output_scanline < jpeg.output_height) {
            std::uint8_t* pixels = frame->GetWritablePlane().Row(jpeg.output_scanline);
            JSAMPROW row = cmyk ? inks.data() : pixels;
            jpeg_read_scanlines(&jpeg, &row, 1);
            InkToLight(inks, jpeg.saw_Adobe_marker != FALSE, layout, pixels);
        }
    });
    if (!watch.Damage.empty())
        target.Warning(Damaged("JPEG", watch.Damage) + "; opened as far as it could be read");
    return frame;
}

Ptr<IBlob> EncodeJpeg(const IDataVideo& frame, const EncodeOptions& options)
{
    // The coder forgets everything at a restart marker, so strips can be encoded side by side and joined. The markers
    // count from 0 to 7 and a row of blocks is 8 or 16 pixels high: with this height every strip continues the count.
    constexpr std::uint32_t kStripHeight = 128;

    const std::uint32_t height = frame.GetHeight();
    if (std::max(frame.GetWidth(), height) > JPEG_MAX_DIMENSION)
        Fail("the picture is too large for a JPEG file");
    std::vector<Ptr<IBlob>> strips((height + kStripHeight - 1) / kStripHeight);
    const auto encode = [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t index = begin; index < end; ++index) {
            const std::uint32_t top = index * kStripHeight;
            strips[index] = EncodeStrip(frame, top, std::min(kStripHeight, height - top), options);
        }
    };
    Core::ForEachBand(static_cast<std::uint32_t>(strips.size()), std::uint64_t{kStripHeight} * frame.GetWidth(),
                      encode);
    return JoinStrips(strips, height);
}

} // namespace Dravik::Proc::Codecs
