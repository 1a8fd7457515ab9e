#pragma once

#include <cstdint>

namespace Dravik::Proc {

/// A colour with straight alpha. The packed forms are named for their memory order: rgba() has red in its lowest byte.
struct Color
{
    enum class Opacity : std::int32_t
    {
        Opaque = 0,
        Transparent = 1,
    };

    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    std::uint8_t Alpha = 255;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : Red(red), Green(green), Blue(blue), Alpha(alpha)
    {}

    static constexpr Color Black(Opacity opacity = Opacity::Opaque) { return {0, 0, 0, AlphaOf(opacity)}; }
    static constexpr Color White(Opacity opacity = Opacity::Opaque) { return {255, 255, 255, AlphaOf(opacity)}; }
    static constexpr Color Transparent() { return Black(Opacity::Transparent); }
    /// The colour that fills a mask with `value`.
    static constexpr Color Gray(std::uint8_t value) { return {value, value, value}; }

    static constexpr Color FromRGBA(std::uint32_t v) { return {Byte(v, 0), Byte(v, 1), Byte(v, 2), Byte(v, 3)}; }
    static constexpr Color FromBGRA(std::uint32_t v) { return {Byte(v, 2), Byte(v, 1), Byte(v, 0), Byte(v, 3)}; }
    static constexpr Color FromARGB(std::uint32_t v) { return {Byte(v, 1), Byte(v, 2), Byte(v, 3), Byte(v, 0)}; }
    static constexpr Color FromABGR(std::uint32_t v) { return {Byte(v, 3), Byte(v, 2), Byte(v, 1), Byte(v, 0)}; }

    constexpr std::uint32_t rgba() const { return Pack(Red, Green, Blue, Alpha); }
    constexpr std::uint32_t bgra() const { return Pack(Blue, Green, Red, Alpha); }
    constexpr std::uint32_t argb() const { return Pack(Alpha, Red, Green, Blue); }
    constexpr std::uint32_t abgr() const { return Pack(Alpha, Blue, Green, Red); }

    constexpr bool IsOpaque() const { return Alpha == 255; }

    /// BT.601 luma. The weights add up to 256, so a grey keeps its value exactly.
    constexpr std::uint8_t Luma() const
    {
        return static_cast<std::uint8_t>((77 * Red + 150 * Green + 29 * Blue + 128) >> 8);
    }

    bool operator==(const Color&) const = default;

private:
    static constexpr std::uint8_t AlphaOf(Opacity opacity) { return opacity == Opacity::Opaque ? 255 : 0; }
    static constexpr std::uint8_t Byte(std::uint32_t v, int index) { return static_cast<std::uint8_t>(v >> 8 * index); }
    static constexpr std::uint32_t Pack(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
    {
        return a | b << 8 | c << 16 | d << 24;
    }
};

} // namespace Dravik::Proc
