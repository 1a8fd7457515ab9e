/*
 * Holds one image's metadata in memory and gives access to it by kind, block and tag. The content
 * comes from an image file through ReadBlocks, from a saved text form through FromTree, or starts
 * empty; it leaves as text through ToTree or inside an image through EmbedBlocks. Short reads and
 * edits run under the object's lock, while saving, cloning and embedding work on a copy taken
 * under it. Setting a value under an unknown name fails, whereas a value that is merely absent
 * reads as an empty property.
 */
#include <Dravik/Proc/ImageMetadata.h>

#include "Proc/Codecs/Formats.h"
#include "Proc/Metadata/Blocks.h"
#include "Proc/Metadata/ExifNames.h"
#include "Proc/Metadata/Utf16.h"
#include "Proc/Metadata/Xmp.h"

#include <Dravik/Core/Exception.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace Dravik::Proc {
namespace {

using namespace Metadata;
using Codecs::Fail;
using Names = IImageMetadata;

constexpr char kTextFormRoot[] = "ImageMetadata";
// These two keys exist in the text form alone: ToTree writes them and FromTree looks for them, so
// changing one makes texts saved earlier lose that value on reading.
constexpr char kXmpExtensionKey[] = "XmpExtension";
/// A PNG text as the four letters of its type and its data.
constexpr char kPngTextKey[] = "PngText";
constexpr std::size_t kPngTypeSize = 4;

// It has no constructor, so it stays an aggregate and can be built straight from the result of
// ReadBlocks, with BaseInfo left empty.
struct Content : Blocks
{
    std::map<std::string, std::string> BaseInfo;
};

/// The member for a kind that is one string of bytes; null for any other kind.
std::string Blocks::*FindSingle(std::string_view kind)
{
    // Both names lead to the same member, so a value set under one is read under the other. ToTree
    // goes through XMP alone and so writes the packet once.
    if (kind == Names::XMP || kind == Names::XMP_PACKET)
        return &Blocks::Xmp;
    if (kind == Names::IPTC)
        return &Blocks::Iptc;
    return kind == Names::ICC_PROFILE ? &Blocks::IccProfile : nullptr;
}

/// Fails for a block or a name that the EXIF standard does not have, so that a misspelt name is told apart from a
/// value that the file lacks.
ExifTag FindExifTag(const std::string& block, const std::string& name)
{
    const std::optional<Directory> directory = FindDirectory(block);
    if (!directory) {
        Fail("There is no EXIF block named \"" + block + "\": the blocks are " + Names::BLOCK_IMAGE + ", " +
             Names::BLOCK_PHOTO + ", " + Names::BLOCK_GPS + " and " + Names::BLOCK_INTEROP);
    }
    const std::optional<ExifTag> tag = FindTag(*directory, name);
    if (!tag)
        Fail("There is no EXIF tag named \"" + name + "\" in the block " + block +
             "; a tag may also go by its number, as 0x010F");
    return *tag;
}

/// UTF-16 with its terminator, as Windows writes it.
std::string WindowsText(const std::string& text)
{
    // The two zero bytes added below are one UTF-16 terminator: "Hi" becomes 48 00 69 00 00 00,
    // six bytes.
    const std::optional<std::string> utf16 = Utf8ToUtf16(text, Codecs::ByteOrder::Little);
    if (!utf16)
        Fail("\"" + text + "\" is no UTF-8 text");
    return *utf16 + std::string(2, '\0');
}

// Gives nothing for a value that is absent, and also for a single block that is empty. An EXIF
// block or tag with an unknown name fails instead, through FindExifTag.
std::optional<std::string> GetText(const Content& content, const std::string& kind, const std::string& block,
                                   const std::string& tag)
{
    if (kind == Names::EXIF) {
        const ExifTag key = FindExifTag(block, tag);
        // Bytes that do not convert from UTF-16 fall through to the plain text of the tag, so the
        // value can still be shown.
        if (IsWindowsText(key) && content.Tags.Has(key)) {
            if (std::optional<std::string> text = Utf16ToUtf8(content.Tags.GetBytes(key), Codecs::ByteOrder::Little))
                return text;
        }
        return content.Tags.GetText(key);
    }
    if (kind == Names::BASE_INFO_MAIN && block == Names::BASE_INFO && content.BaseInfo.contains(tag))
        return content.BaseInfo.at(tag);
    // Further comments are kept and written to the text form, but only the first can be read here.
    if (kind == Names::COMMENT && !content.Comments.empty())
        return content.Comments.front();
    if (const auto single = FindSingle(kind); single && !(content.*single).empty())
        return content.*single;
    return std::nullopt;
}

/// The text form is a tree with a child for each value, named for its kind and holding its bytes in hexadecimal.
Core::Property ToTree(const Content& content)
{
    Core::Property tree(kTextFormRoot);
    const auto add = [&tree](const char* kind, const std::string& bytes) {
        tree.Add(Core::Property(kind, Codecs::ToHex(bytes)));
    };
    // Write rather than WriteCompact, so that the bytes kept around a maker note stay at their
    // offsets through a save and a load.
    add(Names::EXIF, content.Tags.Write());
    for (const char* kind : {Names::ICC_PROFILE, Names::XMP, Names::IPTC})
        if (const auto single = FindSingle(kind))
            add(kind, content.*single);
    // As one piece of the kind that a JPEG file holds, under the name that the packet gives it.
    if (!content.XmpExtension.empty()) {
        // A packet that names no extension leaves the name empty, and the digest of the
        // extension's bytes then takes its place.
        const std::string name = NamedXmpExtension(content.Xmp);
        for (const std::string& piece :
             SplitXmpExtension(content.XmpExtension, name.empty() ? XmpDigest(content.XmpExtension) : name,
                               std::numeric_limits<std::uint32_t>::max()))
            add(kXmpExtensionKey, piece);
    }
    for (const std::string& comment : content.Comments)
        add(Names::COMMENT, comment);
    for (const PngColourChunk& colour : kPngColourChunks)
        if (!(content.*colour.Data).empty())
            add(colour.Key, content.*colour.Data);
    // No separator is needed between type and data, because FromTree cuts after the first
    // kPngTypeSize bytes: "tEXt" followed by "Title" splits back into those two.
    for (const PngText& text : content.PngTexts)
        add(kPngTextKey, text.Type + text.Data);
    // Each entry becomes two children, the tag and then its text. The order matters, since
    // FromTree gives a text to the tag read last before it.
    for (const auto& [tag, text] : content.BaseInfo) {
        add(Names::BASE_INFO_MAIN, tag);
        add(Names::BASE_INFO, text);
    }
    return tree;
}

// Children of an unknown kind are skipped, but their value must still be valid hexadecimal, as
// that is checked first. When a single block occurs twice the last one wins, while comments and
// PNG texts add up in their order.
Content FromTree(const Core::Property& tree)
{
    if (tree.Name() != kTextFormRoot)
        Fail("The text is not image metadata");
    Content content;
    std::string baseInfoTag;
    std::vector<std::string> xmpExtension; // Older texts kept every piece that a JPEG file had.
    for (const Core::Property& value : tree) {
        const std::string& kind = value.Name();
        const std::optional<std::string> bytes = Codecs::FromHex(value.GetString());
        if (!bytes)
            Fail("The image metadata is damaged");
        if (const auto single = FindSingle(kind))
            content.*single = *bytes;
        else if (kind == Names::EXIF)
            content.Tags = Exif::Parse(*bytes);
        else if (kind == kXmpExtensionKey)
            xmpExtension.push_back(*bytes);
        else if (kind == Names::COMMENT)
            content.Comments.push_back(*bytes);
        else if (kind == kPngTextKey && bytes->size() >= kPngTypeSize)
            content.PngTexts.push_back({bytes->substr(0, kPngTypeSize), bytes->substr(kPngTypeSize)});
        else if (kind == Names::BASE_INFO_MAIN)
            baseInfoTag = *bytes;
        else if (kind == Names::BASE_INFO)
            content.BaseInfo[baseInfoTag] = *bytes;
        else if (const auto* colour = std::ranges::find(kPngColourChunks, kind, &PngColourChunk::Key);
                 colour != kPngColourChunks.end())
            content.*colour->Data = *bytes;
    }
    // Joined only after the loop, because the packet that names the extension may come after its
    // pieces in the tree.
    content.XmpExtension = JoinXmpExtension(content.Xmp, {xmpExtension.begin(), xmpExtension.end()});
    return content;
}

/// Locked, because save settings share one object between the host's thread and the save thread.
class ImageMetadataImpl final : public IImageMetadata, public RefCountImpl
{
public:
    explicit ImageMetadataImpl(Content content = {}) : m_content(std::move(content)) {}

    Core::Property GetValue(const std::string& kind, const std::string& block, const std::string& tag) const override
    {
        const std::lock_guard lock(m_mutex);
        Core::Property value;
        // The child is set only when there is a value, so a caller can tell a missing value from
        // an empty comment.
        if (std::optional<std::string> text = GetText(m_content, kind, block, tag))
            value.SetChild(TEXT_VALUE, std::move(*text));
        return value;
    }

    void SetValue(const std::string& kind, const std::string& block, const std::string& tag,
                  const std::string& text) override
    {
        const std::lock_guard lock(m_mutex);
        if (kind == EXIF) {
            ExifTag key = FindExifTag(block, tag);
            if (IsLaidOutByWriter(key))
                Fail("The EXIF tag " + tag + " is laid out by the writer of each file and cannot be set");
            // The type decides how the text is turned into bytes. A tag the table calls Undefined
            // but the file holds as Short, for instance, is set as Short; one the file lacks stays
            // Undefined.
            if (key.Type == FieldType::Undefined) // The file knows the type of an uncommon tag better than we do.
                key.Type = m_content.Tags.GetType(key).value_or(key.Type);
            if (IsWindowsText(key))
                m_content.Tags.SetBytes(key, WindowsText(text));
            else
                m_content.Tags.SetText(key, text);
        } else if (kind == BASE_INFO_MAIN && block == BASE_INFO) {
            m_content.BaseInfo[tag] = text;
        } else if (kind == COMMENT) {
            // Replaces the whole list, so setting a comment drops all the others.
            m_content.Comments = {text};
        } else if (const auto single = FindSingle(kind)) {
            // The extension belongs to the packet that names it, and goes when another takes its place.
            if (single == &Blocks::Xmp && NamedXmpExtension(text) != NamedXmpExtension(m_content.Xmp))
                m_content.XmpExtension.clear();
            m_content.*single = text;
        } else {
            Fail("There is no metadata value " + kind + "." + block + "." + tag);
        }
    }

    void Clear(const std::string& kind, const std::string& block, const std::string& tag,
               const std::vector<std::string>& keep) override
    {
        // An empty tag selects every value, and a name in keep spares its value even when tag
        // names it. With tag empty and keep holding one name, all but that one go.
        const auto selected = [&](const auto& isNamed) {
            return (tag.empty() || isNamed(tag)) && std::ranges::none_of(keep, isNamed);
        };
        const std::lock_guard lock(m_mutex);
        if (kind == EXIF) {
            // Unknown names do not fail here, unlike in SetValue: an unknown block or tag equals
            // no key, so nothing is erased for it.
            m_content.Tags.EraseIf([&](const ExifKey& key) {
                return (block.empty() || FindDirectory(block) == key.Home) &&
                       selected([&](const std::string& name) { return FindTag(key.Home, name) == key; });
            });
        } else if (kind == BASE_INFO_MAIN) {
            std::erase_if(m_content.BaseInfo, [&](const auto& entry) {
                return selected([&](const std::string& name) { return name == entry.first; });
            });
        } else if (kind == COMMENT) {
            // PNG texts go along with the comments; tag and keep have no effect on this kind.
            m_content.Comments.clear();
            m_content.PngTexts.clear();
        } else if (const auto single = FindSingle(kind)) {
            (m_content.*single).clear();
            if (single == &Blocks::Xmp)
                m_content.XmpExtension.clear();
        }
    }

    Ptr<IImageMetadata> Clone() const override { return MakeRef<ImageMetadataImpl>(Snapshot()); }

    void Write(const Ptr<Core::IDataOutput>& output) const override
    {
        Core::PropertySerializer::Serialize(ToTree(Snapshot()), output);
    }

    void Read(const Ptr<Core::IDataInput>& input) override
    {
        // Parsing is finished before the lock is taken and the content replaced, so a damaged text
        // throws and leaves the old metadata as it was.
        Core::Property tree;
        Core::PropertySerializer::Deserialize(tree, input);
        Content content = FromTree(tree);
        const std::lock_guard lock(m_mutex);
        m_content = std::move(content);
    }

    Ptr<IBlob> Embed(const Ptr<IBlob>& image, const Ptr<IBlob>& thumbnail,
                     std::vector<std::string>* leftOut) const override
    {
        if (!image)
            Fail("There is no image to embed metadata in");
        const Bytes small = thumbnail ? Codecs::AsBytes(*thumbnail) : Bytes();
        LeftOut unheard;
        const Ptr<IBlob> embedded =
            EmbedBlocks(Codecs::AsBytes(*image), Snapshot(), small, leftOut ? *leftOut : unheard);
        // When EmbedBlocks gives back nothing, the caller receives the same blob it passed in, not
        // a copy.
        return embedded ? embedded : image;
    }

private:
    // The mutex is not recursive, so this must not be called from a method that already holds it.
    Content Snapshot() const
    {
        const std::lock_guard lock(m_mutex);
        return m_content;
    }

    mutable std::mutex m_mutex;
    Content m_content;
};

} // namespace

Ptr<IImageMetadata> ImageMetadata::Create()
{
    return MakeRef<ImageMetadataImpl>();
}

Ptr<IImageMetadata> ImageMetadata::Create(const ioPath& path, const Ptr<const Conf::IFormatCodecVideo>& /*codec*/)
{
    try {
        const Codecs::ImageFile file = Codecs::ReadImageFile(path);
        Content content{ReadBlocks(Codecs::AsBytes(*file.Content))};
        // A count is stored only above one: three pages give "3", while a single page leaves the
        // tag absent.
        if (content.Pages > 1)
            content.BaseInfo[Names::TAG_PAGES] = std::to_string(content.Pages);
        return MakeRef<ImageMetadataImpl>(std::move(content));
    } catch (const Exception&) {
        // A file that cannot be read gives empty metadata instead of an error, so callers cannot
        // tell it from a file that has none.
        return Create();
    }
}

} // namespace Dravik::Proc
