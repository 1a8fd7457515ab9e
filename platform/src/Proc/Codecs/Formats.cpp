/*
 * Keeps the table of image formats and finds entries in it by codec id or by the first bytes of a
 * file. ReadImageFile recognises a file by its beginning before it loads the rest, and pairs the
 * content with its entry. Entries are handed out as pointers and references into one static table,
 * which must therefore never change.
 */
#include "Proc/Codecs/Formats.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Streams.h>

#include <algorithm>

namespace Dravik::Proc::Codecs {
namespace {

using namespace std::string_view_literals;

// The length of the WebP signature. ProbeFile reads no more than this, so a longer signature in
// the table could never match there unless this grows with it.
constexpr std::size_t kLongestSignature = 12;

// A file shorter than the signature does not match, because the ranges then differ in length: 3
// bytes never match the 4 of TIFF.
bool Matches(Bytes file, Bytes signature)
{
    return std::ranges::equal(file.substr(0, signature.size()), signature,
                              [](char actual, char expected) { return expected == '?' || actual == expected; });
}

} // namespace

const std::vector<Format>& GetFormats()
{
    using Codec = Conf::IFormatCodecVideo;
    using enum PixFmt;
    // The TIFF signatures need the sv suffix, as they contain zero bytes at which a plain C string
    // would end.
    static const std::vector<Format> formats{
        {Codec::CODEC_ID_MJPEG,
         {"jpg", "jpeg", "jpe", "jfif"},
         {"\xFF\xD8"}, // What follows may be damaged, which the decoder can tell.
         DecodeJpeg,
         EncodeJpeg,
         {Rgb, Bgr, Gray, Rgbx, Bgrx, Xrgb, Xbgr, Rgba, Bgra, Argb, Abgr}}, // It lays alpha on white itself.
        {Codec::CODEC_ID_PNG, {"png"}, {"\x89PNG\r\n\x1A\n"}, DecodePng, EncodePng, {Rgb, Bgr, Rgba, Bgra, Gray}},
        {Codec::CODEC_ID_TIFF,
         {"tif", "tiff"},
         {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv},
         DecodeTiff,
         EncodeTiff,
         {Rgb, Bgr, Rgba, Bgra, Gray}},
        {Codec::CODEC_ID_BMP, {"bmp", "dib"}, {"BM"}, DecodeBmp, EncodeBmp, {Bgr, Rgb, Bgra, Rgba}},
        {Codec::CODEC_ID_PGM, {"pgm"}, {"P2", "P5"}, DecodePgm, EncodePgm, {Gray}},
        {Codec::CODEC_ID_WEBP, {"webp"}, {R"(RIFF????WEBP)"}, DecodeWebp, nullptr, {}},
    };
    return formats;
}

const Format* RecogniseFormat(Bytes file)
{
    for (const Format& format : GetFormats())
        if (std::ranges::any_of(format.Signatures, [file](Bytes signature) { return Matches(file, signature); }))
            return &format;
    return nullptr;
}

const Format* FindFormat(std::string_view codecId)
{
    const auto found = std::ranges::find(GetFormats(), codecId, &Format::CodecId);
    return found == GetFormats().end() ? nullptr : &*found;
}

const Format* ProbeFile(const ioPath& path)
{
    std::array<char, kLongestSignature> head{};
    // Read returns how many bytes it got, so a short file is compared by its real length and not
    // by the zeros after it.
    return RecogniseFormat({head.data(), Core::DataInputFile::Create(path)->Read(head.data(), head.size())});
}

ImageFile ReadImageFile(const ioPath& path)
{
    const Ptr<Core::IDataInput> input = Core::DataInputFile::Create(path);
    if (input->GetSize() == 0)
        Fail("the file is empty");
    // The probe opens the file anew, which leaves `input` at its start for the full read below.
    const Format* format = ProbeFile(path);
    if (!format)
        Fail("the file is not an image of a known format");

    Ptr<IBlob> content = MakeRef<Buffer>(input->GetSize());
    // Fewer bytes than the size reported at first mean a file that was cut short, which fails
    // rather than leaving the buffer's end unfilled.
    if (input->Read(content->GetWritableBytes().data(), content->GetSize()) != content->GetSize())
        Fail(kCutOff);
    return {*format, std::move(content)};
}

} // namespace Dravik::Proc::Codecs
