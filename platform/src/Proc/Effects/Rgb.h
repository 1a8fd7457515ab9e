#pragma once

#include <Dravik/Proc/Color.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Dravik::Proc {

inline constexpr float kLevel = 1.0F / 255; ///< One step of a byte.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kDegree = kPi / 180;
/// Keeps a divisor from being 0, and is too small to be seen.
inline constexpr float kTiny = 1e-6F;

/// NaN becomes 0.
constexpr float Clamp01(float value)
{
    const float positive = value > 0 ? value : 0;
    return positive < 1 ? positive : 1;
}

constexpr int ToByte(float value)
{
    return static_cast<int>(Clamp01(value) * 255 + 0.5F); // NOLINT(bugprone-incorrect-roundings): never negative
}

constexpr float Percent(int value)
{
    return static_cast<float>(value) / 100;
}

/// Rises evenly from 0 at `from` to 1 at `to`. It is a step at `from` when `to` is not beyond that.
constexpr float Ramp(float from, float to, float value)
{
    return Clamp01((value - from) / std::max(to - from, kTiny));
}

/// A Ramp that eases in and out.
constexpr float SmoothStep(float from, float to, float value)
{
    const float t = Ramp(from, to, value);
    return t * t * (3 - 2 * t);
}

/// A smooth bump: 1 at distance 0, and 0 from distance 1 on.
constexpr float Falloff(float squaredDistance)
{
    const float rest = Clamp01(1 - squaredDistance);
    return rest * rest;
}

/// A colour to compute with: black is 0 and white is 1, and neither is a limit. A number converts to a grey.
struct Rgb
{
    float R = 0;
    float G = 0;
    float B = 0;

    constexpr Rgb() = default;
    constexpr Rgb(float gray) : R(gray), G(gray), B(gray) {}
    constexpr Rgb(float red, float green, float blue) : R(red), G(green), B(blue) {}
    constexpr explicit Rgb(Color color) : R(color.Red * kLevel), G(color.Green * kLevel), B(color.Blue * kLevel) {}

    /// From and to the form of Color::rgba(), without alpha. Loops over such words vectorise; those over Colors do not.
    static constexpr Rgb Unpack(std::uint32_t rgba)
    {
        const auto channel = [rgba](int shift) { return static_cast<float>(static_cast<int>(rgba >> shift & 0xFF)); };
        return Rgb(channel(0), channel(8), channel(16)) * kLevel;
    }
    constexpr std::uint32_t Pack() const { return ToByte(R) | ToByte(G) << 8 | ToByte(B) << 16; }

    /// The weights are those of Color::Luma.
    constexpr float Luma() const { return (77 * R + 150 * G + 29 * B) / 256; }
    /// What is left without the luma: 0 for a grey.
    constexpr Rgb Chroma() const { return *this - Luma(); }
    constexpr float Max() const { return std::max(R, std::max(G, B)); }
    constexpr float Min() const { return std::min(R, std::min(G, B)); }
    constexpr float Mean() const { return (R + G + B) / 3; }
    float Length() const { return std::sqrt(R * R + G * G + B * B); }

    template <class Function>
    constexpr Rgb Each(const Function& function) const
    {
        return {function(R), function(G), function(B)};
    }

    friend constexpr Rgb operator+(Rgb a, Rgb b) { return {a.R + b.R, a.G + b.G, a.B + b.B}; }
    friend constexpr Rgb operator-(Rgb a, Rgb b) { return {a.R - b.R, a.G - b.G, a.B - b.B}; }
    friend constexpr Rgb operator*(Rgb a, Rgb b) { return {a.R * b.R, a.G * b.G, a.B * b.B}; }
    friend constexpr Rgb operator/(Rgb a, Rgb b) { return {a.R / b.R, a.G / b.G, a.B / b.B}; }
};

constexpr Rgb Clamp01(Rgb color)
{
    return {Clamp01(color.R), Clamp01(color.G), Clamp01(color.B)};
}

/// A share beyond 0..1 goes on past the ends.
constexpr Rgb Mix(Rgb from, Rgb to, float share)
{
    return from + (to - from) * share;
}

constexpr float OpacityOf(Color color)
{
    return color.Alpha * kLevel;
}

/// 0 gives the grey of the same luma, 1 the colour itself.
constexpr Rgb Saturate(Rgb color, float saturation)
{
    return Mix(color.Luma(), color, saturation);
}

/// Adds light as a second exposure does, without ever passing white.
constexpr Rgb Screen(Rgb color, Rgb light)
{
    return color + light - color * light;
}

/// A gamma above 1 lightens the midtones.
inline Rgb ApplyGamma(Rgb color, Rgb gamma)
{
    const Rgb c = Clamp01(color);
    return {std::pow(c.R, 1 / gamma.R), std::pow(c.G, 1 / gamma.G), std::pow(c.B, 1 / gamma.B)};
}

/// Bytes are close to this root of the light that they stand for.
inline constexpr float kDisplayGamma = 2.2F;

/// The purest colour of a hue, which is given in degrees from red.
inline Rgb PureHue(float degrees)
{
    const auto channel = [degrees](float own) {
        return Clamp01(2 - std::abs(std::remainder(degrees - own, 360.0F)) / 60);
    };
    return {channel(0), channel(120), channel(240)};
}

} // namespace Dravik::Proc
