#include "Proc/Codecs/Bytes.h"

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/System.h>

#include <boost/algorithm/hex.hpp>

namespace Dravik::Proc::Codecs {
namespace {

class LargeBlob final : public IBlob, public RefCountImpl
{
public:
    explicit LargeBlob(std::size_t size) : m_bytes(Core::AllocatePixels(size)), m_size(size) {}

    std::span<const std::uint8_t> GetBytes() const override { return {m_bytes.get(), m_size}; }
    std::span<std::uint8_t> GetWritableBytes() override { return {m_bytes.get(), m_size}; }

private:
    std::shared_ptr<std::uint8_t> m_bytes;
    std::size_t m_size;
};

} // namespace

void Fail(const std::string& cause)
{
    DRAVIK_THROW(Exception() << TagDescription(cause));
}

Ptr<IBlob> NewBlob(std::size_t size)
{
    return MakeRef<LargeBlob>(size);
}

Ptr<IBlob> Concatenate(const std::vector<Bytes>& pieces)
{
    std::size_t size = 0;
    for (const Bytes piece : pieces)
        size += piece.size();

    Ptr<IBlob> blob = NewBlob(size);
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
