#pragma once

#include <Dravik/Proc/Face.h>
#include <Dravik/Proc/Geometry.h>
#include <Dravik/Proc/Settings.h>
#include <Dravik/Tavrin/Serializer.h>

#include <string>

namespace Dravik::Lumetra::CoreUtil {

/// Saves and loads the platform's value types, which know nothing of serializers. Each function works on the node that
/// it is given, which must not be null.
class SerializerHelper
{
public:
    /// A missing side keeps its value.
    static void Serialize(const Tavrin::WriterPtr& writer, const Proc::CropInfo& rect);
    static void Deserialize(const Tavrin::ReaderPtr& reader, Proc::CropInfo& rect);

    /// Nothing of the previous face survives loading: missing parts come out empty.
    static void Serialize(const Tavrin::WriterPtr& writer, const Proc::Face& face);
    static void Deserialize(const Tavrin::ReaderPtr& reader, Proc::Face& face);

    /// A missing contour comes out empty; a missing pupil stays where it was.
    static void Serialize(const Tavrin::WriterPtr& writer, const Proc::Face::Eye& eye);
    static void Deserialize(const Tavrin::ReaderPtr& reader, Proc::Face::Eye& eye);

    /// A missing contour comes out empty.
    static void Serialize(const Tavrin::WriterPtr& writer, const Proc::Face::FaceItemBase& item);
    static void Deserialize(const Tavrin::ReaderPtr& reader, Proc::Face::FaceItemBase& item);

    /// One key per reflected property; a missing one keeps its value. Throws `std::invalid_argument` when the class of
    /// `parameters` has no description.
    static void SerializeSettingsReflection(const Tavrin::WriterPtr& writer, const Proc::Settings& parameters);
    static void DeserializeSettingsReflection(const Tavrin::ReaderPtr& reader, Proc::Settings& parameters);

    /// The object's stored form as text, for the log.
    static std::string SerializeToString(const Tavrin::ISerializableBase& object);
};

} // namespace Dravik::Lumetra::CoreUtil
