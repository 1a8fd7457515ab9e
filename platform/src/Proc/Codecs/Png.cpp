#include "Proc/Codecs/Codec.h"
#include "Proc/Codecs/Resolution.h"

#include <Dravik/Core/Parallel.h>

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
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

constexpr char kIdat[] = "IDAT";
constexpr char kIend[] = "IEND";
/// The start of a zlib stream of a window of 32 KiB that says it was made quickly.
constexpr char kZlibHeader[] = {0x78, 0x5E};
constexpr std::uint8_t kPaeth = 4;

/// The length and the type of a chunk.
std::string ChunkStart(std::size_t size, const char* type)
{
    return IntBytes(size, 4, ByteOrder::Big) + type;
}

/// The CRC that ends a chunk, of its type and data.
std::uint32_t ChunkCheck(const char* type, Bytes data)
{
    const std::uint32_t ofType = libdeflate_crc32(0, type, 4);
    // Without data, libdeflate would give the check's starting value.
    return data.empty() ? ofType : libdeflate_crc32(ofType, data.data(), data.size());
}

/// Each sample less the one that the Paeth predictor expects from its left, upper and upper left neighbours, which
/// photographs take best of the filters. The first pixel has no neighbours to its left.
void PaethFilter(const std::uint8_t* row, const std::uint8_t* up, std::size_t size, std::size_t step, std::uint8_t* out)
{
    for (std::size_t i = 0; i < size; ++i) {
        const int left = i < step ? 0 : row[i - step];
        const int above = up[i];
        const int corner = i < step ? 0 : up[i - step];
        const int toLeft = std::abs(above - corner);
        const int toAbove = std::abs(left - corner);
        const int toCorner = std::abs(left + above - 2 * corner);
        const int expected = toLeft <= toAbove && toLeft <= toCorner ? left : toAbove <= toCorner ? above : corner;
        out[i] = static_cast<std::uint8_t>(row[i] - expected);
    }
}

/// A band of rows, filtered and deflated on its own, to be written as one chunk.
struct DeflatedRows
{
    std::vector<std::uint8_t> Deflated;
    std::uint32_t Check = 0;     ///< Of the chunk.
    std::uint32_t RowsCheck = 0; ///< Of the filtered rows, for the stream's check.
    std::size_t RowBytes = 0;    ///< Of the filtered rows.
};

/// A deflate stream of raw blocks that ends at a byte boundary, so that the next band's stream can follow it, or ends
/// the whole stream.
class BandDeflater
{
public:
    BandDeflater()
    {
        constexpr int kRawWindowBits = -15;
        constexpr int kMemoryLevel = 8;
        if (deflateInit2(&m_stream, kDeflateLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw std::bad_alloc();
    }
    BandDeflater(const BandDeflater&) = delete;
    BandDeflater& operator=(const BandDeflater&) = delete;
    ~BandDeflater() { deflateEnd(&m_stream); }

    void Add(const std::uint8_t* bytes, std::size_t size, int flush, std::vector<std::uint8_t>& out)
    {
        constexpr std::size_t kLeastRoom = 1 << 16;
        m_stream.next_in = const_cast<std::uint8_t*>(bytes);
        m_stream.avail_in = static_cast<uInt>(size);
        do {
            const std::size_t done = out.size();
            out.resize(done + std::max(kLeastRoom, done / 2));
            m_stream.next_out = out.data() + done;
            m_stream.avail_out = static_cast<uInt>(out.size() - done);
            deflate(&m_stream, flush);
            out.erase(out.end() - static_cast<std::ptrdiff_t>(m_stream.avail_out), out.end()); // What it left unused.
        } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
    }

private:
    z_stream m_stream{};
};

/// Filters and deflates the rows in bands on all processors, a group of bands at a time, and hands the bands to
/// `write` in order.
void DeflateRows(const IDataVideo& frame, bool clear, const std::function<void(const DeflatedRows&)>& write)
{
    constexpr std::uint64_t kGroupBytes = std::uint64_t{32} << 20;
    constexpr std::uint32_t kBandRows = 64; // Bands of a megabyte or so deflate as well as the whole.
    const PixFmtDescription layout = frame.GetFormatDescription();
    const std::size_t rowBytes = frame.GetPlane().Width;
    const std::uint32_t height = frame.GetHeight();
    // Rows in the file's order can be taken from the frame as they are.
    const bool asTheyAre = !clear && !IsBlueFirst(layout);
    const auto groupRows = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(kGroupBytes / rowBytes / kBandRows, 1) * kBandRows, height));

    std::vector<DeflatedRows> bands((groupRows + kBandRows - 1) / kBandRows);
    for (std::uint32_t first = 0; first < height; first += groupRows) {
        const std::uint32_t rows = std::min(groupRows, height - first);
        const std::uint32_t count = (rows + kBandRows - 1) / kBandRows;
        Core::ForEachBand(
            count, std::uint64_t{frame.GetWidth()} * kBandRows, [&](std::uint32_t begin, std::uint32_t end) {
                BandDeflater deflater;
                std::vector<std::uint8_t> copies(asTheyAre ? 0 : 2 * rowBytes);
                const std::vector<std::uint8_t> blank(rowBytes, 0);
                std::vector<std::uint8_t> filtered(rowBytes + 1);
                filtered[0] = kPaeth;
                const auto fileRow = [&](std::uint32_t y) -> const std::uint8_t* {
                    if (asTheyAre)
                        return frame.GetPlane().Row(y);
                    std::uint8_t* copy = &copies[rowBytes * (y % 2)];
                    CopyRow(frame, y, false, copy, clear);
                    return copy;
                };
                for (std::uint32_t band = begin; band < end; ++band) {
                    DeflatedRows& out = bands[band];
                    out.Deflated.clear();
                    out.RowsCheck = libdeflate_adler32(1, nullptr, 0);
                    const std::uint32_t top = first + band * kBandRows;
                    const std::uint32_t bottom = std::min(top + kBandRows, first + rows);
                    const std::uint8_t* up = top == 0 ? blank.data() : fileRow(top - 1);
                    for (std::uint32_t y = top; y < bottom; ++y) {
                        const std::uint8_t* row = fileRow(y);
                        PaethFilter(row, up, rowBytes, layout.BytesPerPixel, &filtered[1]);
                        out.RowsCheck = libdeflate_adler32(out.RowsCheck, filtered.data(), filtered.size());
                        const bool last = y + 1 == height;
                        deflater.Add(filtered.data(), filtered.size(),
                                     y + 1 < bottom ? Z_NO_FLUSH
                                     : last         ? Z_FINISH
                                                    : Z_SYNC_FLUSH,
                                     out.Deflated);
                        up = row;
                    }
                    out.RowBytes = filtered.size() * (bottom - top);
                    out.Check = ChunkCheck(kIdat, AsBytes(out.Deflated.data(), out.Deflated.size()));
                }
            });
        for (std::uint32_t band = 0; band < count; ++band)
            write(bands[band]);
    }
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
    constexpr std::size_t kHeaderBytes = 1 << 16;
    const PixFmtDescription layout = frame.GetFormatDescription();
    auto file = MakeRef<Buffer>();
    // The rows deflated seldom take more than the picture does.
    file->Reserve((std::size_t{frame.GetPlane().Width} + 1) * frame.GetHeight() + kHeaderBytes);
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
        png_write_info(png, session.Info);
    });
    // libpng writes straight through to the file, so the picture's chunks can follow what it has written.
    const bool clear = options.ClearTransparent && layout.HasAlpha();
    const auto append = [&](Bytes bytes) {
        if (!file->Append(bytes))
            Fail(kOutOfMemory);
    };
    const auto appendChunk = [&](const char* type, Bytes data) {
        append(ChunkStart(data.size(), type));
        append(data);
        append(IntBytes(ChunkCheck(type, data), 4, ByteOrder::Big));
    };
    // The stream's start, its bands and its check each take chunks of their own.
    appendChunk(kIdat, Bytes(kZlibHeader, sizeof kZlibHeader));
    std::uint32_t check = libdeflate_adler32(1, nullptr, 0);
    DeflateRows(frame, clear, [&](const DeflatedRows& rows) {
        append(ChunkStart(rows.Deflated.size(), kIdat));
        append(AsBytes(rows.Deflated.data(), rows.Deflated.size()));
        append(IntBytes(rows.Check, 4, ByteOrder::Big));
        check = static_cast<std::uint32_t>(adler32_combine(check, rows.RowsCheck, static_cast<z_off_t>(rows.RowBytes)));
    });
    appendChunk(kIdat, IntBytes(check, 4, ByteOrder::Big));
    appendChunk(kIend, {});
    return file;
}

} // namespace Dravik::Proc::Codecs
