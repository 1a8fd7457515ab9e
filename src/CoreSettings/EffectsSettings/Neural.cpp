/*
 * Stores the properties and the crop rectangle in the same node, without a child, so their keys
 * must differ.
 */
#include <Lumetra/Effects/Neural.h>

#include "CoreUtil/SerializerHelper.h"

namespace Dravik::Lumetra {

void DeepRestorerSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    SaveProperties(writer);
    CoreUtil::SerializerHelper::Serialize(writer, GetTypedSettings().GetCropInfo());
}

void DeepRestorerSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    LoadProperties(reader);
    // Loading starts from a new rectangle, not the held one.
    Proc::CropInfo rect;
    CoreUtil::SerializerHelper::Deserialize(reader, rect);
    GetTypedSettings().SetCropInfo(rect);
}

} // namespace Dravik::Lumetra
