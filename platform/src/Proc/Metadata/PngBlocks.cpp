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

/// Empty for a damaged stream, or one that would take `inflated` past its limit, which counts for all texts of a file.
std::string Inflate(Bytes packed, std::size_t& inflated)
{
    constexpr std::size_t kMaxInflated = std::size_t{64} << 20;
    z_stream stream{};
    stream.next_in = Data(packed);
    stream.avail_in = static_cast<uInt>(packed.size());
    int status = inflateInit(&stream);
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> release(&stream, inflateEnd);

    std::string bytes;
    std::array<Bytef, 16384> buffer{};
    while (status == Z_OK && inflated < kMaxInflated) {
        stream.next_out = buffer.data();
        stream.avail_out = buffer.size();
        status = inflate(&stream, Z_NO_FLUSH);
        bytes += AsBytes(buffer.data(), buffer.size() - stream.avail_out);
        inflated += buffer.size() - stream.avail_out;
    }
    return status == Z_STREAM_END ? bytes : std::string();
}

/// The text of a text chunk, given what follows its keyword, as the chunk has it: Latin-1 but in iTXt, UTF-8.
std::string ChunkText(Bytes type, Bytes data, std::size_t& inflated)
{
    if (type == "zTXt")
        return Inflate(SkipText(data), inflated); // The compression method 0 ends like a text.
    if (type == "iTXt" && data.size() >= 2) {
        const Bytes text = SkipText(SkipText(data.substr(2))); // After two flags, a language and a translation.
        return data[0] != 0 ? Inflate(text, inflated) : std::string(text);
    }
    return std::string(data);
}

bool IsText(Bytes type)
{
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

bool IsAscii(Bytes text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(Bytes text)
{
    constexpr unsigned char kContinuation = 0x80, kContinuationMask = 0xC0;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t size = lead < 0x80                   ? 1
                                 : lead >= 0xC2 && lead < 0xE0 ? 2
                                 : lead >= 0xE0 && lead < 0xF0 ? 3
                                 : lead >= 0xF0 && lead < 0xF5 ? 4
                                                               : 0;
        if (size == 0 || at + size > text.size())
            return false;
        for (std::size_t i = 1; i < size; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & kContinuationMask) != kContinuation)
                return false;
        at += size;
    }
    return true;
}

std::string Latin1ToUtf8(Bytes text)
{
    constexpr unsigned kLeadOfTwo = 0xC0, kContinuation = 0x80, kSixBits = 0x3F;
    std::string utf8;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80)
            utf8 += c;
        else
            utf8.append(
                {static_cast<char>(kLeadOfTwo | code >> 6), static_cast<char>(kContinuation | (code & kSixBits))});
    }
    return utf8;
}

/// The keyword of a text chunk, and its text in UTF-8.
std::pair<Bytes, std::string> ReadText(const PngText& text, std::size_t& inflated)
{
    const Bytes data = text.Data;
    const Bytes keyword = data.substr(0, data.find('\0'));
    const std::string value = ChunkText(text.Type, SkipText(data), inflated);
    return {keyword, text.Type == "iTXt" ? value : Latin1ToUtf8(value)};
}

/// A comment as a text chunk: Latin-1 unless it is UTF-8 beyond ASCII, and up to a zero byte, which no text holds.
std::string CommentChunk(Bytes comment)
{
    constexpr Bytes kKeyword = "Comment\0"sv;
    constexpr Bytes kPlainWithoutLanguage = "\0\0\0\0"sv;
    comment = comment.substr(0, comment.find('\0'));
    if (!IsAscii(comment) && IsUtf8(comment))
        return MakeChunk("iTXt", std::string(kKeyword).append(kPlainWithoutLanguage).append(comment));
    return MakeChunk("tEXt", std::string(kKeyword).append(comment));
}

class ChunkReader
{
public:
    explicit ChunkReader(Blocks& blocks) : m_blocks(blocks) {}

    static bool Wants(Bytes type)
    {
        return type == "eXIf" || type == "iCCP" || type == "pHYs" || IsText(type) || FindColourChunk(type) != nullptr;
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
            // A name, then the compression method 0.
            m_blocks.IccProfile = Inflate(SkipText(SkipText(data)), m_inflated);
        } else if (type == "pHYs" && data.size() == kDensitySize) {
            m_density = HeaderDensity{ReadInt(data, 0, 4, ByteOrder::Big), ReadInt(data, 4, 4, ByteOrder::Big),
                                      static_cast<std::uint8_t>(ReadInt(data, 8, 1, ByteOrder::Big))};
        } else if (Consume(data, kXmpKeyword)) {
            m_blocks.Xmp = ChunkText(type, data, m_inflated);
        } else if (Consume(data, "Raw profile type xmp\0"sv)) {
            m_blocks.Xmp = DecodeRawProfile(ChunkText(type, data, m_inflated));
        } else if (Consume(data, "Raw profile type exif\0"sv) || Consume(data, "Raw profile type APP1\0"sv)) {
            if (m_blocks.Tags.IsEmpty())
                m_blocks.Tags = ParseExif(DecodeRawProfile(ChunkText(type, data, m_inflated)));
        } else if (IsText(type) && !data.starts_with("Raw profile type ") && !data.starts_with("exif:")) {
            // Other raw profiles hold IPTC, whose place a PNG file lacks, or resources that show the old picture.
            // ImageMagick repeats EXIF values in texts named for them, an old thumbnail's too, which would say
            // otherwise than the EXIF once that is edited.
            m_blocks.PngTexts.push_back({std::string(type), std::string(data)});
        }
    }

    /// The file's own resolution outranks a copy in its EXIF, whichever came first.
    void Finish()
    {
        if (m_density)
            SetPngDensity(m_blocks.Tags, *m_density);
    }

private:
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
    // The comments, which the host may have set, take the place of a PNG original's own.
    for (const std::string& comment : fitted.Comments)
        out += CommentChunk(comment);
    for (const auto& [type, data] : fitted.PngTexts)
        if (fitted.Comments.empty() || !Bytes(data).starts_with("Comment\0"sv))
            out += MakeChunk(type, data);
    pieces.insert(pieces.begin(), out);
    return Concatenate(pieces);
}

void AddPngTexts(Blocks& blocks, bool comments)
{
    // The keywords of PNG whose meaning is that of a tag. Title, Source, Creation Time (free text, where EXIF has a
    // form of its own), Disclaimer, Warning and keywords of writers' own have no such place.
    static constexpr std::pair<Bytes, ExifTag> kTagged[] = {
        {"Description", {{Directory::Image, 0x010E}, FieldType::Ascii}},
        {"Author", {{Directory::Image, 0x013B}, FieldType::Ascii}},
        {"Copyright", {{Directory::Image, 0x8298}, FieldType::Ascii}},
        {"Software", {{Directory::Image, 0x0131}, FieldType::Ascii}},
    };
    const bool hadComments = !blocks.Comments.empty();
    std::size_t inflated = 0;
    for (const PngText& text : blocks.PngTexts) {
        auto [keyword, value] = ReadText(text, inflated);
        value.erase(std::min(value.size(), value.find('\0')));
        if (value.empty())
            continue;
        if (keyword == "Comment") {
            if (comments && !hadComments)
                blocks.Comments.push_back(std::move(value));
            continue;
        }
        for (const auto& [name, tag] : kTagged)
            if (keyword == name && !blocks.Tags.Has(tag))
                blocks.Tags.SetText(tag, value);
    }
}

} // namespace Dravik::Proc::Metadata
