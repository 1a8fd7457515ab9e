#pragma once

#include <cstdint>

namespace Dravik::Lumetra {

/// The range of a frame's alpha values. Without an alpha channel the range is empty: `Min` lies above `Max`.
struct AlphaStatistics
{
    bool Found = false;
    std::uint8_t Min = 255;
    std::uint8_t Max = 0;

    bool operator==(const AlphaStatistics&) const = default;
};

} // namespace Dravik::Lumetra
