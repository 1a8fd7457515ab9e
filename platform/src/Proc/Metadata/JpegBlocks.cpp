#include "Proc/Codecs/JpegSegments.h"
#include "Proc/Metadata/Blocks.h"
#include "Proc/Metadata/Density.h"
#include "Proc/Metadata/ExifNames.h"
#include "Proc/Metadata/Xmp.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <functional>

namespace Dravik::Proc::Metadata {

using namespace Codecs;
using namespace std::string_view_literals;

namespace {

// The signatures by which the payloads of application segments are told apart.
constexpr Bytes kXmpPrefix = "http://ns.adobe.com/xap/1.0/\0"sv;
constexpr Bytes kXmpExtensionPrefix = "http://ns.adobe.com/xmp/extension/\0"sv;
constexpr Bytes kIccPrefix = "ICC_PROFILE\0"sv;
constexpr Bytes kResourcesPrefix = "Photoshop 3.0\0"sv;
constexpr Bytes kJfifPrefix = "JFIF\0"sv;

/// Where a JFIF header keeps its density, after its prefix: the version's two bytes, then the unit and two densities.
constexpr std::size_t kJfifDensityAt = 2;
constexpr std::size_t kJfifDensitySize = 5;

// IPTC is one of a list of resources. The others, a thumbnail among them, describe the old picture and are not kept.
constexpr Bytes kResourceSignature = "8BIM";
constexpr std::uint32_t kIptcResource = 0x0404;

/// Tags that JPEG EXIF requires, and what our encoder's files have in them: chroma samples centred, and the
/// components in the order Y, Cb, Cr.
constexpr ExifTag kYCbCrPositioning{{Directory::Image, 0x0213}, FieldType::Short};
constexpr std::uint32_t kCentred = 1;
constexpr ExifTag kComponentsConfiguration{{Directory::Photo, 0x9101}, FieldType::Undefined};
constexpr Bytes kColourComponents = "\1\2\3\0"sv;
constexpr Bytes kGreyComponents = "\1\0\0\0"sv;

/// Each piece begins with its number, counted from 1, and the number of pieces. Empty when one is missing.
std::string JoinProfile(const std::vector<Bytes>& pieces)
{
    std::map<std::size_t, Bytes> ordered;
    for (const Bytes piece : pieces)
        if (piece.size() >= 2 && Data(piece)[1] == pieces.size())
            ordered.emplace(Data(piece)[0], piece.substr(2));
    std::string profile;
    for (const auto& numbered : ordered)
        profile += numbered.second;
    return ordered.size() == pieces.size() ? profile : std::string();
}

/// The metadata segments of a JPEG file, and what is left out of them.
struct Segments
{
    std::string Out;
    LeftOut& Omitted;

    /// `what` names the block for the host, should it be too long.
    void Append(JpegMarker marker, Bytes prefix, Bytes data, std::string_view what)
    {
        const std::size_t size = prefix.size() + data.size();
        if (size > JpegSegment::kMaxPayload)
            LeaveOut(Omitted, std::string(what) + " of " + std::to_string(data.size()) +
                                  " bytes is too long for a JPEG file and is left out");
        else if (!data.empty())
            Out.append(MarkerBytes(marker)).append(IntBytes(size + 2, 2, ByteOrder::Big)).append(prefix).append(data);
    }
};

/// Leaves out the longest values until what `write` makes of the tags fits `room`, as a TIFF file's EXIF is read, and
/// says which.
void DropLongestValues(Exif& tags, const std::function<std::string()>& write, std::size_t room, LeftOut& leftOut)
{
    constexpr std::size_t kEntrySize = 12; // What a value takes in its directory, beside its bytes.
    std::vector<std::pair<std::size_t, ExifKey>> values;
    for (const ExifKey& key : tags.Keys())
        values.emplace_back(tags.GetBytes(key).size(), key);
    std::ranges::stable_sort(values, std::greater{}, &std::pair<std::size_t, ExifKey>::first);
    std::string names;
    // Dropping as many as the block is too long for before it is written again keeps this linear.
    for (auto [value, size] = std::pair{values.begin(), write().size()}; size > room && value != values.end();
         size = write().size()) {
        for (std::size_t freed = 0; freed < size - room && value != values.end(); ++value) {
            freed += value->first + kEntrySize;
            tags.Erase(value->second);
            names += (names.empty() ? "" : ", ") + TagName(value->second);
        }
    }
    if (!names.empty())
        LeaveOut(leftOut, "EXIF values are left out: together they are too long for a JPEG file (" + names + ")");
}

/// EXIF has to fit one segment. The thumbnail gives way first, then the bytes kept around the maker note, then the
/// note, then the longest values; the thumbnail comes back if what they leave has room for it.
void AppendExif(Segments& out, Exif tags, Bytes thumbnail)
{
    constexpr std::size_t kRoom = JpegSegment::kMaxPayload - kExifPrefix.size();
    if (tags.IsEmpty() && thumbnail.empty())
        return;
    bool compact = false;
    const auto write = [&](Bytes withThumbnail = {}) {
        return compact ? tags.WriteCompact(withThumbnail) : tags.Write(withThumbnail);
    };
    std::string block = write(thumbnail);
    if (block.size() <= kRoom) {
        out.Append(JpegMarker::App1, kExifPrefix, block, "The EXIF block");
        return;
    }
    if (write().size() > kRoom && tags.KeepsBlock()) {
        LeaveOut(out.Omitted,
                 "The EXIF block does not fit a JPEG file as it was, and is laid out anew: its maker note may lose"
                 " what it stores past its stated length, and directories of the maker's own are left out");
        compact = true;
    }
    if (write().size() > kRoom && tags.Has(Tags::kMakerNote)) {
        tags.Erase(Tags::kMakerNote);
        LeaveOut(out.Omitted, "The maker note is left out: with it the EXIF is too long for a JPEG file");
    }
    DropLongestValues(
        tags, [&] { return write(); }, kRoom, out.Omitted);
    block = write(thumbnail);
    if (block.size() > kRoom) {
        block = write();
        if (!thumbnail.empty())
            LeaveOut(out.Omitted, "The thumbnail is left out: with it the EXIF is too long for a JPEG file");
    }
    out.Append(JpegMarker::App1, kExifPrefix, block, "The EXIF block");
}

/// The resolution that JPEG EXIF requires, where the block has none: the one of the picture's JFIF header, or where
/// that gives no unit, its aspect (by default 1:1) with the unit "none", rather than dots per inch that nobody stated.
void AddResolution(Exif& tags, const std::optional<HeaderDensity>& jfif)
{
    constexpr std::uint32_t kNoUnit = 1;
    constexpr std::uint32_t kPerInch = 2; // What a resolution without the unit's tag is in.
    if (!tags.Has(Tags::kXResolution) && !tags.Has(Tags::kYResolution)) {
        if (jfif)
            SetJfifDensity(tags, *jfif);
        if (!StatesResolution(tags)) {
            tags.SetText(Tags::kXResolution, "1/1");
            tags.SetText(Tags::kYResolution, "1/1");
            tags.SetNumber(Tags::kResolutionUnit, kNoUnit);
        }
    }
    if (tags.Has(Tags::kXResolution) && tags.Has(Tags::kYResolution) && !tags.Has(Tags::kResolutionUnit))
        tags.SetNumber(Tags::kResolutionUnit, kPerInch);
}

/// What JPEG EXIF requires and we know, where the block lacks it.
void AddRequiredTags(Exif& tags, std::uint32_t width, std::uint32_t height, bool grey, Bytes thumbnail,
                     const std::optional<HeaderDensity>& jfif)
{
    if (tags.IsEmpty() && thumbnail.empty()) // No block is written.
        return;
    AddResolution(tags, jfif);
    if (!tags.Has(kYCbCrPositioning))
        tags.SetNumber(kYCbCrPositioning, kCentred);
    if (tags.HasDirectory(Directory::Photo) && !tags.Has(kComponentsConfiguration))
        tags.SetBytes(kComponentsConfiguration, std::string(grey ? kGreyComponents : kColourComponents));
    AddPictureSize(tags, width, height);
}

/// XMP too long for one segment goes partly into an extension, which comes in as many pieces as it takes.
void AppendXmp(Segments& out, std::string packet, std::string extension)
{
    constexpr std::size_t kRoom = JpegSegment::kMaxPayload - kXmpPrefix.size();
    constexpr std::size_t kPieceRoom = JpegSegment::kMaxPayload - kXmpExtensionPrefix.size();
    if (packet.empty() && extension.empty())
        return;
    const XmpPackets packets = FitXmp(std::move(packet), std::move(extension), kRoom);
    out.Append(JpegMarker::App1, kXmpPrefix, packets.Standard, "The XMP packet");
    const std::string name = NamedXmpExtension(packets.Standard);
    for (const std::string& piece : SplitXmpExtension(packets.Extension, name, kPieceRoom))
        out.Append(JpegMarker::App1, kXmpExtensionPrefix, piece, "A piece of the XMP extension");
}

void AppendProfile(Segments& out, Bytes profile)
{
    constexpr std::size_t kRoom = JpegSegment::kMaxPayload - kIccPrefix.size() - 2;
    const std::size_t count = (profile.size() + kRoom - 1) / kRoom;
    if (count > UINT8_MAX) {
        LeaveOut(out.Omitted, "The colour profile of " + std::to_string(profile.size()) +
                                  " bytes is too long for a JPEG file and is left out");
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string prefix = std::string(kIccPrefix) + static_cast<char>(i + 1) + static_cast<char>(count);
        out.Append(JpegMarker::App2, prefix, profile.substr(i * kRoom, kRoom), "A piece of the colour profile");
    }
}

void AppendIptc(Segments& out, Bytes iptc)
{
    constexpr std::size_t kRoom = JpegSegment::kMaxPayload - kResourcesPrefix.size();
    constexpr Bytes kNoName = "\0\0"sv;
    if (iptc.empty())
        return;
    std::string resource(kResourceSignature);
    resource.append(IntBytes(kIptcResource, 2, ByteOrder::Big)).append(kNoName);
    resource.append(IntBytes(iptc.size(), 4, ByteOrder::Big)).append(iptc).append(iptc.size() % 2, '\0');
    for (std::size_t at = 0; at < resource.size(); at += kRoom)
        out.Append(JpegMarker::App13, kResourcesPrefix, Bytes(resource).substr(at, kRoom), "A piece of the IPTC");
}

HeaderDensity ReadJfifDensity(Bytes header)
{
    return {ReadInt(header, kJfifDensityAt + 1, 2, ByteOrder::Big),
            ReadInt(header, kJfifDensityAt + 3, 2, ByteOrder::Big),
            static_cast<std::uint8_t>(ReadInt(header, kJfifDensityAt, 1, ByteOrder::Big))};
}

/// The start of `image` up to the end of its JFIF header, which says what the tags say of the resolution, if they
/// say anything.
std::string WithJfifDensity(Bytes image, std::size_t afterJfif, const Exif& tags)
{
    std::string start(image.substr(0, afterJfif));
    const JpegSegment app0 = FindJpegSegment(image, JpegMarker::App0);
    const std::optional<HeaderDensity> density = JfifDensity(tags);
    if (!density || !app0.Payload.starts_with(kJfifPrefix) ||
        !Holds(app0.Payload, kJfifPrefix.size() + kJfifDensityAt, kJfifDensitySize))
        return start;
    const std::size_t at = app0.End - app0.Payload.size() + kJfifPrefix.size() + kJfifDensityAt;
    start.replace(at, kJfifDensitySize,
                  IntBytes(density->Unit, 1, ByteOrder::Big) + IntBytes(density->X, 2, ByteOrder::Big) +
                      IntBytes(density->Y, 2, ByteOrder::Big));
    return start;
}

} // namespace

namespace {

/// The whole datasets of a list of IPTC, in order.
std::vector<Bytes> IptcDatasets(Bytes iptc)
{
    constexpr char kMarker = 0x1C;
    constexpr std::size_t kHeader = 5; // The marker, the record, the dataset and the size of its data.
    constexpr std::uint32_t kExtended = 0x8000;
    constexpr std::uint32_t kMostSizeBytes = 4;
    std::vector<Bytes> datasets;
    std::size_t end = 0;
    while (Holds(iptc, end, kHeader) && iptc[end] == kMarker) {
        std::uint64_t dataAt = end + kHeader;
        std::uint64_t size = ReadInt(iptc, end + 3, 2, ByteOrder::Big);
        if ((size & kExtended) != 0) { // Then the size says how many bytes hold the size of the data.
            const std::uint64_t sizeBytes = size & ~kExtended;
            if (sizeBytes == 0 || sizeBytes > kMostSizeBytes || !Holds(iptc, dataAt, sizeBytes))
                break;
            size = ReadInt(iptc, dataAt, sizeBytes, ByteOrder::Big);
            dataAt += sizeBytes;
        }
        if (!Holds(iptc, dataAt, size))
            break;
        datasets.push_back(iptc.substr(end, dataAt + size - end));
        end = dataAt + size;
    }
    return datasets;
}

/// Whether IIM lets the dataset come more than once in a list. Of the two records that hosts write, those that it does
/// not list may come once; of the others it is not known, and none is dropped.
bool IsRepeatable(Bytes dataset)
{
    constexpr std::uint8_t kEnvelope = 1;
    constexpr std::uint8_t kApplication = 2;
    // Destination and product id; then object attributes, subjects, supplemental categories, keywords, location codes
    // and names, references, by-lines and their titles, contacts and writers.
    constexpr std::array<std::uint8_t, 2> kEnvelopeRepeatable{5, 50};
    constexpr std::array<std::uint8_t, 13> kApplicationRepeatable{4, 12, 20, 25, 26, 27, 45, 47, 50, 80, 85, 118, 122};
    const auto record = static_cast<std::uint8_t>(dataset[1]);
    const auto number = static_cast<std::uint8_t>(dataset[2]);
    if (record == kEnvelope)
        return std::ranges::find(kEnvelopeRepeatable, number) != kEnvelopeRepeatable.end();
    if (record == kApplication)
        return std::ranges::find(kApplicationRepeatable, number) != kApplicationRepeatable.end();
    return true;
}

} // namespace

Bytes WholeIptc(Bytes iptc)
{
    std::size_t size = 0;
    for (const Bytes dataset : IptcDatasets(iptc))
        size += dataset.size();
    return iptc.substr(0, size);
}

std::string MergeIptc(Bytes first, Bytes second)
{
    std::vector<Bytes> datasets = IptcDatasets(first);
    const auto sameKind = [](Bytes one, Bytes other) { return one.substr(1, 2) == other.substr(1, 2); };
    for (const Bytes dataset : IptcDatasets(second)) {
        const bool held = IsRepeatable(dataset)
                              ? std::ranges::find(datasets, dataset) != datasets.end()
                              : std::ranges::any_of(datasets, [&](Bytes kept) { return sameKind(kept, dataset); });
        if (!held)
            datasets.push_back(dataset);
    }
    // Readers expect the records in order; within each, the datasets stay in the order they came.
    std::ranges::stable_sort(datasets, {}, [](Bytes dataset) { return static_cast<std::uint8_t>(dataset[1]); });
    std::string merged;
    for (const Bytes dataset : datasets)
        merged += dataset;
    return merged;
}

std::string CollectIptc(Bytes resources)
{
    std::string iptc;
    while (Consume(resources, kResourceSignature)) {
        // An id, a counted name and counted data; name and data are padded to even lengths.
        const std::size_t sizeAt = 2 + (ReadInt(resources, 2, 1, ByteOrder::Big) / 2 + 1) * 2;
        const Bytes data = Slice(resources, sizeAt + 4, ReadInt(resources, sizeAt, 4, ByteOrder::Big));
        if (ReadInt(resources, 0, 2, ByteOrder::Big) == kIptcResource)
            iptc += WholeIptc(data);
        resources.remove_prefix(std::min(resources.size(), sizeAt + 4 + data.size() + data.size() % 2));
    }
    return iptc;
}

void ReadJpegBlocks(Bytes file, Blocks& blocks)
{
    std::vector<Bytes> profile;
    std::vector<Bytes> xmpExtension;
    std::string resources;
    std::optional<HeaderDensity> jfif;
    for (const JpegSegment& segment : ReadJpegSegments(file)) {
        Bytes data = segment.Payload;
        const auto is = [&](JpegMarker marker, Bytes prefix) {
            return segment.Marker == marker && Consume(data, prefix);
        };
        if (blocks.Tags.IsEmpty() && is(JpegMarker::App1, kExifPrefix))
            blocks.Tags = Exif::Parse(data);
        else if (blocks.Xmp.empty() && is(JpegMarker::App1, kXmpPrefix))
            blocks.Xmp = data;
        else if (is(JpegMarker::App1, kXmpExtensionPrefix))
            xmpExtension.push_back(data);
        else if (is(JpegMarker::App2, kIccPrefix))
            profile.push_back(data);
        else if (is(JpegMarker::App13, kResourcesPrefix))
            resources += data;
        else if (segment.Marker == JpegMarker::Comment)
            blocks.Comments.emplace_back(data);
        else if (!jfif && is(JpegMarker::App0, kJfifPrefix) && Holds(data, kJfifDensityAt, kJfifDensitySize))
            jfif = ReadJfifDensity(data);
    }
    // Cameras state their resolution in the EXIF, and often leave a default in the JFIF header.
    if (jfif && !StatesResolution(blocks.Tags))
        SetJfifDensity(blocks.Tags, *jfif);
    blocks.XmpExtension = JoinXmpExtension(blocks.Xmp, xmpExtension);
    blocks.IccProfile = JoinProfile(profile);
    blocks.Iptc = CollectIptc(resources);
}

Ptr<IBlob> EmbedInJpeg(Bytes image, const Blocks& blocks, Bytes thumbnail, LeftOut& leftOut)
{
    const Bytes frame = FindJpegSegment(image, JpegMarker::BaselineFrame).Payload;
    const std::uint32_t width = ReadInt(frame, JpegFrameHeader::kWidth, 2, ByteOrder::Big);
    const std::uint32_t height = ReadInt(frame, JpegFrameHeader::kHeight, 2, ByteOrder::Big);
    const bool grey = ReadInt(frame, JpegFrameHeader::kComponents, 1, ByteOrder::Big) == 1;
    Blocks fitted = FitToPicture(blocks, width, height, grey);
    AddPngTexts(fitted, true);
    const JpegSegment app0 = FindJpegSegment(image, JpegMarker::App0);
    Bytes jfif = app0.Payload;
    AddRequiredTags(fitted.Tags, width, height, grey, thumbnail,
                    Consume(jfif, kJfifPrefix) && Holds(jfif, kJfifDensityAt, kJfifDensitySize)
                        ? std::optional(ReadJfifDensity(jfif))
                        : std::nullopt);

    const std::size_t afterJfif = app0.End; // JFIF has to stay first.
    Segments out{.Out = {}, .Omitted = leftOut};
    AppendExif(out, fitted.Tags, thumbnail);
    AppendXmp(out, std::move(fitted.Xmp), std::move(fitted.XmpExtension));
    AppendProfile(out, fitted.IccProfile);
    AppendIptc(out, fitted.Iptc);
    for (const std::string& comment : fitted.Comments)
        out.Append(JpegMarker::Comment, {}, comment, "A comment");
    return Concatenate({WithJfifDensity(image, afterJfif, fitted.Tags), out.Out, image.substr(afterJfif)});
}

} // namespace Dravik::Proc::Metadata
