#pragma once

#include <Dravik/Conf/PixFmt.h>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <cstdint>
#include <cstring>

namespace Dravik::Proc {

/// A pixel's bytes in memory order, in the form in which weighted sums of pixels are right: with alpha multiplied into
/// the colours, so that what is transparent does not tint its neighbours.
using Sample = cv::v_float32x4;

/// Converts between pixels and samples. `Alpha` is the offset of the alpha byte, or -1.
template <std::size_t Bytes, int Alpha>
struct SampleCodec
{
    static constexpr std::size_t kBytes = Bytes;
    static constexpr bool kHasAlpha = Alpha >= 0;

    static Sample Load(const std::uint8_t* pixel)
    {
        std::uint32_t packed = 0;
        if constexpr (Bytes == 3) // Copying three bytes would stall the load that follows.
            packed = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
        else
            std::memcpy(&packed, pixel, Bytes);
        const cv::v_uint8x16 bytes = cv::v_reinterpret_as_u8(cv::v_setall_u32(packed));
        const Sample sample = cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv::v_expand_low(cv::v_expand_low(bytes))));
        if constexpr (kHasAlpha)
            return cv::v_select(AlphaLane(), cv::v_setall_f32(1), sample) * (SpreadAlpha(sample) + Trace());
        else
            return sample;
    }

    static void Store(std::uint8_t* pixel, Sample sample)
    {
        if constexpr (kHasAlpha)
            sample = cv::v_select(AlphaLane(), sample, sample / cv::v_max(SpreadAlpha(sample), Trace()));
        const cv::v_int16x8 words = cv::v_pack(cv::v_round(sample), cv::v_setzero_s32());
        const std::uint32_t packed = cv::v_reinterpret_as_u32(cv::v_pack_u(words, words)).get0();
        std::memcpy(pixel, &packed, Bytes);
    }

private:
    /// Added to every alpha, so that an area which is transparent throughout keeps its colours.
    static Sample Trace() { return cv::v_setall_f32(1.0F / 1024); }
    static Sample AlphaLane() { return Sample(0, 1, 2, 3) == cv::v_setall_f32(Alpha); }

    static Sample SpreadAlpha(const Sample& sample)
    {
        Sample low, high, first, last;
        cv::v_zip(sample, sample, low, high);
        cv::v_zip(Alpha == 0 ? low : high, Alpha == 0 ? low : high, first, last);
        return Alpha == 0 ? first : last;
    }
};

/// Calls `function` with the SampleCodec of a format.
template <class Function>
void WithSampleCodec(const PixFmtDescription& format, const Function& function)
{
    if (format.BytesPerPixel == 1)
        function(SampleCodec<1, -1>());
    else if (format.BytesPerPixel == 3)
        function(SampleCodec<3, -1>());
    else if (!format.HasAlpha())
        function(SampleCodec<4, -1>());
    else if (format.Alpha == 0)
        function(SampleCodec<4, 0>());
    else
        function(SampleCodec<4, 3>());
}

} // namespace Dravik::Proc
