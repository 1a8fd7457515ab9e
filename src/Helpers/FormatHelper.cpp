/*
 * Reads and writes the resolution in the headers of bitmaps and JPEG files, converting between the
 * header's units and dots per inch. The two factories at the end pick a helper by codec id and
 * turn a constructor's exception into a log line and the plain helper. A helper made from a path
 * reads the header once, in its constructor, and holds no data. One made from a blob keeps the
 * pointer, and SetResolution later patches the header bytes inside that blob. A SetResolution that
 * throws is not covered by the factories, so its caller has to handle that.
 */
#include "Helpers/FormatHelper.h"

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Numbers.h>
#include <Dravik/Core/Streams.h>
#include <Dravik/Proc/JpegDensity.h>
#include <Lumetra/Exceptions.h>

#include <boost/endian/conversion.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace Dravik::Lumetra::Helpers {

namespace {

using Bytes = std::span<const std::uint8_t>;

// A bitmap begins with a file header, then an info header whose first field is its own size.
constexpr std::size_t kBmpSignatureSize = 2;
constexpr std::size_t kBmpFileHeaderSize = 14;
// The offsets count from the start of the file header: the info header's size field takes bytes 14
// to 17, and the two densities take 38 to 41 and 42 to 45.
constexpr std::size_t kBmpInfoSizeEnd = 18;
constexpr std::size_t kBmpXPerMetre = 38;
constexpr std::size_t kBmpYPerMetre = 42;
constexpr std::size_t kBmpResolutionEnd = 46;
constexpr std::uint32_t kBmpInfoSizeWithResolution = 40;
constexpr std::string_view kBmpArraySignature = "BA";
constexpr std::string_view kBmpSignatures[] = {"BM", kBmpArraySignature, "IC", "CI", "CP"};

constexpr std::uint8_t kJpegMarker = 0xFF;
constexpr std::uint8_t kJpegStartOfImage = 0xD8;
constexpr std::uint8_t kJpegApp0 = 0xE0;
constexpr std::uint8_t kJfifId[] = {'J', 'F', 'I', 'F', 0};
constexpr std::uint8_t kJfifDotsPerInch = 1;

// An inch is 127/5000 of a metre. Both round to the nearest.
std::int32_t PerInch(std::uint32_t perMetre)
{
    // Adding half the divisor rounds instead of truncating: 2835 per metre gives 362545 / 5000 =
    // 72. The 64-bit product cannot overflow, and even the largest input gives a result that fits
    // 32 signed bits.
    return static_cast<std::int32_t>((std::uint64_t{perMetre} * 127 + 2500) / 5000);
}

std::uint32_t PerMetre(std::int32_t perInch)
{
    return static_cast<std::uint32_t>((std::int64_t{perInch} * 5000 + 64) / 127);
}

bool StartsWith(Bytes bytes, std::string_view text)
{
    return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

[[noreturn]] void ThrowNotABitmap(const std::string& why)
{
    DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("File is not a bitmap: " + why));
}

/// Throws if the bytes do not begin like a bitmap.
bool HasBmpResolution(Bytes bytes)
{
    if (bytes.size() < kBmpSignatureSize)
        ThrowNotABitmap("too short");
    if (std::ranges::none_of(kBmpSignatures, [&](std::string_view signature) { return StartsWith(bytes, signature); }))
        ThrowNotABitmap("wrong signature");
    if (bytes.size() < kBmpInfoSizeEnd)
        ThrowNotABitmap("header not found");
    // A valid bitmap may still have a shorter info header without density fields. That is no
    // error, so it gives false where the checks above throw.
    return bytes.size() > kBmpResolutionEnd &&
           boost::endian::load_little_u32(&bytes[kBmpFileHeaderSize]) >= kBmpInfoSizeWithResolution;
}

/// The five bytes of unit and densities, if the first segment is a JFIF header; otherwise nothing.
std::span<std::uint8_t> FindJfifDensity(std::span<std::uint8_t> rest)
{
    // Cuts the next bytes off the front of `rest` and returns them as a view of the same memory,
    // so what the function finally returns can be written through. Each read goes through here,
    // which makes this the one bounds check.
    const auto take = [&rest](std::size_t count) {
        if (rest.size() < count)
            throw std::runtime_error("Unexpected end of stream");
        return std::exchange(rest, rest.subspan(count)).first(count);
    };
    const auto next = [&take] { return take(1)[0]; };

    const std::uint8_t first = next();
    // The second byte is read only if the first one matched, so a single wrong byte gives an empty
    // result, not an exception.
    if (first != kJpegMarker || next() != kJpegStartOfImage)
        return {};
    // Skips anything before the next 0xFF.
    std::uint8_t marker = next();
    while (marker != kJpegMarker)
        marker = next();
    // A marker may be preceded by several 0xFF fill bytes; the first other byte is its code.
    while (marker == kJpegMarker)
        marker = next();
    if (marker != kJpegApp0)
        return {};

    take(2); // The segment's length.
    // Other data can use APP0 too, so the identifier decides, including its closing zero.
    if (!std::ranges::equal(take(std::size(kJfifId)), kJfifId))
        return {};
    take(2); // The version.
    // One byte of unit, then two bytes for each density.
    return take(5);
}

template <class Source>
std::unique_ptr<FormatHelper> CreateFormatHelper(const std::string& codecId, const Source& source,
                                                 const std::string& logPrefix)
{
    // The constructors open files and check headers, so they run inside the try. Any other codec
    // id passes both tests and gets the plain helper without a log line.
    try {
        if (codecId == Conf::IFormatCodecVideo::CODEC_ID_BMP)
            return std::make_unique<FormatHelperBmp>(source);
        if (codecId == Conf::IFormatCodecVideo::CODEC_ID_MJPEG)
            return std::make_unique<FormatHelperJpeg>(source);
    } catch (const std::exception& error) {
        const std::string description = GetDescription(error);
        LOG(WARNING) << logPrefix << (description.empty() ? "Unknown exception" : description);
    } catch (...) {
        LOG(WARNING) << logPrefix << "Unknown IO error";
    }
    return std::make_unique<FormatHelper>();
}

} // namespace

// Data that is no bitmap throws here. A bitmap without density fields leaves the pointer null,
// which turns SetResolution into a no-op.
FormatHelperBmp::FormatHelperBmp(const Ptr<IBlob>& data) : m_data(HasBmpResolution(data->GetBytes()) ? data : nullptr)
{}

FormatHelperBmp::FormatHelperBmp(const ioPath& path)
{
    // Room for two file headers and one info header, so that 54 bytes remain after an array's own
    // header is skipped. A shorter file leaves `header` at the length that was really read.
    std::array<std::uint8_t, 2 * kBmpFileHeaderSize + kBmpInfoSizeWithResolution> buffer{};
    Bytes header(buffer.data(), Core::DataInputFile::Create(path)->Read(buffer.data(), buffer.size()));

    // An array of bitmaps has a file header of its own before that of its first bitmap.
    if (StartsWith(header, kBmpArraySignature))
        header = header.subspan(std::min(kBmpFileHeaderSize, header.size()));
    if (!HasBmpResolution(header))
        return;

    const std::uint32_t x = boost::endian::load_little_u32(&header[kBmpXPerMetre]);
    const std::uint32_t y = boost::endian::load_little_u32(&header[kBmpYPerMetre]);
    // A zero in either direction states nothing, so the default pair stays. The base method is
    // named because the override only writes to a blob, and there is none here.
    if (x != 0 && y != 0)
        FormatHelper::SetResolution({PerInch(x), PerInch(y)});
}

void FormatHelperBmp::SetResolution(const Resolution& resolution)
{
    if (!m_data)
        return;
    const std::span<std::uint8_t> bytes = m_data->GetWritableBytes();
    // Bitmap fields are little-endian: 96 dots per inch become 3780 per metre, stored as C4 0E 00
    // 00.
    boost::endian::store_little_u32(&bytes[kBmpXPerMetre], PerMetre(resolution.first));
    boost::endian::store_little_u32(&bytes[kBmpYPerMetre], PerMetre(resolution.second));
}

FormatHelperJpeg::FormatHelperJpeg(const ioPath& path)
{
    const Resolution density = Proc::OpenCV::GetJpegDensity(path);
    // Both or neither: half a pair would mix a real density with a default.
    if (density.first != 0 && density.second != 0)
        FormatHelper::SetResolution(density);
}

void FormatHelperJpeg::SetResolution(const Resolution& resolution)
{
    // Kept first, so GetResolution reports the new value even when there is no blob or no JFIF
    // segment to write to.
    FormatHelper::SetResolution(resolution);
    if (!m_data)
        return;
    const std::span<std::uint8_t> density = FindJfifDensity(m_data->GetWritableBytes());
    if (density.empty())
        return;
    density[0] = kJfifDotsPerInch; // As the pair is.
    // JPEG stores numbers big-endian, so 300 becomes 01 2C. The fields have 16 bits, hence the
    // narrowing from 32.
    boost::endian::store_big_u16(&density[1], Core::SaturateCast<std::uint16_t>(resolution.first));
    boost::endian::store_big_u16(&density[3], Core::SaturateCast<std::uint16_t>(resolution.second));
}

std::unique_ptr<FormatHelper> CreateFormatHelperFromBlob(const std::string& codecId, const Ptr<IBlob>& data)
{
    return CreateFormatHelper(codecId, data, "");
}

std::unique_ptr<FormatHelper> CreateFormatHelperFromFile(const std::string& codecId, const ioPath& path)
{
    return CreateFormatHelper(codecId, path, path.utf8string() + ": ");
}

} // namespace Dravik::Lumetra::Helpers
