#pragma once

#include "Proc/Effects/Picture.h"

#include <array>
#include <functional>
#include <vector>

namespace Dravik::Proc {

/// A colour for each of the 256 levels: a curve for each channel, or a colour for each luma.
class Curves
{
public:
    /// `curve` takes levels from 0 to 1.
    explicit Curves(const std::function<Rgb(float)>& curve);

    Rgb operator()(float level) const { return m_table[ToByte(level)]; }
    Rgb PerChannel(Rgb color) const { return {(*this)(color.R).R, (*this)(color.G).G, (*this)(color.B).B}; }

private:
    std::array<Rgb, 256> m_table;
};

/// One pass that takes each channel through that channel of the curve.
FramePtr ApplyCurve(const FramePtr& source, Job& job, const std::function<Rgb(float)>& curve);
/// One pass that replaces each pixel by the colour for its luma.
FramePtr MapLuma(const FramePtr& source, Job& job, const std::function<Rgb(float)>& colorOf);

/// Colours from all over a picture, few enough for its statistics to cost next to nothing.
class Survey
{
public:
    /// With a mask of the picture's size, only of the pixels where that is not 0: there may be none.
    explicit Survey(const IDataVideo& picture, const IDataVideo* mask = nullptr);

    const std::vector<Rgb>& GetColors() const { return m_colors; }
    /// The value of `measure` that this share of the colours stays below, to the nearest level.
    float Quantile(float share, float (Rgb::*measure)() const = &Rgb::Luma) const;
    /// The mean of the colours, each counted `weight(colour)` times; `fallback` if none counts.
    Rgb Mean(const std::function<float(Rgb)>& weight, Rgb fallback) const;

private:
    std::vector<Rgb> m_colors;
};

} // namespace Dravik::Proc
