/*
 * Gives decoders and encoders their shared steps: copying rows in a wanted byte order, refusing
 * impossible sizes and turning library errors into exceptions. DecodeJpeg checks the claimed size
 * before it allocates a frame. Library calls go through ErrorTrap::Run, and a callback within them
 * jumps back there, where the exception is thrown.
 */
#include "Proc/Codecs/Codec.h"

#include <glog/logging.h>

#include <cstring>

namespace Dravik::Proc::Codecs {

void CopyRow(const IDataVideo& frame, std::uint32_t y, bool blueFirst, void* destination, bool clearTransparent)
{
    const PixFmtDescription layout = frame.GetFormatDescription();
    const std::size_t size = frame.GetPlane().Width;
    auto* row = static_cast<std::uint8_t*>(std::memcpy(destination, frame.GetPlane().Row(y), size));
    const std::size_t step = layout.BytesPerPixel;
    // The loop ends on an exact match, so the row must hold a whole number of pixels.
    if (clearTransparent && layout.HasAlpha())
        for (std::uint8_t* pixel = row; pixel != row + size; pixel += step)
            if (pixel[layout.Alpha] == 0)
                pixel[layout.Red] = pixel[layout.Green] = pixel[layout.Blue] = UINT8_MAX;
    if (layout.Format != PixFmt::Gray && IsBlueFirst(layout) != blueFirst) {
        // Red and blue are the first and third bytes, or the second and fourth.
        const std::size_t first = std::min(layout.Red, layout.Blue);
        for (std::size_t at = first; at < size; at += step)
            std::swap(row[at], row[at + 2]);
    }
}

void CheckClaimedSize(std::uint64_t width, std::uint64_t height, std::uint64_t leastBytes, Bytes file)
{
    const std::string claim = "the header claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0)
        Fail(claim);
    // The sides are tested first, so the product is formed only from values within their limit.
    if (std::max(width, height) > DataVideoFF::kMaxSide || width * height > DataVideoFF::kMaxPixels)
        Fail(claim + ", more than can be opened");
    if (leastBytes > file.size())
        Fail(claim + ", more than the file can hold");
}

void DecodeTarget::Warning(const std::string& damage) const
{
    if (Warn)
        Warn(damage);
    else
        LOG(WARNING) << damage;
}

std::string Damaged(std::string_view format, std::string_view message)
{
    return "the " + std::string(format) + " file is damaged: " + std::string(message);
}

void ErrorTrap::Run(const std::function<void()>& calls)
{
    // setjmp gives 0 at first and 1 after Jump, so Fail throws from this frame and not through the
    // library's. The message is kept in members, because a local changed after setjmp could lose
    // its value.
    if (setjmp(m_resume) != 0) // NOLINT(cert-err52-cpp)
        Fail(m_fromLibrary && !m_format.empty() ? Damaged(m_format, m_message.data()) : m_message.data());
    calls();
}

void ErrorTrap::Jump(const char* message, bool fromLibrary)
{
    m_fromLibrary = fromLibrary;
    // The message may lie in the callback's stack frame, which the jump discards, so it is copied
    // first. Of 300 characters 255 are kept, with the terminator at index 255.
    m_message.at(std::string_view(message).copy(m_message.data(), m_message.size() - 1)) = '\0';
    std::longjmp(m_resume, 1); // NOLINT(cert-err52-cpp)
}

} // namespace Dravik::Proc::Codecs
