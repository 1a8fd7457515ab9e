#pragma once

#include "Proc/Codecs/Bytes.h"

#include <vector>

namespace Dravik::Proc::Codecs {

enum class JpegMarker : std::uint8_t
{
    BaselineFrame = 0xC0,
    FirstRestart = 0xD0,
    LastRestart = 0xD7,
    StartOfImage = 0xD8,
    EndOfImage = 0xD9,
    StartOfScan = 0xDA,
    App0 = 0xE0,
    App1 = 0xE1,
    App2 = 0xE2,
    App13 = 0xED,
    Comment = 0xFE
};

struct JpegSegment
{
    static constexpr std::size_t kMaxPayload = 65533;

    JpegMarker Marker;
    Bytes Payload;
    std::size_t End; ///< The offset in the file of what follows.
};

/// Where things are in the payload of a frame header.
struct JpegFrameHeader
{
    static constexpr std::size_t kHeight = 1;
    static constexpr std::size_t kWidth = 3;
    static constexpr std::size_t kComponents = 5;
};

/// The segments up to and including the header of the first scan, or as many as are whole.
std::vector<JpegSegment> ReadJpegSegments(Bytes file);

/// The first segment with that marker; fails when there is none.
JpegSegment FindJpegSegment(Bytes file, JpegMarker marker);

std::string MarkerBytes(JpegMarker marker);

/// The numbers of a JFIF header, exactly as it gives them: per inch, per centimetre, or without a unit an aspect only.
/// Both are 0 when the file states none.
struct Density
{
    enum class Unit : std::uint8_t
    {
        None = 0, ///< Also for a code that JFIF does not have.
        Inch = 1,
        Centimetre = 2
    };

    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    Unit In = Unit::None;
};

Density ReadJpegDensity(Bytes file);

} // namespace Dravik::Proc::Codecs
