/*
 * Saves painter settings to a Tavrin node and loads them back. Each Serialize passes the writer to
 * its base class and then adds its own keys to the same node, and each Deserialize walks the same
 * chain with the reader, so a class and its bases share one set of keys that must not clash. Two
 * of the classes name their fields once, in a StoredFields template that both directions run.
 * Lists and optional parts are handled by hand, with a rule of their own for a missing key.
 */
#include <Lumetra/Settings/EffectPainterSettings.h>

#include "CoreSettings/StoredFields.h"
#include "CoreUtil/SerializerHelper.h"

namespace Dravik::Lumetra {
namespace {

// Stored data is found by these strings, so changing one leaves values saved under the old key
// unread.
constexpr char kBlenderEffects[] = "keySettingsCore";
constexpr char kBrushPackageName[] = "keyPainterEffectBrushPackageName";
constexpr char kBrushPresetName[] = "keyPainterEffectBrushPackagePresetName";
constexpr char kBrushPackageIndex[] = "keyPainterEffectBrushPackageIndex";
constexpr char kBrushApplyLocal[] = "keyPainterEffectBrushApplyLocal";
constexpr char kBrushSingleEffect[] = "keyPainterEffectBrushSingleEffect";
constexpr char kPackageName[] = "keyPainterSettingsPackageName";
constexpr char kPresetName[] = "keyPainterSettingsPackagePresetName";
constexpr char kRestoreAlpha[] = "keyPainterSettingsPackageRestoreAlpha";
constexpr char kInvertFrames[] = "keyPainterSettingsPackageInvertFrames";
constexpr char kMaskMode[] = "keyPainterSettingsBlendSourceMaskMode";
constexpr char kBlendSource[] = "keyPainterSettingsBlendSourceValue";
constexpr char kCurrentFace[] = "keyPainterFaceSettingsCurrentIndex";
constexpr char kFaces[] = "keyPainterFaceSettingsFaces";
constexpr char kInitialSettings[] = "keyPainterPackageBrushInitialSettings";
constexpr char kDefaultName[] = "keyPainterPackageBrushDefaultName";
constexpr char kDefaultSetting[] = "keyPainterPackageBrushDefaultSetting";

} // namespace

void SettingsPainterEffectBlenderBase::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainterSelBrushNonIndexed::Serialize(writer);
    writer->Set(kBlenderEffects, m_effectsSettings);
}

void SettingsPainterEffectBlenderBase::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainterSelBrushNonIndexed::Deserialize(reader);
    reader->Read(kBlenderEffects, m_effectsSettings);
}

// Self is deduced as const from Serialize and as non-const from Deserialize, so one list of pairs
// serves both directions. A field added here is both written and read, under the same key.
template <class Self, class Visit>
void SettingsPainterEffectBrush::StoredFields(Self& self, const Visit& visit)
{
    visit(kBrushPackageName, self.m_packageName);
    visit(kBrushPresetName, self.m_presetName);
    visit(kBrushPackageIndex, self.m_packageIndex);
    visit(kBrushApplyLocal, self.m_applyLocal);
    visit(kBrushSingleEffect, self.m_singleEffect);
}

void SettingsPainterEffectBrush::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainter::Serialize(writer);
    StoredFields(*this, FieldWriter{writer});
}

void SettingsPainterEffectBrush::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainter::Deserialize(reader);
    StoredFields(*this, FieldReader{reader});
}

template <class Self, class Visit>
void SettingsPainterEffectsPackage::StoredFields(Self& self, const Visit& visit)
{
    visit(kPackageName, self.m_packageName);
    visit(kPresetName, self.m_presetName);
    visit(kRestoreAlpha, self.m_isNeedRestoreAlpha);
    visit(kInvertFrames, self.m_invertFrames);
}

void SettingsPainterEffectsPackage::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainter::Serialize(writer);
    StoredFields(*this, FieldWriter{writer});
}

void SettingsPainterEffectsPackage::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainter::Deserialize(reader);
    StoredFields(*this, FieldReader{reader});
}

void SettingsPainterEffectsPackageBlendSource::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainterEffectsPackage::Serialize(writer);
    writer->Set(kMaskMode, m_maskMode);
    writer->Set(kBlendSource, m_blendSource);
}

void SettingsPainterEffectsPackageBlendSource::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainterEffectsPackage::Deserialize(reader);
    reader->Read(kMaskMode, m_maskMode);
    reader->Read(kBlendSource, m_blendSource);
}

void SettingsPainterFace::SetDefaultEffect(const Ptr<const IEffectSettings>& effect)
{
    // Keeps a clone, so later changes to the caller's object do not reach this one; a null
    // argument clears the default.
    m_defaultEffect = effect ? effect->Clone() : nullptr;
}

void SettingsPainterFace::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainterEffectsPackage::Serialize(writer);
    // The index is narrowed to 32 bits, the same type that Deserialize asks for.
    writer->Set(kCurrentFace, static_cast<std::uint32_t>(m_currentFace));
    const auto faces = writer->CreateList(kFaces);
    for (const Proc::Face& face : m_faces)
        CoreUtil::SerializerHelper::Serialize(faces->AddItem(), face);
}

void SettingsPainterFace::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainterEffectsPackage::Deserialize(reader);
    m_currentFace = reader->Get(kCurrentFace, static_cast<std::uint32_t>(m_currentFace));
    // Cleared before the list is looked up, so a missing list ends with no faces, unlike the index
    // above, which would stay.
    m_faces.clear();
    const auto faces = reader->GetList(kFaces);
    for (std::uint64_t i = 0; faces && i < faces->GetCount(); ++i) {
        // A new face for each item, so nothing read for one carries over into the next.
        Proc::Face face;
        CoreUtil::SerializerHelper::Deserialize(faces->GetItem(i), face);
        m_faces.push_back(std::move(face));
    }
}

void SettingsPainterEffectsPackageWithBrush::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainterEffectsPackage::Serialize(writer);
    // Without initial settings no child is written, and Deserialize then finds none and keeps what
    // it holds.
    if (m_initialSettings)
        writer->Set(kInitialSettings, *m_initialSettings);

    const auto& [name, effect] = m_defaultSetting;
    // The name decides whether the pair is stored at all: with an empty one, the effect is not
    // written either.
    if (name.empty())
        return;
    writer->Set(kDefaultName, name);
    if (effect)
        writer->Set(kDefaultSetting, *effect);
}

void SettingsPainterEffectsPackageWithBrush::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainterEffectsPackage::Deserialize(reader);
    if (const auto child = reader->GetChild(kInitialSettings)) {
        // Starting from the held parameters keeps those that the node does not store.
        const auto initial = EffectsPackageWithBrushSettings::Create(
            m_initialSettings ? m_initialSettings->GetTypedSettings() : SettingsEffectMaskBlender());
        // The new object is filled before it replaces the held one, so an exception leaves the old
        // settings in place and other holders of the old object see no change.
        initial->Deserialize(child);
        m_initialSettings = initial;
    }

    // Serialize writes this key just for a non-empty name, so its absence means that no pair was
    // saved and the held one stays.
    if (!reader->HasKey(kDefaultName))
        return;
    auto& [name, effect] = m_defaultSetting;
    reader->Read(kDefaultName, name);
    // A null result means that no effect was stored under the key; the held effect is then kept.
    if (const auto loaded = EffectSettings::DeserializeEffect(reader, kDefaultSetting))
        effect = loaded;
}

void SettingsPainterOneInputEffectRectangle::Serialize(const Tavrin::WriterPtr& writer) const
{
    PackageInSelection::Serialize(writer);
    writer->Set(RADIUS, m_radius);
}

void SettingsPainterOneInputEffectRectangle::Deserialize(const Tavrin::ReaderPtr& reader)
{
    PackageInSelection::Deserialize(reader);
    reader->Read(RADIUS, m_radius);
}

} // namespace Dravik::Lumetra
