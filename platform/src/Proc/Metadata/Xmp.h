#pragma once

#include <string>
#include <string_view>

namespace Dravik::Proc::Metadata {

// An XMP packet is carried as it is, but for the few properties that would be wrong about the edited picture. Writers
// agree on the prefixes of these, so they can be found without parsing the XML.

/// Changes the number that a property holds, as an attribute or as an element. An absent property is not added.
void ReplaceXmpNumber(std::string& packet, std::string_view property, const std::string& number);

void RemoveXmpThumbnails(std::string& packet);

} // namespace Dravik::Proc::Metadata
