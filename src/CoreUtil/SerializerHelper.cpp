/*
 * Writes platform values into a tree of keyed nodes and reads them back, with the same keys in
 * both directions. A face becomes an outline and five groups of two parts; the local Save and Load
 * overloads either store a point's coordinates or go back to the public function for the part's
 * type, so the two layers call each other. Gaps are no error when loading: a missing node leaves
 * its target as the caller prepared it. Effect settings take a separate path, driven by reflection
 * instead of fixed keys.
 */
#include "CoreUtil/SerializerHelper.h"

#include <Lumetra/Reflection.h>

#include <stdexcept>

namespace Dravik::Lumetra::CoreUtil {
namespace {

using Proc::Face;
using Reflection::PropertyType;

// Stored data is found by these strings alone. Changing one makes older data look as if that part
// were missing, without an error.
constexpr char kLeft[] = "LEFT";
constexpr char kRight[] = "RIGHT";
constexpr char kTop[] = "TOP";
constexpr char kBottom[] = "BOTTOM";
constexpr char kX[] = "X";
constexpr char kY[] = "Y";
constexpr char kContour[] = "CONTOUR";
constexpr char kPupil[] = "PUPIL";
constexpr char kOutline[] = "OUTLINE";

/// A node that holds two parts of a face.
struct Group
{
    const char* Key;
    const char* First;
    const char* Second;
};

// The order of the keys ties them to the parts: the first eyebrow is stored under EYEBROWS, LEFT
// and the second under EYEBROWS, RIGHT.
constexpr Group kEyebrows = {"EYEBROWS", kLeft, kRight};
constexpr Group kNose = {"NOSE", "VERTICAL", "HORIZONTAL"};
constexpr Group kEyes = {"EYES", kLeft, kRight};
constexpr Group kMouth = {"MOUTH", "OUTER", "INNER"};
constexpr Group kFrame = {"FRAME", "TOP_LEFT", "BOTTOM_RIGHT"};

// Takes every part but a point, for which C++ prefers the plain overload below to a template that
// matches equally well.
template <class Part>
void Save(const Tavrin::WriterPtr& writer, const Part& part)
{
    SerializerHelper::Serialize(writer, part);
}

void Save(const Tavrin::WriterPtr& writer, const Face::Point& point)
{
    writer->Set(kX, point.X);
    writer->Set(kY, point.Y);
}

template <class Part>
void Load(const Tavrin::ReaderPtr& reader, Part& part)
{
    SerializerHelper::Deserialize(reader, part);
}

void Load(const Tavrin::ReaderPtr& reader, Face::Point& point)
{
    reader->Read(kX, point.X);
    reader->Read(kY, point.Y);
}

template <class Part>
void LoadChild(const Tavrin::ReaderPtr& reader, std::string_view key, Part& part)
{
    // Without the node the part keeps its value, so callers choose the default by how they
    // initialise it.
    if (const auto node = reader->GetChild(key))
        Load(node, part);
}

template <class Parts>
void SaveGroup(const Tavrin::WriterPtr& writer, const Group& group, const Parts& parts)
{
    // Parts must be a type that a structured binding can split into exactly two.
    const auto& [first, second] = parts;
    const auto node = writer->CreateChild(group.Key);
    Save(node->CreateChild(group.First), first);
    Save(node->CreateChild(group.Second), second);
}

template <class Parts>
Parts LoadGroup(const Tavrin::ReaderPtr& reader, const Group& group)
{
    Parts parts;
    if (const auto node = reader->GetChild(group.Key)) {
        auto& [first, second] = parts;
        LoadChild(node, group.First, first);
        LoadChild(node, group.Second, second);
    }
    return parts;
}

// Never returns null, so the callers use the result unchecked. They call it first, so an unknown
// class throws before anything is written or set.
std::shared_ptr<const Reflection::IMetaClass> DescriptionOf(const Proc::Settings& parameters)
{
    auto meta = GetReflectionContainer()->GetMetaClass(parameters.GetClassId());
    if (!meta)
        throw std::invalid_argument("No description of the parameter class " + parameters.GetClassId());
    return meta;
}

} // namespace

void SerializerHelper::Serialize(const Tavrin::WriterPtr& writer, const Proc::CropInfo& rect)
{
    writer->Set(kLeft, rect.Left);
    writer->Set(kRight, rect.Right);
    writer->Set(kTop, rect.Top);
    writer->Set(kBottom, rect.Bottom);
}

void SerializerHelper::Deserialize(const Tavrin::ReaderPtr& reader, Proc::CropInfo& rect)
{
    reader->Read(kLeft, rect.Left);
    reader->Read(kRight, rect.Right);
    reader->Read(kTop, rect.Top);
    reader->Read(kBottom, rect.Bottom);
}

void SerializerHelper::Serialize(const Tavrin::WriterPtr& writer, const Face& face)
{
    Serialize(writer->CreateChild(kOutline), face.GetOutline());
    SaveGroup(writer, kEyebrows, face.GetEyebrows());
    SaveGroup(writer, kNose, face.GetNose());
    SaveGroup(writer, kEyes, face.GetEyes());
    SaveGroup(writer, kMouth, face.GetMouth());
    SaveGroup(writer, kFrame, face.GetFullFramePoints());
}

void SerializerHelper::Deserialize(const Tavrin::ReaderPtr& reader, Face& face)
{
    Face::Outline outline;
    LoadChild(reader, kOutline, outline);
    // A complete new face replaces the old one. C++ leaves the order of the LoadGroup calls open,
    // which does no harm because each reads a node of its own.
    face = Face(std::move(outline), LoadGroup<Face::Eyebrows>(reader, kEyebrows), LoadGroup<Face::Nose>(reader, kNose),
                LoadGroup<Face::Eyes>(reader, kEyes), LoadGroup<Face::Mouth>(reader, kMouth),
                LoadGroup<Face::FramePoints>(reader, kFrame));
}

void SerializerHelper::Serialize(const Tavrin::WriterPtr& writer, const Face::Eye& eye)
{
    // The explicit template argument passes the eye on as its base, so that the contour overload
    // is chosen. Without it, this function would be chosen again and recurse without end.
    Save<Face::FaceItemBase>(writer, eye);
    Save(writer->CreateChild(kPupil), eye.GetPupil());
}

void SerializerHelper::Deserialize(const Tavrin::ReaderPtr& reader, Face::Eye& eye)
{
    Face::FaceItemBase contour;
    Deserialize(reader, contour);
    // Starts from the present pupil, which survives if the node is missing. For an eye that
    // LoadGroup has just made, that is the default one.
    Face::Pupil pupil = eye.GetPupil();
    LoadChild(reader, kPupil, pupil);
    eye = Face::Eye(std::move(contour), pupil);
}

void SerializerHelper::Serialize(const Tavrin::WriterPtr& writer, const Face::FaceItemBase& item)
{
    const auto list = writer->CreateList(kContour);
    for (const Face::Point& point : item.GetContour())
        Save(list->AddItem(), point);
}

void SerializerHelper::Deserialize(const Tavrin::ReaderPtr& reader, Face::FaceItemBase& item)
{
    const auto list = reader->GetList(kContour);
    // Without a list the size is 0 and the loop never runs, so the null list is not touched. A
    // stored empty list gives the same result.
    Face::Contour contour(list ? list->GetCount() : 0);
    for (std::size_t i = 0; i < contour.size(); ++i)
        Load(list->GetItem(i), contour[i]);
    item.SetContour(std::move(contour));
}

void SerializerHelper::SerializeSettingsReflection(const Tavrin::WriterPtr& writer, const Proc::Settings& parameters)
{
    const auto meta = DescriptionOf(parameters);
    for (const std::string& name : meta->GetPropertyNames()) {
        // The name finds the property in the description, the key finds it in the store; the two
        // need not be equal.
        const std::string key = meta->GetPropertyKey(name);
        switch (meta->GetPropertyType(name)) {
        case PropertyType::Float:
        case PropertyType::Double:
            writer->Set(key, meta->GetDouble(parameters, name));
            break;
        case PropertyType::String:
            writer->Set(key, meta->GetString(parameters, name));
            break;
        case PropertyType::Bool:
            writer->Set(key, meta->GetInt(parameters, name) != 0);
            break;
        // The remaining types travel as integers. A new type that does not fit one needs its own
        // case both here and in DeserializeSettingsReflection.
        default:
            writer->Set(key, meta->GetInt(parameters, name));
        }
    }
}

void SerializerHelper::DeserializeSettingsReflection(const Tavrin::ReaderPtr& reader, Proc::Settings& parameters)
{
    const auto meta = DescriptionOf(parameters);
    for (const std::string& name : meta->GetPropertyNames()) {
        const std::string key = meta->GetPropertyKey(name);
        switch (meta->GetPropertyType(name)) {
        case PropertyType::Float:
        case PropertyType::Double:
            // The current value is the fallback: a property that stands at 0.8 and has no stored
            // key is set to 0.8 again.
            meta->SetDouble(parameters, name, reader->Get(key, meta->GetDouble(parameters, name)));
            break;
        case PropertyType::String:
            meta->SetString(parameters, name, reader->Get(key, meta->GetString(parameters, name)));
            break;
        case PropertyType::Bool:
            // Read as what it was written as, so that any stored number other than zero, a fraction too, is true.
            meta->SetInt(parameters, name, reader->Get(key, meta->GetInt(parameters, name) != 0) ? 1 : 0);
            break;
        default:
            meta->SetInt(parameters, name, reader->Get(key, meta->GetInt(parameters, name)));
        }
    }
}

std::string SerializerHelper::SerializeToString(const Tavrin::ISerializableBase& object)
{
    Core::Property tree;
    object.Serialize(Tavrin::SerializerProperty::Create(tree));
    return Core::PropertySerializer::ToJson(tree);
}

} // namespace Dravik::Lumetra::CoreUtil
