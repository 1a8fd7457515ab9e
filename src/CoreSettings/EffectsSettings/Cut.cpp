/*
 * Creates cut settings that share the caller's contours by pointer instead of cloning them.
 */
#include <Lumetra/Effects/Cut.h>

namespace Dravik::Lumetra {

Ptr<CutSettings> CutSettings::Create(const Ptr<const IMaskContours>& contours)
{
    auto settings = MakeRef<CutSettings>();
    settings->m_contours = contours;
    return settings;
}

} // namespace Dravik::Lumetra
