/*
 * Converts and mixes rows of pixels by looking up, for each target byte, a source position or a
 * constant. The constructors fill these tables for a pair of formats, and each call applies them
 * in groups of four pixels where it can, then singly. Colour to grey computes luma instead and
 * ignores the tables. The mixer first brings a layer and its weights into the target's byte
 * layout, so that blending needs no knowledge of channels.
 */
#include "Proc/Effects/Rows.h"

#include "Proc/Effects/Pixels.h"

#ifdef __x86_64__
#include <tmmintrin.h>
#endif

namespace Dravik::Proc {
namespace {

#ifdef __x86_64__
/// Shuffles groups of four pixels for as long as 16 bytes can be read and written. Returns the pixels done.
[[gnu::target("ssse3")]] std::size_t ShuffleGroups(const std::uint8_t* source, std::size_t sourceBytes,
                                                   std::uint8_t* target, std::size_t targetBytes, std::size_t pixels,
                                                   const std::uint8_t* origins, const std::uint8_t* constants)
{
    const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(origins));
    const __m128i fixed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(constants));
    // How many of the smaller pixels 16 bytes reach into: 15 / 3 + 1 = 6 for three bytes. A row of
    // 8 such pixels gets one group, since 4 + 6 > 8, and the caller does the other 4. A store may
    // write zeros past its own four pixels; later pixels overwrite them.
    const std::size_t touched = (sizeof(__m128i) - 1) / std::min(sourceBytes, targetBytes) + 1;
    std::size_t x = 0;
    for (; x + touched <= pixels; x += 4) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * sourceBytes));
        // The shuffle gives 0 where the position is kNoByte, its top bit being set, so the OR puts
        // the constant there.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x * targetBytes),
                         _mm_or_si128(_mm_shuffle_epi8(group, order), fixed));
    }
    return x;
}
#endif

void MixBytes(std::uint8_t* target, const std::uint8_t* over, const std::uint8_t* weights, std::size_t count)
{
    // With 100 under 200 at weight 64, the sum 100 * 191 + 200 * 64 = 31900 gives 125.
    for (std::size_t i = 0; i < count; ++i)
        target[i] = MixByte(target[i], over[i], weights[i]);
}

} // namespace

RowConverter::RowConverter(int sourceBytes, int targetBytes) : m_sourceBytes(sourceBytes), m_targetBytes(targetBytes)
{
    m_origins.fill(kNoByte);
}

RowConverter::RowConverter(const PixFmtDescription& from, const PixFmtDescription& to)
    : RowConverter(from.BytesPerPixel, to.BytesPerPixel)
{
    if (to.Format == PixFmt::Gray && from.Format != PixFmt::Gray)
        m_lumaOf = from.Format;
    Route(to.Red, from.Red);
    Route(to.Green, from.Green);
    Route(to.Blue, from.Blue);
    if (from.HasAlpha() && to.HasAlpha())
        Route(to.Alpha, from.Alpha);
    else if (to.Alpha >= 0)
        SetOpaque(to.Alpha);
}

RowConverter RowConverter::AlphaOf(const PixFmtDescription& from)
{
    RowConverter converter(from.BytesPerPixel, 1);
    converter.Route(0, from.Alpha);
    return converter;
}

RowConverter RowConverter::WeightsFor(const PixFmtDescription& to)
{
    RowConverter converter(1, to.BytesPerPixel);
    // Positions for a three-byte target run 0, 0, 0, 1, 1, 1 and so on. An unrouted fourth byte
    // gets weight 0, which keeps the target's byte in MixBytes.
    for (const int channel : {to.Red, to.Green, to.Blue})
        converter.Route(channel, 0);
    return converter;
}

void RowConverter::Route(int target, int source)
{
    // Routing source byte 2 of four to target byte 0 of three fills entries 0, 3, 6 and 9 with 2,
    // 6, 10 and 14.
    for (int pixel = 0; pixel < kGroup; ++pixel)
        m_origins[pixel * m_targetBytes + target] = static_cast<std::uint8_t>(pixel * m_sourceBytes + source);
}

void RowConverter::SetOpaque(int target)
{
    for (int pixel = 0; pixel < kGroup; ++pixel)
        m_constants[pixel * m_targetBytes + target] = 255;
}

void RowConverter::operator()(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels) const
{
    if (m_lumaOf != PixFmt::None) {
        WithLayout(m_lumaOf, [=]<class Layout>(Layout) {
            for (std::size_t x = 0; x < pixels; ++x)
                target[x] = Layout::Load(source + x * Layout::kBytes).Luma();
        });
        return;
    }

    std::size_t x = 0;
#ifdef __x86_64__
    if (__builtin_cpu_supports("ssse3"))
        x = ShuffleGroups(source, m_sourceBytes, target, m_targetBytes, pixels, m_origins.data(), m_constants.data());
#endif
    // The first m_targetBytes entries describe pixel 0 of a group, so they serve any single pixel.
    for (; x < pixels; ++x)
        for (std::size_t i = 0; i < m_targetBytes; ++i)
            target[x * m_targetBytes + i] =
                m_origins[i] == kNoByte ? m_constants[i] : source[x * m_sourceBytes + m_origins[i]];
}

// m_weights takes its size from m_colors, which must therefore stay declared before it.
RowMixer::RowMixer(const PixFmtDescription& layer, const PixFmtDescription& target, std::size_t pixels)
    : m_pixels(pixels),
      m_convert(layer, target),
      m_spread(RowConverter::WeightsFor(target)),
      m_colors(pixels * target.BytesPerPixel),
      m_weights(m_colors.size())
{}

void RowMixer::operator()(std::uint8_t* target, const std::uint8_t* layer, const std::uint8_t* weights)
{
    m_convert(layer, m_colors.data(), m_pixels);
    m_spread(weights, m_weights.data(), m_pixels);
    MixBytes(target, m_colors.data(), m_weights.data(), m_colors.size());
}

FramePtr ConvertRows(const IDataVideo& source, PixFmt format, const RowConverter& convert, Job& job)
{
    FramePtr result = DataVideoFF::Create(format, source.GetFrameInfo());
    const ConstPlane from = source.GetPlane();
    const Plane to = result->GetWritablePlane();
    // The bands can share one converter because calling it changes none of its members, unlike a
    // RowMixer with its buffers.
    job.ForEachBand(source, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y)
            convert(from.Row(y), to.Row(y), source.GetWidth());
    });
    return result;
}

FramePtr CopyAs(const IDataVideo& source, PixFmt format, Job& job)
{
    return ConvertRows(source, format, {source.GetFormatDescription(), *PixFmtDescription::Find(format)}, job);
}

} // namespace Dravik::Proc
