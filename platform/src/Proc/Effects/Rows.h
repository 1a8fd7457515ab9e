#pragma once

#include "Proc/Effects/Driver.h"

#include <array>

// Work on a row of pixels at a time. Every format is handled by rearranging bytes and then treating all bytes alike,
// which keeps these loops few and vectorised.

namespace Dravik::Proc {

/// Makes each byte of a target pixel from a byte of the source pixel or from a constant.
class RowConverter
{
public:
    /// Keeps colour and alpha as far as the target has them. Alpha that is missing in the source becomes 255.
    RowConverter(const PixFmtDescription& from, const PixFmtDescription& to);

    /// From pixels with alpha to one byte each.
    static RowConverter AlphaOf(const PixFmtDescription& from);
    /// From one weight a pixel to one for each byte of `to`; a fourth byte gets 0.
    static RowConverter WeightsFor(const PixFmtDescription& to);

    /// The rows must not overlap.
    void operator()(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels) const;

private:
    static constexpr int kGroup = 4; ///< Pixels shuffled at once.
    static constexpr std::uint8_t kNoByte = 0x80;
    using Bytes = std::array<std::uint8_t, 16>;

    RowConverter(int sourceBytes, int targetBytes);
    void Route(int target, int source);
    void SetOpaque(int target);

    std::size_t m_sourceBytes;
    std::size_t m_targetBytes;
    Bytes m_origins;                ///< For each target byte of a group, its place in the source group or kNoByte.
    Bytes m_constants{};            ///< What stands in for kNoByte.
    PixFmt m_lumaOf = PixFmt::None; ///< Colour to grey is the one conversion that has to compute.
};

/// The rounded value of `product` / 255, for a product of two bytes.
constexpr std::uint8_t Div255(std::uint16_t product)
{
    const auto rounded = static_cast<std::uint16_t>(product + 128);
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(rounded + (rounded >> 8)) >> 8);
}

constexpr std::uint8_t MixByte(std::uint8_t under, std::uint8_t over, std::uint8_t weight)
{
    return Div255(static_cast<std::uint16_t>(under * static_cast<std::uint8_t>(~weight) + over * weight));
}

/// Lays rows of one format over rows of another, leaving the latter's fourth bytes alone. One for each thread.
class RowMixer
{
public:
    RowMixer(const PixFmtDescription& layer, const PixFmtDescription& target, std::size_t pixels);

    void operator()(std::uint8_t* target, const std::uint8_t* layer, const std::uint8_t* weights);

private:
    std::size_t m_pixels;
    RowConverter m_convert;
    RowConverter m_spread;
    std::vector<std::uint8_t> m_colors;
    std::vector<std::uint8_t> m_weights;
};

/// One pass that fills a new frame of the format with the converted rows of `source`.
FramePtr ConvertRows(const IDataVideo& source, PixFmt format, const RowConverter& convert, Job& job);

/// The colours of `source` in a new frame of the format. Unlike the converter effect, it drops alpha without a trace.
FramePtr CopyAs(const IDataVideo& source, PixFmt format, Job& job);

} // namespace Dravik::Proc
