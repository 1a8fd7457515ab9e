#pragma once

#include "Proc/Codecs/Bytes.h"

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Tavrin/FormatSettings.h>

#include <array>
#include <csetjmp>
#include <functional>

namespace Dravik::Proc::Codecs {

/// The formats that a decoder gives colour pictures in. It may give an opaque grey one as PixFmt::Gray.
struct DecodeTarget
{
    PixFmt Opaque = PixFmt::Rgb;     ///< Rgb or Bgr.
    PixFmt WithAlpha = PixFmt::Rgba; ///< Rgba or Bgra.
    /// Told of damage that the decoder has read past, giving what it could of the picture. Unset, it logs a warning.
    std::function<void(const std::string& damage)> Warn;

    PixFmt For(bool hasAlpha) const { return hasAlpha ? WithAlpha : Opaque; }
    void Warning(const std::string& damage) const;
};

/// What a decoding library says of its data, after the words that tell whose file it is and that it is damaged.
std::string Damaged(std::string_view format, std::string_view message);

struct EncodeOptions
{
    int Quality = Tavrin::JpegFormatSettings::kDefaultQuality;
    std::uint32_t Dpi = 0; ///< 0 for none.
    std::string Compression = Tavrin::CompressionSettings::kDefaultAlgorithm;
    /// Fully transparent pixels go into the file as transparent white, so that the colours they had do not survive.
    bool ClearTransparent = false;
};

// Decoders take a whole file; encoders take the pixel formats that their entry in Formats.cpp lists. All of them throw
// Exception with the cause.
FramePtr DecodeBmp(Bytes file, const DecodeTarget& target);
FramePtr DecodeJpeg(Bytes file, const DecodeTarget& target);
FramePtr DecodePgm(Bytes file, const DecodeTarget& target);
FramePtr DecodePng(Bytes file, const DecodeTarget& target);
FramePtr DecodeTiff(Bytes file, const DecodeTarget& target);
FramePtr DecodeWebp(Bytes file, const DecodeTarget& target);

Ptr<IBlob> EncodeBmp(const IDataVideo& frame, const EncodeOptions& options);
Ptr<IBlob> EncodeJpeg(const IDataVideo& frame, const EncodeOptions& options);
Ptr<IBlob> EncodePgm(const IDataVideo& frame, const EncodeOptions& options);
Ptr<IBlob> EncodePng(const IDataVideo& frame, const EncodeOptions& options);
Ptr<IBlob> EncodeTiff(const IDataVideo& frame, const EncodeOptions& options);

// What the codecs share.

inline FramePtr NewFrame(std::uint32_t width, std::uint32_t height, PixFmt format)
{
    return DataVideoFF::Create(format, {width, height});
}

inline bool IsBlueFirst(const PixFmtDescription& layout)
{
    return layout.Blue < layout.Red;
}

inline void StorePixel(const PixFmtDescription& layout, std::uint8_t* pixel, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue, std::uint8_t alpha = UINT8_MAX)
{
    pixel[layout.Red] = red;
    pixel[layout.Green] = green;
    pixel[layout.Blue] = blue;
    if (layout.HasAlpha())
        pixel[layout.Alpha] = alpha;
}

/// Copies a row of a frame, exchanging red and blue unless they are in the order asked for. With `clearTransparent`,
/// fully transparent pixels become transparent white.
void CopyRow(const IDataVideo& frame, std::uint32_t y, bool blueFirst, void* destination,
             bool clearTransparent = false);

/// Scales a sample of the range 0 to `max` to a byte, rounding.
inline std::uint8_t ToByte(std::uint64_t sample, std::uint64_t max)
{
    return static_cast<std::uint8_t>((sample * UINT8_MAX + max / 2) / max);
}

/// For PNG and TIFF. The usual 6 takes several times as long, for a photograph that is little smaller.
inline constexpr int kDeflateLevel = 2;

/// How many times smaller than its input a deflate stream can be.
inline constexpr std::uint64_t kBestDeflateRatio = 1032;

/// Refuses, before anything is allocated for it, a picture that is empty, too large, or that would take at least
/// `leastBytes` to store when the file is shorter than that.
void CheckClaimedSize(std::uint64_t width, std::uint64_t height, std::uint64_t leastBytes, Bytes file);

/// libjpeg and libpng report an error through a callback that must not return. This turns it into an exception without
/// unwinding through their C code.
class ErrorTrap
{
public:
    /// A trap for a decoder names the format of the file, whose damage the library's messages then describe. One for an
    /// encoder has none: what goes wrong there is no fault of a file.
    explicit ErrorTrap(std::string_view format = {}) : m_format(format) {}

    /// Runs library calls. A jump out of `calls` runs no destructors, so it must not own anything.
    void Run(const std::function<void()>& calls);

    /// For the library's callback, during Run: makes that fail with the library's `message`.
    [[noreturn]] void Spring(const char* message) { Jump(message, true); }
    /// The same with a message of our own, which says all that there is to say.
    [[noreturn]] void SpringOwn(const char* message) { Jump(message, false); }

private:
    [[noreturn]] void Jump(const char* message, bool fromLibrary);

    std::string_view m_format;
    bool m_fromLibrary = false;
    std::jmp_buf m_resume{};
    std::array<char, 256> m_message{};
};

} // namespace Dravik::Proc::Codecs
