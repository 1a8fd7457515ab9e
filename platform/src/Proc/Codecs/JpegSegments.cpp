/*
 * Walks the segments of a JPEG header and reads the density from them. ReadJpegSegments lists them
 * up to the first scan, and the other readers search that list. Payloads are views into the file's
 * bytes, which must outlive them.
 */
#include "Proc/Codecs/JpegSegments.h"

namespace Dravik::Proc::Codecs {
namespace {

constexpr char kMarkerPrefix = '\xFF';

bool HasPayload(JpegMarker marker)
{
    const bool standsAlone = marker >= JpegMarker::FirstRestart && marker <= JpegMarker::EndOfImage;
    return marker >= JpegMarker::BaselineFrame && marker <= JpegMarker::Comment && !standsAlone;
}

} // namespace

std::vector<JpegSegment> ReadJpegSegments(Bytes file)
{
    std::vector<JpegSegment> segments;
    // Searching for each marker steps over the padding that some cameras leave between segments.
    for (std::size_t at = file.find(kMarkerPrefix); Holds(file, at, 4); at = file.find(kMarkerPrefix, at)) {
        // A byte without a payload is searched again as a possible prefix, so in FF FF E0 the
        // second FF introduces the marker E0.
        const auto marker = static_cast<JpegMarker>(file[++at]);
        if (!HasPayload(marker))
            continue;
        const std::size_t length = ReadInt(file, ++at, 2, ByteOrder::Big); // Counts its own two bytes.
        // A length below 2 would wrap round in the subtraction below. Damage ends the walk but
        // keeps the segments already found.
        if (length < 2 || !Holds(file, at, length))
            break;
        // With FF D8 FF E0 00 10 the length 16 stands at offset 4, so the payload is the 14 bytes
        // from 6 and the segment ends at 20.
        segments.push_back({marker, file.substr(at + 2, length - 2), at + length});
        // Coded picture data follows, in which an FF need not begin a segment.
        if (marker == JpegMarker::StartOfScan)
            break;
        at += length;
    }
    return segments;
}

JpegSegment FindJpegSegment(Bytes file, JpegMarker marker)
{
    for (const JpegSegment& segment : ReadJpegSegments(file))
        if (segment.Marker == marker)
            return segment;
    Fail("the JPEG header is incomplete");
}

std::string MarkerBytes(JpegMarker marker)
{
    // The braces make a string of these two characters; in parentheses the first would be a count.
    return {kMarkerPrefix, static_cast<char>(marker)};
}

Density ReadJpegDensity(Bytes file)
{
    constexpr Bytes kJfif{"JFIF\0", 5};
    constexpr std::size_t kUnit = 2; // After the version; the two densities follow it.

    for (const JpegSegment& segment : ReadJpegSegments(file)) {
        Bytes header = segment.Payload;
        // The five bytes needed are the unit and two densities of two bytes each.
        if (segment.Marker != JpegMarker::App0 || !Consume(header, kJfif) || !Holds(header, kUnit, 5))
            continue;
        const std::uint32_t x = ReadInt(header, kUnit + 1, 2, ByteOrder::Big);
        const std::uint32_t y = ReadInt(header, kUnit + 3, 2, ByteOrder::Big);
        const auto code = static_cast<Density::Unit>(static_cast<std::uint8_t>(header[kUnit]));
        const Density::Unit unit =
            code == Density::Unit::Inch || code == Density::Unit::Centimetre ? code : Density::Unit::None;
        // Without a unit, 1 by 1 states only that pixels are square, so it counts as no density,
        // while 300 by 300 is kept.
        if (x == 0 || y == 0 || (unit == Density::Unit::None && x == 1 && y == 1))
            return {};
        return {x, y, unit};
    }
    return {};
}

} // namespace Dravik::Proc::Codecs
