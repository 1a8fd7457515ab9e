#pragma once

#include "Proc/Codecs/Codec.h"

#include <Dravik/Core/Path.h>

#include <vector>

namespace Dravik::Proc::Codecs {

struct Format
{
    std::string_view CodecId;
    std::vector<std::string_view> Extensions; ///< The usual one first.
    std::vector<Bytes> Signatures;            ///< How its files begin; '?' is any byte.
    FramePtr (*Decode)(Bytes file, const DecodeTarget& target);
    Ptr<IBlob> (*Encode)(const IDataVideo& frame,
                         const EncodeOptions& options); ///< Null for a format that is only read.
    std::vector<PixFmt> EncoderInput;
};

const std::vector<Format>& GetFormats();

/// Null when the file begins like none of them.
const Format* RecogniseFormat(Bytes file);

/// Null for an unknown id.
const Format* FindFormat(std::string_view codecId);

/// RecogniseFormat for a file on disk. Throws Core::IOException when that cannot be read.
const Format* ProbeFile(const ioPath& path);

struct ImageFile
{
    const Format& Kind;
    Ptr<const IBlob> Content;
};

/// Fails, without reading it all, for a file that does not begin like an image.
ImageFile ReadImageFile(const ioPath& path);

} // namespace Dravik::Proc::Codecs
