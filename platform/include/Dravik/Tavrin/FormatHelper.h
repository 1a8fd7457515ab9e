#pragma once

#include <Dravik/Export.h>

#include <string>
#include <string_view>

namespace Dravik::Tavrin {

/// The table of file formats.
class DRAVIK_API FormatHelper
{
public:
    /// Stands where a codec id would for a project, whose extension is "lumetra".
    static constexpr char FORMAT_PROJECT[] = "PROJECT";

    struct FormatRecord
    {
        std::string Extension; ///< The usual one, in lower case and without the dot.
        bool ReadOnly = false; ///< The format can be opened but not saved.
    };

    struct FormatDescription
    {
        std::string CodecID;
        FormatRecord Record;
    };

    /// The extension may be in any case, with or without its dot. An unknown one gives the entry of JPEG with
    /// `fallBackToJpeg`, and an empty entry without.
    static FormatDescription GetFormatDescriptionForExtension(std::string_view extension, bool fallBackToJpeg);

    /// An unknown codec id is treated like an unknown extension.
    static FormatDescription GetFormatDescriptionForCodec(std::string_view codecId, bool fallBackToJpeg);
};

} // namespace Dravik::Tavrin
