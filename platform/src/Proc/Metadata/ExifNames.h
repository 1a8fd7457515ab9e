#pragma once

#include "Proc/Metadata/Exif.h"

namespace Dravik::Proc::Metadata {

/// The directory of one of the blocks of IImageMetadata.
std::optional<Directory> FindDirectory(std::string_view block);

/// The tag of that name or hexadecimal number in a directory. A tag that the standard does not list is taken to be of
/// undefined type.
std::optional<ExifTag> FindTag(Directory directory, std::string_view name);

/// The name that the standard gives the tag, or else its number, as "0xC4A5".
std::string TagName(const ExifKey& key);

/// Whether the tag holds an offset that only a writer can know: of a directory, a strip or a thumbnail.
bool IsLaidOutByWriter(const ExifKey& key);

/// Whether the tag is one of those in which Windows keeps text as UTF-16 bytes. A host gives and takes them as UTF-8
/// text, as the other texts.
bool IsWindowsText(const ExifKey& key);

} // namespace Dravik::Proc::Metadata
