#pragma once

#include "Proc/Codecs/Bytes.h"

#include <string>
#include <string_view>
#include <vector>

namespace Dravik::Proc::Metadata {

using Codecs::Bytes;

// An XMP packet is carried as it is, but for the few properties that would be wrong about the edited picture. Writers
// agree on the prefixes of these, so they can be found without parsing the XML.

/// Changes the number that a property holds, as an attribute or as an element. An absent property is not added.
void ReplaceXmpNumber(std::string& packet, std::string_view property, const std::string& number);

void RemoveXmpThumbnails(std::string& packet);

// A JPEG segment holds no more than 64 KiB, so a JPEG file keeps longer XMP in two packets: a standard one, and an
// extension that the standard packet names by the digest of its bytes, in pieces of their own. Other formats hold one
// packet of any length. Readers take an extension only with the standard packet that names it, and so is it kept.

/// The most bytes of XMP that are taken from a file, which is far more than writers put there.
inline constexpr std::size_t kMostXmp = std::size_t{64} << 20;

/// The name of the extension that goes with the packet: the digest in hexadecimal. Empty when the packet names none.
std::string NamedXmpExtension(std::string_view packet);

/// The digest in hexadecimal, as a packet names its extension.
std::string XmpDigest(Bytes bytes);

/// The extension that the packet names, put together from `pieces`: each one the name, the size of the whole and the
/// offset of the piece, in four bytes each, big-endian, then its bytes. Pieces of another name are not looked at.
/// Empty when the packet names none or the pieces leave a gap.
std::string JoinXmpExtension(std::string_view packet, const std::vector<Bytes>& pieces);

/// The pieces of an extension that `name` names, each with its header and no longer than `room`.
std::vector<std::string> SplitXmpExtension(std::string_view extension, std::string_view name, std::size_t room);

/// One packet that holds the properties of both, for a format that has room for it, without the name of the
/// extension. The packet alone when the extension is no XMP, which the log says.
std::string MergeXmp(std::string_view packet, std::string_view extension);

struct XmpPackets
{
    std::string Standard;
    std::string Extension; ///< Empty when the standard packet holds everything.
};

/// A standard packet no longer than `room` and an extension that it names, which hold between them what `packet` and
/// its extension hold. The properties that stay in the standard packet are the shorter ones, which readers that know
/// of no extension look for.
XmpPackets FitXmp(std::string packet, std::string extension, std::size_t room);

} // namespace Dravik::Proc::Metadata
