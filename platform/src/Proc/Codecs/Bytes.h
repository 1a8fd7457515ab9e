#pragma once

#include <Dravik/Core/Blob.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravik::Proc::Codecs {

/// A file in memory, or a piece of one.
using Bytes = std::string_view;

enum class ByteOrder : std::int32_t
{
    Little,
    Big
};

/// Throws Exception with `cause` as its description.
[[noreturn]] void Fail(const std::string& cause);

inline constexpr char kCutOff[] = "the file is cut off";
inline constexpr char kOutOfMemory[] = "there is not enough memory";

inline const std::uint8_t* Data(Bytes bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

inline Bytes AsBytes(const void* data, std::size_t size)
{
    return {static_cast<const char*>(data), size};
}

inline Bytes AsBytes(const IBlob& blob)
{
    return AsBytes(blob.GetBytes().data(), blob.GetSize());
}

/// A blob that can grow. Its memory comes from the allocator of frames, which for a large file is many times quicker to
/// fill than a string's.
class Buffer final : public IBlob, public RefCountImpl
{
public:
    /// The bytes are uninitialised.
    explicit Buffer(std::size_t size = 0);

    std::span<const std::uint8_t> GetBytes() const override { return {m_bytes.get(), m_size}; }
    std::span<std::uint8_t> GetWritableBytes() override { return {m_bytes.get(), m_size}; }

    /// Writes as into a file: a gap before `offset` becomes zeros. Out of memory it returns false rather than throw,
    /// because C libraries call it.
    [[nodiscard]] bool Write(std::size_t offset, Bytes bytes) noexcept;
    [[nodiscard]] bool Append(Bytes bytes) noexcept { return Write(m_size, bytes); }

    /// Makes room for `capacity` bytes at once, which saves copying the file as it grows. Pages that nothing is written
    /// to take no memory, so room for more than comes costs little.
    void Reserve(std::size_t capacity);

private:
    std::shared_ptr<std::uint8_t> m_bytes;
    std::size_t m_size;
    std::size_t m_capacity;
};

Ptr<Buffer> Concatenate(const std::vector<Bytes>& pieces);

inline bool Holds(Bytes bytes, std::uint64_t offset, std::uint64_t size)
{
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

/// Offsets and sizes come from files, so this and ReadInt check them and fail past the end.
inline Bytes Slice(Bytes bytes, std::uint64_t offset, std::uint64_t size)
{
    if (!Holds(bytes, offset, size))
        Fail(kCutOff);
    return bytes.substr(offset, size);
}

/// An unsigned integer of up to four bytes.
inline std::uint32_t ReadInt(Bytes bytes, std::uint64_t offset, std::size_t size, ByteOrder order)
{
    const std::uint8_t* data = Data(Slice(bytes, offset, size));
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = value << 8 | data[order == ByteOrder::Big ? i : size - 1 - i];
    return value;
}

/// The low `size` bytes of `value`.
inline std::string IntBytes(std::uint64_t value, std::size_t size, ByteOrder order)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[order == ByteOrder::Big ? size - 1 - i : i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string ToHex(Bytes bytes);

/// Nothing unless the whole text is pairs of hexadecimal digits.
std::optional<std::string> FromHex(std::string_view text);

/// Removes `prefix` from the front of `bytes` if it is there.
inline bool Consume(Bytes& bytes, Bytes prefix)
{
    if (!bytes.starts_with(prefix))
        return false;
    bytes.remove_prefix(prefix.size());
    return true;
}

} // namespace Dravik::Proc::Codecs
