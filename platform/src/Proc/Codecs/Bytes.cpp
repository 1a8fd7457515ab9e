/*
 * Holds the byte helpers that need no inlining: failing with a description, a growing buffer,
 * joining pieces and hexadecimal text. The buffer tracks its size apart from its capacity, and
 * both ways of growing allocate a new block and copy the used bytes over.
 */
#include "Proc/Codecs/Bytes.h"

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/System.h>

#include <boost/algorithm/hex.hpp>

#include <algorithm>
#include <utility>

namespace Dravik::Proc::Codecs {

void Fail(const std::string& cause)
{
    DRAVIK_THROW(Exception() << TagDescription(cause));
}

Buffer::Buffer(std::size_t size) : m_bytes(Core::AllocatePixels(size)), m_size(size), m_capacity(size) {}

bool Buffer::Write(std::size_t offset, Bytes bytes) noexcept
{
    const std::size_t end = offset + bytes.size();
    if (end > m_capacity) {
        try {
            // Doubling keeps the number of copies low over many small appends. The allocation runs
            // before the exchange, so if it throws, the old bytes stay in place.
            const std::shared_ptr<std::uint8_t> old = std::exchange(m_bytes, Core::AllocatePixels(2 * end));
            std::copy_n(old.get(), m_size, m_bytes.get());
            m_capacity = 2 * end;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Writing one byte at offset 5 of a 3-byte buffer clears bytes 3 and 4.
    if (offset > m_size)
        std::fill(m_bytes.get() + m_size, m_bytes.get() + offset, 0);
    std::copy_n(Data(bytes), bytes.size(), m_bytes.get() + offset);
    // Overwriting earlier bytes must not shorten the file.
    m_size = std::max(m_size, end);
    return true;
}

// Unlike Write, this lets an allocation failure through as an exception.
void Buffer::Reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    const std::shared_ptr<std::uint8_t> old = std::exchange(m_bytes, Core::AllocatePixels(capacity));
    std::copy_n(old.get(), m_size, m_bytes.get());
    m_capacity = capacity;
}

Ptr<Buffer> Concatenate(const std::vector<Bytes>& pieces)
{
    std::size_t size = 0;
    for (const Bytes piece : pieces)
        size += piece.size();

    auto blob = MakeRef<Buffer>(size);
    auto* out = reinterpret_cast<char*>(blob->GetWritableBytes().data());
    for (const Bytes piece : pieces)
        out += piece.copy(out, piece.size());
    return blob;
}

std::string ToHex(Bytes bytes)
{
    std::string text;
    boost::algorithm::hex(bytes, std::back_inserter(text));
    return text;
}

std::optional<std::string> FromHex(std::string_view text)
{
    try {
        return boost::algorithm::unhex(std::string(text));
    } catch (const boost::algorithm::hex_decode_error&) {
        return std::nullopt;
    }
}

} // namespace Dravik::Proc::Codecs
