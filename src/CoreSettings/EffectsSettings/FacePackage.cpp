/*
 * Holds faces, each with an optional effect, and the index of the current one. Copying an item
 * clones its effect, so the copies do not share it, and equality therefore goes through
 * IEffectSettings::Equals rather than comparing pointers. In storage each face and its effect go
 * into one list item.
 */
#include <Lumetra/Effects/FacePackage.h>

#include "CoreUtil/SerializerHelper.h"

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

using FaceItem = SettingsEffectFacePackage::FaceItem;

constexpr char kCurrentIndex[] = "CURRENT_INDEX";
constexpr char kFaceEffects[] = "FACE_EFFECTS";
constexpr char kFace[] = "FACE";

Ptr<const IEffectSettings> CloneOf(const Ptr<const IEffectSettings>& effect)
{
    return effect ? effect->Clone() : nullptr;
}

FaceItem LoadFaceItem(const Tavrin::ReaderPtr& reader)
{
    // Without a FACE child the face stays as constructed, and without a stored effect the pointer
    // is null; neither is an error.
    Proc::Face face;
    if (const auto node = reader->GetChild(kFace))
        CoreUtil::SerializerHelper::Deserialize(node, face);
    return {std::move(face), EffectSettings::DeserializeEffect(reader, IEffectSettings::EFFECT)};
}

} // namespace

// Takes the pointer as it is; cloning happens on copying an item.
FaceItem::FaceItem(Proc::Face face, Ptr<const IEffectSettings> effect)
    : Face(std::move(face)), Effect(std::move(effect))
{}

FaceItem::FaceItem(const FaceItem& other) : Face(other.Face), Effect(CloneOf(other.Effect)) {}

FaceItem& FaceItem::operator=(const FaceItem& other)
{
    if (this != &other) {
        Face = other.Face;
        Effect = CloneOf(other.Effect);
    }
    return *this;
}

// Copying the vector copies each item and so clones the effects.
SettingsEffectFacePackage::SettingsEffectFacePackage(std::uint64_t currentFace, const std::vector<FaceItem>& faces)
    : m_currentFace(currentFace), m_faces(faces)
{}

bool SettingsEffectFacePackage::operator==(const SettingsEffectFacePackage& other) const
{
    const auto equalItems = [](const FaceItem& a, const FaceItem& b) {
        return a.Face == b.Face && IEffectSettings::Equals(a.Effect, b.Effect);
    };
    // Lists of different length are unequal, and the order of the faces counts.
    return m_currentFace == other.m_currentFace && std::ranges::equal(m_faces, other.m_faces, equalItems);
}

void FacePackageSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& package = GetTypedSettings();
    writer->Set(kCurrentIndex, static_cast<std::uint32_t>(package.GetCurrentFace()));

    const auto list = writer->CreateList(kFaceEffects);
    for (const FaceItem& face : package.GetFaces()) {
        const auto item = list->AddItem();
        CoreUtil::SerializerHelper::Serialize(item->CreateChild(kFace), face.Face);
        // No key is written for a null effect, which LoadFaceItem turns back into null.
        if (face.Effect)
            item->Set(EFFECT, *face.Effect);
    }
}

void FacePackageSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& package = GetTypedSettings();
    package.SetCurrentFace(reader->Get(kCurrentIndex, std::uint32_t{0}));

    // With no stored list this stays empty, and SetFaces is then given no faces.
    std::vector<FaceItem> faces;
    const auto list = reader->GetList(kFaceEffects);
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i)
        faces.push_back(LoadFaceItem(list->GetItem(i)));
    package.SetFaces(faces);
}

} // namespace Dravik::Lumetra
