#pragma once

#include "Proc/Metadata/Exif.h"

namespace Dravik::Proc::Metadata {

/// The directory of one of the blocks of IImageMetadata.
std::optional<Directory> FindDirectory(std::string_view block);

/// The tag of that name or hexadecimal number in a directory. An uncommon tag is taken to be of undefined type.
std::optional<ExifTag> FindTag(Directory directory, std::string_view name);

} // namespace Dravik::Proc::Metadata
