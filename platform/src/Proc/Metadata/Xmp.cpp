/*
 * Takes an XMP packet apart into ranges of its own text and edits the packet by cutting and
 * inserting at those ranges, so what is not touched stays byte for byte. ParsePacket finds the RDF
 * element, its descriptions and their properties, and FindNote looks among them for the property
 * that names an extension. FitXmp shares the properties out between a standard packet and an
 * extension, while MergeXmp brings the two back into one. The two are tied together by a digest of
 * the extension's bytes, so an extension has to be complete before it is named. SplitXmpExtension
 * and JoinXmpExtension convert an extension to and from pieces that each carry that name, the
 * whole size and an offset.
 */
#include "Proc/Metadata/Xmp.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace Dravik::Proc::Metadata {

using namespace Codecs;

namespace {

constexpr std::string_view kNoteNamespace = "http://ns.adobe.com/xmp/note/";
constexpr std::string_view kNoteName = "HasExtendedXMP";
// A digest has 16 bytes, at two hexadecimal digits each. JoinXmpExtension finds the fields of a
// piece by this length, and MoveLongest reserves room for a name with it before the digest is
// known.
constexpr std::size_t kNameSize = 32;

/// What opens a packet of ours, and what wraps its properties.
constexpr std::string_view kPacketBegin = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
constexpr std::string_view kPacketEnd = "<?xpacket end='w'?>";
constexpr std::string_view kOpening = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
constexpr std::string_view kClosing = "</rdf:RDF>\n</x:xmpmeta>\n";

// Just enough of XML to take a packet apart into its descriptions and their properties, each as a range of its text.
// Whatever is not well formed makes the packet none that can be taken apart.

struct Attribute
{
    std::string_view Name;
    std::string_view Value;
    std::size_t Begin; ///< Of the white space before the name, so that the range can go into any tag as it is.
    std::size_t End;
};

// Positions count from the start of the parsed text, not from the parent, so they can be used on
// the text directly. In "<a b='1'/>" at 0, NameEnd is 2, the attribute runs from 2 to 8, and
// ContentBegin, ContentEnd and End are all 10. Names and values are views, so the text has to
// outlive the element.
struct Element
{
    std::string_view Name;
    std::vector<Attribute> Attributes;
    std::size_t Begin;
    std::size_t NameEnd;
    std::size_t ContentBegin; ///< After the start tag.
    std::size_t ContentEnd;   ///< At the end tag, or after the start tag of an empty element.
    std::size_t End;
    bool Empty;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// After what begins at `at` if it is a comment, a processing instruction, a declaration or character data; `at`
/// when it is none of those.
std::optional<std::size_t> SkipOther(std::string_view xml, std::size_t at)
{
    // The order matters: "<!" also opens comments and character data, so it comes last. Tried
    // earlier, it would end a comment at the first ">" inside it, and tags within the comment
    // would be read as elements.
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                      {"<![CDATA[", "]]>"},
                                      {"<?", "?>"},
                                      {"<!", ">"}}) {
        if (xml.substr(at).starts_with(open)) {
            const std::size_t end = xml.find(close, at + open.size());
            // Something opened but not closed gives no value, which callers must tell apart from
            // getting `at` back: the first ends the parsing, the second means that a tag stands
            // here.
            return end == std::string_view::npos ? std::nullopt : std::optional(end + close.size());
        }
    }
    return at;
}

/// The start tag at `at`, up to the end of its attributes.
std::optional<Element> ParseStartTag(std::string_view xml, std::size_t at)
{
    Element element{};
    element.Begin = at;
    std::size_t i = at + 1;
    while (i < xml.size() && !IsSpace(xml[i]) && xml[i] != '/' && xml[i] != '>')
        ++i;
    element.Name = xml.substr(at + 1, i - at - 1);
    element.NameEnd = i;
    if (element.Name.empty())
        return std::nullopt;
    while (true) {
        // The attribute's range starts here, before its white space. Cutting the range out leaves
        // no double space, and pasting it after a tag name or another attribute needs no
        // separator.
        const std::size_t before = i;
        while (i < xml.size() && IsSpace(xml[i]))
            ++i;
        if (i >= xml.size())
            return std::nullopt;
        if (xml[i] == '>' || xml.substr(i).starts_with("/>")) {
            element.Empty = xml[i] == '/';
            // For an empty element these are final. For others ContentEnd and End are only
            // placeholders until ParseElement has found the end tag.
            element.ContentBegin = element.ContentEnd = element.End = i + (element.Empty ? 2 : 1);
            return element;
        }
        const std::size_t nameBegin = i;
        while (i < xml.size() && !IsSpace(xml[i]) && xml[i] != '=')
            ++i;
        const std::string_view name = xml.substr(nameBegin, i - nameBegin);
        while (i < xml.size() && IsSpace(xml[i]))
            ++i;
        if (name.empty() || i + 1 >= xml.size() || xml[i] != '=')
            return std::nullopt;
        ++i;
        while (i < xml.size() && IsSpace(xml[i]))
            ++i;
        if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\''))
            return std::nullopt;
        // The value ends at the same kind of quote that opened it, so the other kind may occur
        // inside.
        const std::size_t valueEnd = xml.find(xml[i], i + 1);
        // An attribute that follows the tag name or the previous value without white space, as in
        // a='1'b='2', is refused here, since then nothing was skipped between `before` and the
        // name.
        if (valueEnd == std::string_view::npos || before == nameBegin)
            return std::nullopt;
        element.Attributes.push_back({name, xml.substr(i + 1, valueEnd - i - 1), before, valueEnd + 1});
        i = valueEnd + 1;
    }
}

/// The element whose start tag is at `at`, with the range of its content.
std::optional<Element> ParseElement(std::string_view xml, std::size_t at)
{
    std::optional<Element> element = ParseStartTag(xml, at);
    if (!element || element->Empty)
        return element;
    // Counts the elements that are open. Each start tag adds one unless it is empty, each end tag
    // takes one away, and the end tag that brings the count to zero closes the element. In
    // "<a><b/><a></a></a>" the count goes 1, 1, 2, 1, 0.
    std::size_t depth = 1;
    for (std::size_t i = element->ContentBegin;;) {
        i = xml.find('<', i);
        if (i == std::string_view::npos)
            return std::nullopt;
        // Comments and character data are passed over before tags are looked for, so a "<" inside
        // them does not change the depth.
        const std::optional<std::size_t> skipped = SkipOther(xml, i);
        if (!skipped)
            return std::nullopt;
        if (*skipped != i) {
            i = *skipped;
        } else if (xml.substr(i).starts_with("</")) {
            const std::size_t end = xml.find('>', i);
            if (end == std::string_view::npos)
                return std::nullopt;
            if (--depth == 0) {
                element->ContentEnd = i;
                element->End = end + 1;
                return element;
            }
            i = end + 1;
        } else {
            const std::optional<Element> inner = ParseStartTag(xml, i);
            if (!inner)
                return std::nullopt;
            depth += inner->Empty ? 0 : 1;
            i = inner->End;
        }
    }
}

/// The elements in the content of `parent`, in order.
std::optional<std::vector<Element>> ParseChildren(std::string_view xml, const Element& parent)
{
    std::vector<Element> children;
    for (std::size_t i = parent.ContentBegin;;) {
        i = xml.find('<', i);
        // ContentEnd is the position of the parent's own end tag, so the search stops there. An
        // empty parent has ContentBegin equal to ContentEnd and gives an empty list, not a
        // failure.
        if (i == std::string_view::npos || i >= parent.ContentEnd)
            return children;
        const std::optional<std::size_t> skipped = SkipOther(xml, i);
        if (!skipped)
            return std::nullopt;
        if (*skipped != i) {
            i = *skipped;
            continue;
        }
        std::optional<Element> child = ParseElement(xml, i);
        if (!child || child->End > parent.ContentEnd)
            return std::nullopt;
        // Going on after the whole child keeps its descendants out of the list, which holds direct
        // children only.
        i = child->End;
        children.push_back(std::move(*child));
    }
}

// Matches the default namespace and prefixed ones. The colon is part of the test so that a name
// which merely starts with the same letters is not taken for a declaration.
bool IsDeclaration(const Attribute& attribute)
{
    return attribute.Name == "xmlns" || attribute.Name.starts_with("xmlns:");
}

/// Of a description, the attributes that are values rather than the description's name or namespaces.
bool IsProperty(const Attribute& attribute)
{
    return !IsDeclaration(attribute) && !attribute.Name.starts_with("xml:") && !attribute.Name.starts_with("rdf:");
}

// A child of the RDF element, whatever its name. Its properties can be attributes of Node or
// elements in its content, and code that looks for a property has to go through both.
struct Description
{
    Element Node;
    std::vector<Element> Properties; ///< Those that are elements.
};

/// A packet taken apart.
struct Packet
{
    std::string_view Text;
    Element Rdf;
    std::vector<Attribute> Declarations; ///< Of the elements around the descriptions.
    std::vector<Description> Descriptions;

    /// Where a prefix leads from inside `description`; empty when nowhere.
    std::string_view Namespace(const Description& description, std::string_view prefix,
                               const Element* inner = nullptr) const
    {
        // Looks at the property element itself first, then at its description, then at the
        // elements around the descriptions. `inner` is null for a property that is an attribute,
        // as that has no declarations of its own.
        const std::string name = "xmlns:" + std::string(prefix);
        for (const Element* element : {inner, &description.Node})
            if (element)
                for (const Attribute& attribute : element->Attributes)
                    if (attribute.Name == name)
                        return attribute.Value;
        for (const Attribute& attribute : Declarations)
            if (attribute.Name == name)
                return attribute.Value;
        return {};
    }
};

// The result holds views into `text`, so the caller keeps the text alive and unchanged while using
// it. Edits are therefore made on a copy.
std::optional<Packet> ParsePacket(std::string_view text)
{
    Packet packet{.Text = text};
    // The outermost element is x:xmpmeta, or rdf:RDF itself.
    std::optional<Element> outer;
    for (std::size_t i = text.find('<'); i != std::string_view::npos && !outer; i = text.find('<', i)) {
        const std::optional<std::size_t> skipped = SkipOther(text, i);
        if (!skipped)
            return std::nullopt;
        if (*skipped == i && !(outer = ParseStartTag(text, i)))
            return std::nullopt;
        // SkipOther gives back the same position when it skipped nothing, so at least one
        // character is added to get past this "<".
        i = std::max(*skipped, i + 1);
    }
    if (!outer)
        return std::nullopt;
    std::size_t rdfAt = outer->Begin;
    if (outer->Name != "rdf:RDF") {
        packet.Declarations = outer->Attributes;
        for (rdfAt = text.find("<rdf:RDF", outer->End); rdfAt != std::string_view::npos;
             rdfAt = text.find("<rdf:RDF", rdfAt + 1)) {
            // The 8 is the length of "<rdf:RDF". The character after it has to end the name, or a
            // longer name with the same beginning would be taken. At the end of the text the zero
            // matches nothing and the search goes on.
            const char next = rdfAt + 8 < text.size() ? text[rdfAt + 8] : '\0';
            if (IsSpace(next) || next == '>' || next == '/')
                break;
        }
        if (rdfAt == std::string_view::npos)
            return std::nullopt;
    }
    std::optional<Element> rdf = ParseElement(text, rdfAt);
    // An empty RDF element has no end tag before which a description could be inserted, so such a
    // packet counts as none.
    if (!rdf || rdf->Empty)
        return std::nullopt;
    packet.Rdf = *rdf;
    std::ranges::copy(rdf->Attributes, std::back_inserter(packet.Declarations));
    // Attributes of the surrounding elements that declare no namespace are dropped, because the
    // declarations are later copied into descriptions, where other attributes would read as
    // properties.
    std::erase_if(packet.Declarations, [](const Attribute& attribute) { return !IsDeclaration(attribute); });
    std::optional<std::vector<Element>> nodes = ParseChildren(text, *rdf);
    if (!nodes)
        return std::nullopt;
    for (Element& node : *nodes) {
        // Has to come before the node is moved into the packet below, since it reads the node's
        // range.
        std::optional<std::vector<Element>> properties = ParseChildren(text, node);
        if (!properties)
            return std::nullopt;
        packet.Descriptions.push_back({std::move(node), std::move(*properties)});
    }
    return packet;
}

/// Where the packet names its extension: the range of the property, and that of its value.
struct Note
{
    std::size_t Begin;
    std::size_t End;
    std::size_t ValueBegin;
    std::size_t ValueEnd;
};

// Gives the first match in document order. The prefix is resolved to its namespace rather than
// compared, so a packet that binds another prefix to the same namespace is understood too.
std::optional<Note> FindNote(const Packet& packet)
{
    const auto isNote = [&](const Description& description, std::string_view name, const Element* inner) {
        const std::size_t colon = name.find(':');
        return colon != std::string_view::npos && name.substr(colon + 1) == kNoteName &&
               packet.Namespace(description, name.substr(0, colon), inner) == kNoteNamespace;
    };
    for (const Description& description : packet.Descriptions) {
        for (const Attribute& attribute : description.Node.Attributes) {
            if (isNote(description, attribute.Name, nullptr)) {
                // The value is a view into the packet's text, so the distance between the two
                // pointers is its position there.
                const std::size_t value = attribute.Value.data() - packet.Text.data();
                return Note{attribute.Begin, attribute.End, value, value + attribute.Value.size()};
            }
        }
        for (const Element& property : description.Properties)
            if (isNote(description, property.Name, &property))
                return Note{property.Begin, property.End, property.ContentBegin, property.ContentEnd};
    }
    return std::nullopt;
}

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

/// A description that names an extension.
std::string NoteDescription(std::string_view name)
{
    std::string description = " <rdf:Description rdf:about='' xmlns:xmpNote='";
    description.append(kNoteNamespace).append("' xmpNote:").append(kNoteName).append("='").append(name);
    return description.append("'/>\n");
}

/// A packet that holds nothing but the name of its extension.
std::string PacketNaming(std::string_view name)
{
    return std::string(kPacketBegin).append(kOpening).append(NoteDescription(name)).append(kClosing).append(kPacketEnd);
}

/// The packet with the name of its extension in place of any other.
std::string NameExtension(const std::string& packet, std::string_view name)
{
    const std::optional<Packet> parsed = ParsePacket(packet);
    if (!parsed) {
        if (!packet.empty())
            LOG(WARNING) << "An XMP packet of " << packet.size() << " bytes is no XMP and is left out";
        return PacketNaming(name);
    }
    std::string named = packet;
    // An existing name is overwritten where it stands, whether it is an attribute or an element.
    // Otherwise a description of its own goes in just before the end tag of the RDF element.
    if (const std::optional<Note> note = FindNote(*parsed))
        return named.replace(note->ValueBegin, note->ValueEnd - note->ValueBegin, name);
    return named.insert(parsed->Rdf.ContentEnd, NoteDescription(name));
}

/// The packet without the name of an extension, which it no longer has.
std::string WithoutNote(const std::string& packet)
{
    const std::optional<Packet> parsed = ParsePacket(packet);
    const std::optional<Note> note = parsed ? FindNote(*parsed) : std::nullopt;
    return note ? std::string(packet).erase(note->Begin, note->End - note->Begin) : packet;
}

/// A property of a description, as a range of the packet.
struct Property
{
    std::size_t Description;
    std::size_t Begin;
    std::size_t End;
    bool IsAttribute;

    // For an attribute this includes the white space before it, so it is exactly what the packet
    // loses when the property is cut out.
    std::size_t Size() const { return End - Begin; }
};

/// Moves the longest properties into an extension until the rest fits `room`. None when that is not enough.
std::optional<XmpPackets> MoveLongest(const Packet& packet, std::size_t room)
{
    std::vector<Property> properties;
    for (std::size_t i = 0; i < packet.Descriptions.size(); ++i) {
        const Description& description = packet.Descriptions[i];
        for (const Attribute& attribute : description.Node.Attributes)
            if (IsProperty(attribute))
                properties.push_back({i, attribute.Begin, attribute.End, true});
        for (const Element& property : description.Properties)
            properties.push_back({i, property.Begin, property.End, false});
    }
    // Taking the longest first moves as few properties as possible. Those of equal length keep
    // their document order, which makes the result repeatable.
    std::ranges::stable_sort(properties, std::ranges::greater(), &Property::Size);
    // The note is counted from the start, with zeros in place of the digest, because the digest is
    // known only once the extension is written. The note takes 137 bytes: a text of 1000 counts as
    // 1137, and for a room of 900 with properties of 200, 60 and 40, moving the first two leaves
    // 877.
    std::size_t size = packet.Text.size() + NoteDescription(std::string(kNameSize, '0')).size();
    std::vector<Property> moved;
    for (const Property& property : properties) {
        if (size <= room)
            break;
        moved.push_back(property);
        size -= property.Size();
    }
    if (size > room)
        return std::nullopt;
    // Back into document order, which the cutting further down relies on: it copies the text
    // between one property and the next, so Begin may not go backwards. The ranges do not overlap,
    // as they are attributes and direct children.
    std::ranges::sort(moved, {}, &Property::Begin);

    XmpPackets packets;
    packets.Extension = kOpening;
    for (std::size_t i = 0; i < packet.Descriptions.size(); ++i) {
        const auto here = [i](const Property& property) { return property.Description == i; };
        if (std::ranges::none_of(moved, here))
            continue;
        // The namespaces that were in force there, the description's own winning.
        const Element& node = packet.Descriptions[i].Node;
        // A moved property may use any prefix that was known where it stood, so all declarations
        // go along. One that the description declares itself is left out here, since a tag may not
        // have the same attribute twice.
        std::string attributes;
        for (const Attribute& declaration : packet.Declarations)
            if (std::ranges::none_of(node.Attributes,
                                     [&](const Attribute& own) { return own.Name == declaration.Name; }))
                attributes += packet.Text.substr(declaration.Begin, declaration.End - declaration.Begin);
        std::string elements;
        // It describes what the description that it came from describes.
        if (std::ranges::none_of(node.Attributes, [](const Attribute& own) { return own.Name == "rdf:about"; }))
            attributes += " rdf:about=''";
        for (const Attribute& attribute : node.Attributes)
            if (IsDeclaration(attribute) || attribute.Name == "rdf:about")
                attributes += packet.Text.substr(attribute.Begin, attribute.End - attribute.Begin);
        // Attributes go into the start tag and elements between the tags, so each property keeps
        // the form that it had.
        for (const Property& property : moved)
            if (here(property))
                (property.IsAttribute ? attributes : elements) += packet.Text.substr(property.Begin, property.Size());
        packets.Extension.append(" <rdf:Description")
            .append(attributes)
            .append(">")
            .append(elements)
            .append("</rdf:Description>\n");
    }
    // The extension has to be finished here. The digest below covers all of its bytes, and a later
    // change would leave the standard packet naming something else.
    packets.Extension += kClosing;

    std::size_t kept = 0;
    for (const Property& property : moved) {
        packets.Standard += packet.Text.substr(kept, property.Begin - kept);
        kept = property.End;
    }
    packets.Standard += packet.Text.substr(kept);
    // Everything cut out stood before the end tag of the RDF element, so that tag has moved
    // forward by the total cut. With 260 of 1000 bytes gone, an end tag at 950 is now at 690.
    const std::size_t end = packet.Rdf.ContentEnd - (packet.Text.size() - packets.Standard.size());
    packets.Standard.insert(end, NoteDescription(XmpDigest(packets.Extension)));
    return packets;
}

/// Every 32-bit word of MD5, little-endian as the digest is.
std::uint32_t Word(Bytes block, std::size_t index)
{
    return static_cast<std::uint32_t>(ReadInt(block, 4 * index, 4, ByteOrder::Little));
}

} // namespace

// Tries an attribute in either kind of quotes, then an element, and changes the first occurrence
// of each form. With tiff:Orientation="6" and the number 1, only the digit is replaced.
void ReplaceXmpNumber(std::string& packet, std::string_view property, const std::string& number)
{
    for (const char* opening : {"=\"", "='", ">"}) {
        const std::string lead = std::string(property) + opening;
        const std::size_t found = packet.find(lead);
        if (found == std::string::npos)
            continue;
        const std::size_t begin = found + lead.size();
        const std::size_t end = packet.find_first_not_of("0123456789", begin);
        // Nothing is changed when no digit follows, or when the digits run to the end of the text
        // with nothing to close them.
        if (end != begin && end != std::string::npos)
            packet.replace(begin, end - begin, number);
    }
}

void RemoveXmpThumbnails(std::string& packet)
{
    for (const std::string element : {"xmp:Thumbnails", "xap:Thumbnails"}) {
        const std::string closing = "</" + element + ">";
        const std::size_t begin = packet.find("<" + element);
        // When the element is absent, `begin` is npos, and a search from there finds nothing
        // either, so one check covers both.
        if (const std::size_t end = packet.find(closing, begin); end != std::string::npos)
            packet.erase(begin, end + closing.size() - begin);
    }
}

std::string NamedXmpExtension(std::string_view packet)
{
    if (packet.find(kNoteName) == std::string_view::npos) // Spares parsing the packets of most files.
        return {};
    const std::optional<Packet> parsed = ParsePacket(packet);
    const std::optional<Note> note = parsed ? FindNote(*parsed) : std::nullopt;
    // An element's value may have white space around it, which would make the exact comparisons in
    // JoinXmpExtension fail.
    return note ? Trimmed(packet.substr(note->ValueBegin, note->ValueEnd - note->ValueBegin)) : std::string();
}

std::string XmpDigest(Bytes bytes)
{
    static constexpr std::array<std::uint32_t, 64> kSines{
        0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
        0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
        0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
        0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
        0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
        0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
        0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
        0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};
    static constexpr std::array<std::uint32_t, 16> kShifts{7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    constexpr std::size_t kBlock = 64;
    constexpr std::size_t kSizeAt = 56;

    std::array<std::uint32_t, 4> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    const auto digest = [&](Bytes block) {
        // These are copies: `state` has to keep its values through the 64 steps, because the
        // results are added to it afterwards.
        auto [a, b, c, d] = state;
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            const std::uint32_t round = i / 16;
            std::uint32_t f = round == 0   ? (b & c) | (~b & d)
                              : round == 1 ? (d & b) | (~d & c)
                              : round == 2 ? b ^ c ^ d
                                           : c ^ (b | ~d);
            const std::uint32_t g = round == 0 ? i : round == 1 ? 5 * i + 1 : round == 2 ? 3 * i + 5 : 7 * i;
            f += a + kSines.at(i) + Word(block, g % 16);
            a = d;
            d = c;
            c = b;
            // Each round has four shifts that take turns. Step 17 is in round 1 and uses entry 1 *
            // 4 + 1, a shift of 9, with word (5 * 17 + 1) % 16 = 6.
            b += std::rotl(f, static_cast<int>(kShifts.at(i / 16 * 4 + i % 4)));
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    };
    const std::size_t whole = bytes.size() / kBlock * kBlock;
    for (std::size_t at = 0; at < whole; at += kBlock)
        digest(bytes.substr(at, kBlock));
    std::string tail(bytes.substr(whole));
    tail += '\x80';
    // Zeros fill up to 56 bytes of a block, leaving 8 for the length in bits. An empty input gets
    // 55 zeros and makes one block; 60 leftover bytes are 61 with the marker, get 59 zeros and
    // make two blocks. Adding kBlock keeps the difference from going below zero.
    tail.append((kSizeAt + kBlock - tail.size() % kBlock) % kBlock, '\0');
    tail += IntBytes(std::uint64_t{bytes.size()} * 8, 8, ByteOrder::Little);
    for (std::size_t at = 0; at < tail.size(); at += kBlock)
        digest(Bytes(tail).substr(at, kBlock));

    std::string bytesOfState;
    for (const std::uint32_t word : state)
        bytesOfState += IntBytes(word, 4, ByteOrder::Little);
    return ToHex(bytesOfState);
}

std::string JoinXmpExtension(std::string_view packet, const std::vector<Bytes>& pieces)
{
    constexpr std::size_t kHeader = kNameSize + 8;
    const std::string name = NamedXmpExtension(packet);
    // Also covers a packet that names no extension, for which the name is empty.
    if (name.size() != kNameSize)
        return {};
    std::optional<std::uint64_t> total;
    std::vector<std::pair<std::uint64_t, Bytes>> parts;
    std::uint64_t sum = 0;
    for (const Bytes piece : pieces) {
        if (piece.size() < kHeader || piece.substr(0, kNameSize) != name)
            continue;
        const std::uint64_t size = ReadInt(piece, kNameSize, 4, ByteOrder::Big);
        const std::uint64_t offset = ReadInt(piece, kNameSize + 4, 4, ByteOrder::Big);
        const Bytes data = piece.substr(kHeader);
        // The first piece accepted sets the size of the whole, and pieces that state another are
        // passed over. The second test keeps each piece inside the whole, so the copying below
        // never makes it longer.
        if (size != total.value_or(size) || offset + data.size() > size)
            continue;
        total = size;
        parts.emplace_back(offset, data);
        sum += data.size();
    }
    // Counting first spares making room for what a damaged header claims.
    if (!total || sum < *total || *total > kMostXmp) {
        if (total)
            LOG(WARNING) << "The extension of the XMP lacks pieces, and is left out";
        return {};
    }
    // Pieces may come in any order. Sorted by offset, a piece that starts after `covered` proves a
    // gap that no later piece can fill.
    std::ranges::sort(parts, {}, &std::pair<std::uint64_t, Bytes>::first);
    std::string whole(*total, '\0');
    std::uint64_t covered = 0;
    for (const auto& [offset, data] : parts) {
        if (offset > covered)
            break;
        whole.replace(offset, data.size(), data);
        // A piece can lie entirely within what an earlier one covered, so the larger end counts.
        // Repeated pieces also pass the sum check: two of 100 bytes at offset 0 add up to a size
        // of 200, but cover only 100 and are refused here.
        covered = std::max(covered, offset + data.size());
    }
    if (covered < *total) {
        LOG(WARNING) << "The extension of the XMP lacks pieces, and is left out";
        return {};
    }
    return whole;
}

std::vector<std::string> SplitXmpExtension(std::string_view extension, std::string_view name, std::size_t room)
{
    // `room` has to be larger than this, as the difference is the step of the loop. With a name of
    // 32 and a room of 100, an extension of 150 bytes is cut at 0, 60 and 120 into pieces of 100,
    // 100 and 70 bytes. An empty extension gives no pieces.
    const std::size_t header = name.size() + 8;
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < extension.size(); at += room - header)
        pieces.push_back(std::string(name) + IntBytes(extension.size(), 4, ByteOrder::Big) +
                         IntBytes(at, 4, ByteOrder::Big) + std::string(extension.substr(at, room - header)));
    return pieces;
}

std::string MergeXmp(std::string_view packet, std::string_view extension)
{
    if (extension.empty())
        return std::string(packet);
    const std::optional<Packet> more = ParsePacket(extension);
    if (!more) {
        LOG(WARNING) << "The extension of the XMP is no XMP, and is left out";
        return std::string(packet);
    }
    // Each description takes along the namespaces that were in force around it.
    std::string descriptions;
    for (const Description& description : more->Descriptions) {
        std::string text(extension.substr(description.Node.Begin, description.Node.End - description.Node.Begin));
        std::string declarations;
        for (const Attribute& declaration : more->Declarations)
            if (std::ranges::none_of(description.Node.Attributes,
                                     [&](const Attribute& own) { return own.Name == declaration.Name; }))
                declarations += extension.substr(declaration.Begin, declaration.End - declaration.Begin);
        // NameEnd is made relative to the description's own text. Right after the tag name the
        // declarations fit as they are, each bringing its leading white space.
        descriptions += text.insert(description.Node.NameEnd - description.Node.Begin, declarations) + "\n";
    }
    const std::optional<Packet> standard = ParsePacket(packet);
    if (!standard) {
        if (!Trimmed(packet).empty())
            LOG(WARNING) << "An XMP packet of " << packet.size() << " bytes is no XMP and is left out";
        // With no usable standard packet, the extension's descriptions get a fresh wrapper, so its
        // properties survive.
        return std::string(kOpening).append(descriptions).append(kClosing);
    }
    std::string merged(packet);
    merged.insert(standard->Rdf.ContentEnd, descriptions);
    if (const std::optional<Note> note = FindNote(*standard)) // Before the insertion, so still in place.
        merged.erase(note->Begin, note->End - note->Begin);
    return merged;
}

XmpPackets FitXmp(std::string packet, std::string extension, std::size_t room)
{
    // Naming comes before the size is compared with `room`, because it can make the packet longer.
    if (!extension.empty())
        packet = NameExtension(packet, XmpDigest(extension));
    if (packet.size() <= room)
        return {std::move(packet), std::move(extension)};
    // Too long as it stands, so both parts become one packet again and are divided anew. Otherwise
    // a long property could stay in the standard packet while short ones remained in the old
    // extension.
    const std::string whole = extension.empty() ? WithoutNote(packet) : MergeXmp(packet, extension);
    if (const std::optional<Packet> parsed = ParsePacket(whole))
        if (std::optional<XmpPackets> moved = MoveLongest(*parsed, room))
            return std::move(*moved);
    // What is no property, or is not XMP, cannot be moved: the extension takes it all.
    return {PacketNaming(XmpDigest(whole)), whole};
}

} // namespace Dravik::Proc::Metadata
