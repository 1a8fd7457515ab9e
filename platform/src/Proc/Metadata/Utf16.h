#pragma once

#include "Proc/Codecs/Bytes.h"

#include <optional>
#include <string>

namespace Dravik::Proc::Metadata {

/// UTF-16 text in UTF-8, up to its first zero character; nothing when it is no UTF-16 (a surrogate without its mate,
/// or an odd number of bytes).
std::optional<std::string> Utf16ToUtf8(Codecs::Bytes text, Codecs::ByteOrder order);

/// UTF-8 text in UTF-16; nothing when it is no UTF-8.
std::optional<std::string> Utf8ToUtf16(std::string_view text, Codecs::ByteOrder order);

/// The order of a text that begins with the byte-order mark, or with a character below 256 such as the "<" of XML;
/// nothing for another text.
std::optional<Codecs::ByteOrder> Utf16Order(Codecs::Bytes text);

} // namespace Dravik::Proc::Metadata
