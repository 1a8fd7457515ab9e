#include "Proc/Metadata/Xmp.h"

namespace Dravik::Proc::Metadata {

void ReplaceXmpNumber(std::string& packet, std::string_view property, const std::string& number)
{
    for (const char* opening : {"=\"", "='", ">"}) {
        const std::string lead = std::string(property) + opening;
        const std::size_t found = packet.find(lead);
        if (found == std::string::npos)
            continue;
        const std::size_t begin = found + lead.size();
        const std::size_t end = packet.find_first_not_of("0123456789", begin);
        if (end != begin && end != std::string::npos)
            packet.replace(begin, end - begin, number);
    }
}

void RemoveXmpThumbnails(std::string& packet)
{
    for (const std::string element : {"xmp:Thumbnails", "xap:Thumbnails"}) {
        const std::string closing = "</" + element + ">";
        const std::size_t begin = packet.find("<" + element);
        if (const std::size_t end = packet.find(closing, begin); end != std::string::npos)
            packet.erase(begin, end + closing.size() - begin);
    }
}

} // namespace Dravik::Proc::Metadata
