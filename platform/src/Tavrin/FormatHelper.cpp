/*
 * Looks up format descriptions by file extension or codec id in the shared codec table, and
 * answers for the project format without asking the table for its description.
 */
#include <Dravik/Tavrin/FormatHelper.h>

#include "Proc/Codecs/Formats.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <algorithm>

namespace Dravik::Tavrin {
namespace {

constexpr char kProjectExtension[] = "lumetra";

} // namespace

FormatHelper::FormatDescription FormatHelper::GetFormatDescriptionForExtension(std::string_view extension,
                                                                               bool fallBackToJpeg)
{
    Proc::Codecs::Consume(extension, ".");
    const std::string lower = boost::algorithm::to_lower_copy(std::string(extension), std::locale::classic());

    std::string_view codecId = lower == kProjectExtension ? FORMAT_PROJECT : "";
    // The loop runs on after a match, so the last format that lists the extension wins, even over
    // the project format.
    for (const Proc::Codecs::Format& format : Proc::Codecs::GetFormats())
        if (std::ranges::find(format.Extensions, lower) != format.Extensions.end())
            codecId = format.CodecId;
    return GetFormatDescriptionForCodec(codecId, fallBackToJpeg);
}

FormatHelper::FormatDescription FormatHelper::GetFormatDescriptionForCodec(std::string_view codecId,
                                                                           bool fallBackToJpeg)
{
    if (codecId == FORMAT_PROJECT)
        return {FORMAT_PROJECT, {kProjectExtension}};

    const Proc::Codecs::Format* format = Proc::Codecs::FindFormat(codecId);
    if (!format && fallBackToJpeg)
        format = Proc::Codecs::FindFormat(Conf::IFormatCodecVideo::CODEC_ID_MJPEG);
    if (!format)
        return {};
    // The first listed extension stands for the format. The flag is true when there is no encoder.
    return {std::string(format->CodecId), {std::string(format->Extensions.front()), format->Encode == nullptr}};
}

} // namespace Dravik::Tavrin
