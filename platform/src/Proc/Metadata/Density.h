#pragma once

#include "Proc/Metadata/Exif.h"

namespace Dravik::Proc::Metadata {

/// A resolution as a file header keeps it, in whole dots per unit of the header's own code. JFIF: 0 for none (an
/// aspect only), 1 per inch, 2 per centimetre, in 16 bits. PNG: 0 for none, 1 per metre.
struct HeaderDensity
{
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    std::uint8_t Unit = 0;

    bool operator==(const HeaderDensity&) const = default;
};

/// Whether XResolution and YResolution are both there, and positive.
bool StatesResolution(const Exif& tags);

/// The density for a JFIF header. For a unit that neither JFIF nor EXIF knows it is that of square pixels without a
/// unit; nothing when the tags state no resolution.
std::optional<HeaderDensity> JfifDensity(const Exif& tags);

/// The density for a PNG pHYs chunk; nothing also for a unit that it cannot state.
std::optional<HeaderDensity> PngDensity(const Exif& tags);

/// Takes the density of a JFIF header, exactly; one in a unit that JFIF does not have is an aspect. A header of square
/// pixels without a unit states nothing.
void SetJfifDensity(Exif& tags, const HeaderDensity& density);

/// Takes the density of a pHYs chunk, exactly, unless the tags state one that it is the form of: they may be more
/// precise. A chunk without a unit gives way to any resolution of the tags, and one of square pixels states nothing.
void SetPngDensity(Exif& tags, const HeaderDensity& density);

} // namespace Dravik::Proc::Metadata
