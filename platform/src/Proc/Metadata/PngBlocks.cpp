#include "Proc/Metadata/Blocks.h"
#include "Proc/Metadata/Density.h"
#include "Proc/Metadata/Xmp.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using namespace std::string_view_literals;

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChunkOverhead = 12; // Length and type before the data, a checksum after it.
constexpr Bytes kXmpKeyword = "XML:com.adobe.xmp\0"sv;

/// The data of the chunk that starts at `offset`.
Bytes ChunkData(Bytes file, std::size_t offset)
{
    return Slice(file, offset + 8, ReadInt(file, offset, 4, ByteOrder::Big));
}

std::string MakeChunk(Bytes type, Bytes data)
{
    const std::string checked = std::string(type).append(data);
    return IntBytes(data.size(), 4, ByteOrder::Big) + checked +
           IntBytes(crc32_z(0, Data(checked), checked.size()), 4, ByteOrder::Big);
}

/// What follows the first zero byte.
Bytes SkipText(Bytes bytes)
{
    const std::size_t end = bytes.find('\0');
    return end == Bytes::npos ? Bytes() : bytes.substr(end + 1);
}

std::string Deflate(Bytes bytes)
{
    uLongf size = compressBound(bytes.size());
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, Data(bytes), bytes.size()) != Z_OK)
        Fail("the colour profile cannot be compressed");
    packed.resize(size);
    return packed;
}

/// Before PNG had chunks for them, EXIF and XMP went into text chunks: a name line, a size line and lines of hex.
std::string DecodeRawProfile(Bytes text)
{
    for (int line = 0; line < 3; ++line) // The text begins with an empty line.
        text.remove_prefix(text.find('\n') + 1);
    std::string digits(text);
    std::erase(digits, '\n');
    return FromHex(digits).value_or("");
}

const PngColourChunk* FindColourChunk(Bytes type)
{
    const auto* found = std::ranges::find(kPngColourChunks, type, &PngColourChunk::Type);
    return found == kPngColourChunks.end() ? nullptr : found;
}

class ChunkReader
{
public:
    explicit ChunkReader(Blocks& blocks) : m_blocks(blocks) {}

    static bool Wants(Bytes type)
    {
        return type == "eXIf" || type == "iCCP" || type == "pHYs" || type == "iTXt" || type == "tEXt" ||
               type == "zTXt" || FindColourChunk(type) != nullptr;
    }

    void Read(Bytes type, Bytes data)
    {
        constexpr std::size_t kDensitySize = 9; // Two densities and a unit.
        if (const PngColourChunk* colour = FindColourChunk(type)) {
            if (data.size() == colour->Size)
                m_blocks.*colour->Data = data;
        } else if (type == "eXIf") {
            m_blocks.Tags = ParseExif(data);
        } else if (type == "iCCP") {
            m_blocks.IccProfile = Inflate(SkipText(SkipText(data))); // A name, then the compression method 0.
        } else if (type == "pHYs" && data.size() == kDensitySize) {
            m_density = HeaderDensity{ReadInt(data, 0, 4, ByteOrder::Big), ReadInt(data, 4, 4, ByteOrder::Big),
                                      static_cast<std::uint8_t>(ReadInt(data, 8, 1, ByteOrder::Big))};
        } else if (Consume(data, kXmpKeyword)) {
            m_blocks.Xmp = Text(type, data);
        } else if (Consume(data, "Raw profile type xmp\0"sv)) {
            m_blocks.Xmp = DecodeRawProfile(Text(type, data));
        } else if (Consume(data, "Raw profile type exif\0"sv) || Consume(data, "Raw profile type APP1\0"sv)) {
            if (m_blocks.Tags.IsEmpty())
                m_blocks.Tags = ParseExif(DecodeRawProfile(Text(type, data)));
        }
    }

    /// The file's own resolution outranks a copy in its EXIF, whichever came first.
    void Finish()
    {
        if (m_density)
            SetPngDensity(m_blocks.Tags, *m_density);
    }

private:
    /// The text of a text chunk, given what follows its keyword.
    std::string Text(Bytes type, Bytes data)
    {
        if (type == "zTXt")
            return Inflate(SkipText(data));
        if (type == "iTXt" && data.size() >= 2) {
            const Bytes text = SkipText(SkipText(data.substr(2))); // After two flags, a language and a translation.
            return data[0] != 0 ? Inflate(text) : std::string(text);
        }
        return std::string(data);
    }

    /// Empty for a damaged stream.
    std::string Inflate(Bytes packed)
    {
        z_stream stream{};
        stream.next_in = Data(packed);
        stream.avail_in = static_cast<uInt>(packed.size());
        int status = inflateInit(&stream);
        const std::unique_ptr<z_stream, decltype(&inflateEnd)> release(&stream, inflateEnd);

        std::string bytes;
        std::array<Bytef, 16384> buffer{};
        while (status == Z_OK && m_inflated < kMaxInflated) {
            stream.next_out = buffer.data();
            stream.avail_out = buffer.size();
            status = inflate(&stream, Z_NO_FLUSH);
            bytes += AsBytes(buffer.data(), buffer.size() - stream.avail_out);
            m_inflated += buffer.size() - stream.avail_out;
        }
        return status == Z_STREAM_END ? bytes : std::string();
    }

    static constexpr std::size_t kMaxInflated = std::size_t{64} << 20; // For all chunks together.

    Blocks& m_blocks;
    std::size_t m_inflated = 0;
    std::optional<HeaderDensity> m_density;
};

/// The chunks, each whole, without those of `type`, as runs of `chunks` itself: a picture's chunks are most of a
/// file, which is not copied until the copy is made.
std::vector<Bytes> WithoutChunk(Bytes chunks, Bytes type)
{
    std::vector<Bytes> kept;
    std::size_t run = 0, at = 0;
    while (Holds(chunks, at, kChunkOverhead)) {
        const std::size_t size = std::min(kChunkOverhead + ReadInt(chunks, at, 4, ByteOrder::Big), chunks.size() - at);
        if (chunks.substr(at + 4, 4) == type) {
            kept.push_back(chunks.substr(run, at - run));
            run = at + size;
        }
        at += size;
    }
    kept.push_back(chunks.substr(run, at - run));
    return kept;
}

} // namespace

void ReadPngBlocks(Bytes file, Blocks& blocks)
{
    ChunkReader reader(blocks);
    for (std::size_t at = kSignatureSize; Holds(file, at, kChunkOverhead);) {
        const std::size_t size = kChunkOverhead + ReadInt(file, at, 4, ByteOrder::Big);
        const Bytes type = file.substr(at + 4, 4);
        if (!Holds(file, at, size) || type == "IEND")
            break;
        // Building the chunk anew verifies its checksum.
        if (ChunkReader::Wants(type) && MakeChunk(type, ChunkData(file, at)) == file.substr(at, size))
            reader.Read(type, ChunkData(file, at));
        at += size;
    }
    reader.Finish();
}

Ptr<IBlob> EmbedInPng(Bytes image, const Blocks& blocks)
{
    constexpr std::size_t kColorType = 9;
    constexpr std::uint32_t kHasColor = 2;
    const Bytes header = ChunkData(image, kSignatureSize);
    const std::uint32_t width = ReadInt(header, 0, 4, ByteOrder::Big);
    const std::uint32_t height = ReadInt(header, 4, 4, ByteOrder::Big);
    Blocks fitted =
        FitToPicture(blocks, width, height, (ReadInt(header, kColorType, 1, ByteOrder::Big) & kHasColor) == 0);
    AddPictureSize(fitted.Tags, width, height);

    std::string out(Slice(image, 0, kSignatureSize + kChunkOverhead + header.size()));
    // The encoder's density gives way to what the tags say, or to nothing when they state a density that the chunk
    // cannot hold.
    const bool tagsDecide = StatesResolution(fitted.Tags);
    const Bytes chunks = image.substr(out.size());
    std::vector<Bytes> pieces = tagsDecide ? WithoutChunk(chunks, "pHYs") : std::vector<Bytes>{chunks};
    if (const std::optional<HeaderDensity> density = PngDensity(fitted.Tags); tagsDecide && density) {
        out += MakeChunk("pHYs", IntBytes(density->X, 4, ByteOrder::Big) + IntBytes(density->Y, 4, ByteOrder::Big) +
                                     IntBytes(density->Unit, 1, ByteOrder::Big));
    }
    // Like every chunk written here, they must come before the pixels.
    for (const PngColourChunk& colour : kPngColourChunks)
        if ((fitted.*colour.Data).size() == colour.Size)
            out += MakeChunk(colour.Type, fitted.*colour.Data);
    if (!fitted.IccProfile.empty())
        out += MakeChunk("iCCP", std::string("ICC profile\0\0"sv) + Deflate(fitted.IccProfile));
    if (!fitted.Tags.IsEmpty())
        out += MakeChunk("eXIf", fitted.Tags.Write());
    // One chunk holds any length, and so the extension of a JPEG original too.
    if (const std::string xmp = MergeXmp(fitted.Xmp, fitted.XmpExtension); !xmp.empty()) {
        constexpr Bytes kPlainWithoutLanguage = "\0\0\0\0"sv;
        out += MakeChunk("iTXt", std::string(kXmpKeyword).append(kPlainWithoutLanguage).append(xmp));
    }
    pieces.insert(pieces.begin(), out);
    return Concatenate(pieces);
}

} // namespace Dravik::Proc::Metadata
