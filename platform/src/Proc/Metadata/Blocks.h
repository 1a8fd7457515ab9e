#pragma once

#include "Proc/Metadata/Exif.h"

#include <array>
#include <string_view>
#include <vector>

namespace Dravik::Proc::Metadata {

/// A text chunk of a PNG file as it came: its type (tEXt, zTXt or iTXt) and its data, the keyword first.
struct PngText
{
    std::string Type;
    std::string Data;

    bool operator==(const PngText&) const = default;
};

/// The metadata of an image, free of the format that carried it.
struct Blocks
{
    Exif Tags;
    std::string IccProfile;
    std::string Xmp;
    /// What a JPEG file holds beside its standard packet, whole: XMP of its own, which the standard packet names.
    std::string XmpExtension;
    std::string Iptc;
    std::vector<std::string> Comments;
    /// How a PNG file's values are to be shown, in the data of its gAMA, cHRM and sRGB chunks: each is empty when
    /// the file has none. Only a PNG copy has room for them.
    std::string PngGamma;
    std::string PngChromaticities;
    std::string PngIntent;
    /// A PNG file's texts but its XMP and the EXIF and XMP that older writers put into texts, which are read into
    /// the members above: written as they came into a PNG copy, and some into the places that others have for them.
    std::vector<PngText> PngTexts;
    /// How many pictures the file holds, of which the first is read. Only a TIFF file has room for more.
    std::uint64_t Pages = 1;
};

/// A PNG chunk that a Blocks member holds, under `Key` in the text form of the metadata. Only data of `Size` bytes
/// is taken from a file or written into one.
struct PngColourChunk
{
    std::string_view Type;
    std::size_t Size;
    std::string Blocks::*Data;
    const char* Key;
};

inline constexpr std::array<PngColourChunk, 3> kPngColourChunks{{
    {"gAMA", 4, &Blocks::PngGamma, "PngGamma"},
    {"cHRM", 32, &Blocks::PngChromaticities, "PngChromaticities"},
    {"sRGB", 1, &Blocks::PngIntent, "PngIntent"},
}};

/// Never fails: what is damaged is left out.
Blocks ReadBlocks(Bytes file);

/// What a writer leaves out for want of room: a sentence each, for the host.
using LeftOut = std::vector<std::string>;

/// Adds the sentence, and logs it.
void LeaveOut(LeftOut& leftOut, std::string sentence);

/// `image` comes from one of our encoders. Null for a format without room for metadata, or for these.
Ptr<IBlob> EmbedBlocks(Bytes image, const Blocks& blocks, Bytes thumbnail, LeftOut& leftOut);

// What follows is for the code of the single formats.

/// Precedes the EXIF block in a JPEG file, and in other formats when a writer has copied it along.
inline constexpr Bytes kExifPrefix{"Exif\0\0", 6};

Exif ParseExif(Bytes block);

/// The IPTC of all the resources that hold it among a list of image resources, as JPEG and TIFF files carry them,
/// in their order. Empty when there is none.
std::string CollectIptc(Bytes resources);

/// The datasets of a list of IPTC up to the first that is damaged or cut short, without the padding behind them.
Bytes WholeIptc(Bytes iptc);

/// The datasets of both lists, those of `first` first, each that both hold once, and in the order of their records. Of
/// a dataset that may come only once, `first`'s is taken where both have one.
std::string MergeIptc(Bytes first, Bytes second);

/// The blocks as they should accompany a newly encoded picture.
Blocks FitToPicture(Blocks blocks, std::uint32_t width, std::uint32_t height, bool grey);

/// Gives the picture's size in an EXIF directory that lacks it, as readers of JPEG and PNG files expect.
void AddPictureSize(Exif& tags, std::uint32_t width, std::uint32_t height);

/// Gives the values of a PNG original's texts that EXIF has a tag for to the tags that lack them, in UTF-8, and with
/// `comments`, its comment texts to the comments, where there are none.
void AddPngTexts(Blocks& blocks, bool comments);

// A reader that meets damage may throw; what it has put into `blocks` by then is kept.
void ReadJpegBlocks(Bytes file, Blocks& blocks);
void ReadPngBlocks(Bytes file, Blocks& blocks);
void ReadTiffBlocks(Bytes file, Blocks& blocks);
void ReadBmpBlocks(Bytes file, Blocks& blocks);

Ptr<IBlob> EmbedInJpeg(Bytes image, const Blocks& blocks, Bytes thumbnail, LeftOut& leftOut);
Ptr<IBlob> EmbedInPng(Bytes image, const Blocks& blocks);
Ptr<IBlob> EmbedInTiff(Bytes image, const Blocks& blocks);
/// Only the colour profile: BMP has no place for other metadata.
Ptr<IBlob> EmbedInBmp(Bytes image, const Blocks& blocks);

} // namespace Dravik::Proc::Metadata
