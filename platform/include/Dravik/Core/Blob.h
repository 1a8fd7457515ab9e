#pragma once

#include <Dravik/Core/RefCount.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Dravik {

/// A block of bytes of a fixed size, such as an encoded image.
class DRAVIK_API IBlob : public virtual IRefCountable
{
public:
    virtual std::span<const std::uint8_t> GetBytes() const = 0;
    virtual std::span<std::uint8_t> GetWritableBytes() = 0;

    std::size_t GetSize() const { return GetBytes().size(); }
};

DRAVIK_API Ptr<IBlob> CreateBlob(std::vector<std::uint8_t> bytes);

} // namespace Dravik
