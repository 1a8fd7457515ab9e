#pragma once

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Core/Property.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Core/Streams.h>

#include <string>
#include <vector>

namespace Dravik::Proc {

/// What an image file says beside its pixels. Values are addressed by kind, block and tag. Every operation may be
/// called from any thread.
class DRAVIK_API IImageMetadata : public virtual IRefCountable
{
public:
    /// A kind with the blocks below: the picture's directory, the EXIF, GPS and interoperability directories. Every
    /// tag that the EXIF standard lists goes by its name there ("Make", "DateTimeOriginal", "UserComment"; the older
    /// "ISOSpeedRatings" too), and any tag by its number ("0x829A"). Numbers are decimal, fractions "n/d", lists
    /// space-separated; text and undefined values are their bytes. The Windows tags XPTitle, XPComment, XPAuthor,
    /// XPKeywords and XPSubject are UTF-8 text, which the file holds as bytes of UTF-16.
    static constexpr char EXIF[] = "Exif";
    static constexpr char BLOCK_IMAGE[] = "Image";
    static constexpr char BLOCK_PHOTO[] = "Photo";
    static constexpr char BLOCK_GPS[] = "GPS";
    static constexpr char BLOCK_INTEROP[] = "Interop";

    static constexpr char TAG_COMPRESSION[] = "Compression";
    static constexpr char TAG_ORIENTATION[] = "Orientation";
    static constexpr char TAG_XRESOLUTION[] = "XResolution";
    static constexpr char TAG_YRESOLUTION[] = "YResolution";
    static constexpr char TAG_RESOLUTION_UOM[] = "ResolutionUnit";
    static constexpr char VAL_RESOLUTION_UOM_PPI[] = "2";

    /// Kinds that are one value, the bytes as the file has them; block and tag are ignored. Of several comments, the
    /// first is the value. A PNG file's texts go with the comments: they are cleared with them, and a comment that a
    /// host sets replaces their Comment in a PNG copy.
    static constexpr char COMMENT[] = "Comment";
    static constexpr char IPTC[] = "Iptc";
    static constexpr char XMP[] = "Xmp";
    static constexpr char XMP_PACKET[] = "XmpPacket"; ///< The same value as XMP.
    // Of a JPEG file the XMP value is the standard packet. What the file keeps in the extension that the packet names
    // stays with it, and goes into every copy, until the XMP is cleared or replaced by a packet that names another.
    static constexpr char ICC_PROFILE[] = "IccProfile";

    /// A kind, and its one block, for notes about the opened file under any tag. They never go into an image.
    static constexpr char BASE_INFO_MAIN[] = "BaseInfoMain";
    static constexpr char BASE_INFO[] = "BaseInfo";
    /// The note of a file of more than one page, as a TIFF file may be: how many, in decimal. The picture is the first.
    static constexpr char TAG_PAGES[] = "Pages";

    static constexpr char TEXT_VALUE[] = "TextValue";

    /// A node whose child TEXT_VALUE is the value as a string; a node without children when there is no such value.
    /// Throws Exception for an EXIF block or tag name that does not exist.
    virtual Core::Property GetValue(const std::string& kind, const std::string& block,
                                    const std::string& tag) const = 0;

    /// Throws Exception, changing nothing, for an unknown kind, block or EXIF tag, for an offset that only a writer
    /// can lay out (of a directory, strip or thumbnail), and for a text that the tag's type cannot hold.
    virtual void SetValue(const std::string& kind, const std::string& block, const std::string& tag,
                          const std::string& text) = 0;

    /// Removes values of one kind, except those whose tag is in `keep`. An empty block or tag stands for all.
    virtual void Clear(const std::string& kind, const std::string& block, const std::string& tag,
                       const std::vector<std::string>& keep) = 0;

    virtual Ptr<IImageMetadata> Clone() const = 0;

    /// Writes everything as ASCII text.
    virtual void Write(const Ptr<Core::IDataOutput>& output) const = 0;

    /// Replaces everything with what Write wrote. Throws Exception, changing nothing, for any other text.
    virtual void Read(const Ptr<Core::IDataInput>& input) = 0;

    /// Returns `image`, fresh from an encoder, with the metadata that its format can hold:
    /// - JPEG: EXIF with `thumbnail` (a JPEG file, or null), ICC profile, XMP, IPTC and comments;
    /// - PNG: EXIF, ICC profile, XMP and comments, and the gamma, chromaticities, rendering intent and texts of a PNG
    ///   original;
    /// - TIFF: EXIF without the interoperability directory, which is for JPEG files, resolution, ICC profile, XMP and
    ///   IPTC; with EXIF, the file is laid out anew in the EXIF's byte order;
    /// - BMP: the ICC profile.
    ///
    /// Of a PNG original's texts, JPEG and TIFF take Description, Author, Copyright and Software into the EXIF tags
    /// ImageDescription, Artist, Copyright and Software where it lacks them, and JPEG the Comment where there is no
    /// comment.
    ///
    /// XMP of any length goes in, in UTF-8: into a JPEG file as a standard packet and an extension that it names,
    /// where one segment cannot hold it, and into the others as one packet, a JPEG original's extension included.
    ///
    /// Stored pixel dimensions are brought up to date, the tags that hold the old picture (Photoshop's layers and
    /// resources) and a profile of another colour space are left out, and an EXIF directory gets the versions and
    /// the colour space that EXIF requires where it lacks them.
    ///
    /// What the format has no room for is left out: EXIF values that together are too long for a JPEG segment (the
    /// longest go first, until the rest fits), or a comment or a profile too long for a JPEG file. `leftOut`, unless
    /// it is null, receives a sentence for each thing that is left out so, for the host; the log has them too.
    virtual Ptr<IBlob> Embed(const Ptr<IBlob>& image, const Ptr<IBlob>& thumbnail,
                             std::vector<std::string>* leftOut) const = 0;
    Ptr<IBlob> Embed(const Ptr<IBlob>& image, const Ptr<IBlob>& thumbnail) const
    {
        return Embed(image, thumbnail, nullptr);
    }
};

struct DRAVIK_API ImageMetadata
{
    /// Empty metadata.
    static Ptr<IImageMetadata> Create();

    /// The metadata of a file, without its thumbnails. What is missing or damaged, even the file, is left out without
    /// an error. The content decides the format, so `codec` is not consulted and may be null.
    static Ptr<IImageMetadata> Create(const ioPath& path, const Ptr<const Conf::IFormatCodecVideo>& codec);
};

} // namespace Dravik::Proc
