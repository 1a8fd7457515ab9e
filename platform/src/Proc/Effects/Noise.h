#pragma once

#include "Proc/Effects/Rgb.h"

#include <cstdint>

namespace Dravik::Proc {

/// Random numbers that depend on a seed and a place alone, so that neither bands nor threads can change a picture.
class Noise
{
public:
    explicit constexpr Noise(int seed) : m_key(Scramble(static_cast<std::uint32_t>(seed) + kOdd)) {}

    /// From 0 up to, not including, 1.
    constexpr float Uniform(int x, int y = 0) const
    {
        return static_cast<float>(static_cast<int>(Bits(x, y) >> 8)) / (1 << 24);
    }

    /// Close to normal, with a deviation of 1: the sum of four random bytes.
    constexpr float Gaussian(int x, int y) const
    {
        constexpr int kMean = 510;
        constexpr float kDeviation = 147.8F;
        const std::uint32_t bits = Bits(x, y);
        const auto sum = static_cast<int>((bits & 0xFF) + (bits >> 8 & 0xFF) + (bits >> 16 & 0xFF) + (bits >> 24));
        return static_cast<float>(sum - kMean) / kDeviation;
    }

    /// Another pattern, unrelated to this one.
    constexpr Noise Next() const { return Noise(static_cast<int>(m_key)); }

private:
    static constexpr std::uint32_t kOdd = 0x9E3779B1; ///< 2^32 over the golden ratio.

    static constexpr std::uint32_t Scramble(std::uint32_t value)
    {
        value = (value ^ value >> 16) * kOdd;
        value = (value ^ value >> 15) * kOdd;
        return value ^ value >> 16;
    }

    constexpr std::uint32_t Bits(int x, int y) const { return Scramble(Scramble(m_key + y) ^ x * kOdd); }

    std::uint32_t m_key;
};

} // namespace Dravik::Proc
