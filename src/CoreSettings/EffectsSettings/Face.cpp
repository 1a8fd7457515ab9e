/*
 * Stores face data for three effects through SerializerHelper. Glare removal and face thinning
 * keep theirs in a child node, and eye extending keeps a list of two eyes. When the node or list
 * is missing, the setter is not called and the held data stays.
 */
#include <Lumetra/Effects/Face.h>

#include "CoreUtil/SerializerHelper.h"

namespace Dravik::Lumetra {
namespace {

using CoreUtil::SerializerHelper;

constexpr char kFace[] = "FACE";
constexpr char kEyes[] = "EYES";
constexpr char kFaceOutline[] = "FACE_OUTLINE";

template <class Value>
Value Load(const Tavrin::ReaderPtr& reader)
{
    Value value;
    SerializerHelper::Deserialize(reader, value);
    return value;
}

// An index past the end gives a default eye, so a list with one item sets the left eye and resets
// the right.
Proc::Face::Eye LoadEye(const Tavrin::ISerializerList& list, std::uint64_t index)
{
    return index < list.GetCount() ? Load<Proc::Face::Eye>(list.GetItem(index)) : Proc::Face::Eye();
}

} // namespace

void AutoGlareRemoveSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    SerializerHelper::Serialize(writer->CreateChild(kFace), GetTypedSettings().GetFace());
}

void AutoGlareRemoveSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    if (const auto node = reader->GetChild(kFace))
        GetTypedSettings().SetFace(Load<Proc::Face>(node));
}

void EyeExtendingSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    SaveProperties(writer);
    const auto list = writer->CreateList(kEyes);
    // Order is the only mark of the side: LoadParameters takes item 0 as left and item 1 as right.
    SerializerHelper::Serialize(list->AddItem(), GetTypedSettings().GetEyes().Left);
    SerializerHelper::Serialize(list->AddItem(), GetTypedSettings().GetEyes().Right);
}

void EyeExtendingSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    LoadProperties(reader);
    if (const auto list = reader->GetList(kEyes))
        GetTypedSettings().SetEyes({LoadEye(*list, 0), LoadEye(*list, 1)});
}

void FaceThinningSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    SaveProperties(writer);
    SerializerHelper::Serialize(writer->CreateChild(kFaceOutline), GetTypedSettings().GetFaceContour());
}

void FaceThinningSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    LoadProperties(reader);
    if (const auto node = reader->GetChild(kFaceOutline))
        GetTypedSettings().SetFaceContour(Load<Proc::Face::Outline>(node));
}

} // namespace Dravik::Lumetra
