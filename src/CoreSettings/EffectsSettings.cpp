/*
 * Keeps a list of effects together with a description of their package, and saves both under
 * separate keys of one node. The effects are held as objects of this class's own: the constructor
 * from one effect and SetEffectsConst clone what they are given, while EffectsConst hands out the
 * held pointers. The reset checks and the comparison draw on both the package and the list.
 */
#include <Lumetra/Settings/EffectsSettings.h>

#include "CoreSettings/StoredFields.h"
#include "Interfaces/EffectLists.h"

#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Effects/PackageWithBrush.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kPackage[] = "tagEffectSettingsPackage";
constexpr char kPackageName[] = "keyEffectSettingsPackageName";
constexpr char kPackageIndex[] = "keyEffectSettingsPackageIndex";
constexpr char kPresetName[] = "keyEffectSettingsPackagePresetName";
constexpr char kDrawingTool[] = "keyEffectSettingsPackageDrawingTool";
constexpr char kEffectIndex[] = "keyEffectSettingsEffectIndex";
constexpr char kBlendSource[] = "keyEffectSettingsBlendSource";

} // namespace

template <class Self, class Visit>
void EffectsSettingsPackage::StoredFields(Self& self, const Visit& visit)
{
    visit(kPackageName, self.m_packageName);
    visit(kPackageIndex, self.m_packageIndex);
    visit(kPresetName, self.m_presetName);
    visit(kDrawingTool, self.m_drawingToolName);
    visit(kEffectIndex, self.m_effectIndex);
    visit(kBlendSource, self.m_blendSource);
}

void EffectsSettingsPackage::Serialize(const Tavrin::WriterPtr& writer) const
{
    StoredFields(*this, FieldWriter{writer});
    ToolsId::Serialize(writer);
}

void EffectsSettingsPackage::Deserialize(const Tavrin::ReaderPtr& reader)
{
    StoredFields(*this, FieldReader{reader});
    ToolsId::Deserialize(reader);
}

EffectsSettings::EffectsSettings(const Ptr<const IEffectSettings>& effect)
{
    // A null effect gives an empty list, not a list with a null in it.
    if (effect)
        m_effects.push_back(effect->Clone());
}

EffectsSettings::EffectsSettings(const EffectsSettings& other)
    : IRefCountable(other),
      ISerializableBase(other),
      ISerializable(other),
      RefCountImpl(other), // which starts a count of its own
      m_package(other.m_package),
      m_statistics(other.m_statistics),
      m_waitApply(other.m_waitApply)
{
    CloneEffects(other.m_effects, m_effects);
}

EffectsSettings& EffectsSettings::operator=(const EffectsSettings& other)
{
    // Cloning ends before anything here changes, so an exception leaves this object as it was. The
    // temporary must pick a move assignment; without one this line would call the same operator
    // again without end.
    if (this != &other)
        *this = EffectsSettings(other);
    return *this;
}

ConstEffectList EffectsSettings::EffectsConst() const
{
    // The list is new but its pointers are shared, so a later change to a held effect shows in it.
    return {m_effects.begin(), m_effects.end()};
}

void EffectsSettings::SetEffectsConst(const ConstEffectList& effects)
{
    // Nulls have to be refused first, since the loop calls Clone through each pointer.
    RefuseNullEffects(effects);
    EffectList clones;
    clones.reserve(effects.size());
    for (const auto& effect : effects)
        clones.push_back(effect->Clone());
    m_effects = std::move(clones);
}

bool EffectsSettings::IsReset() const
{
    if (m_package.GetPackageName() == EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET)
        return true;
    // Unless the package name has settled it, there must be exactly one effect: an empty list does
    // not count as a reset, and neither do two empty effects.
    if (m_effects.size() != 1 || !m_effects.front())
        return false;
    const IEffectSettings& effect = *m_effects.front();
    return effect.GetClassId() == Proc::SettingsEffectEmpty::CLASS_ID ||
           (effect.GetClassId() == SettingsEffectMaskBlender::CLASS_ID && effect.IsEmpty());
}

bool EffectsSettings::IsResetAll() const
{
    return m_package.GetCurrentToolID() == IToolsId::Value::NONE && IsReset();
}

bool EffectsSettings::operator==(const EffectsSettings& other) const
{
    // The drawing tool, effect index, blend source and statistics take no part, so objects that
    // differ just in these are equal.
    return m_package.GetPackageName() == other.m_package.GetPackageName() &&
           m_package.GetPresetName() == other.m_package.GetPresetName() &&
           m_package.GetPackageIndex() == other.m_package.GetPackageIndex() &&
           IsEqualEffects(m_effects, other.m_effects);
}

void EffectsSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kPackage, m_package);
    EffectSettings::Serialize(writer, IEffectSettings::EFFECTS, m_effects);
}

void EffectsSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kPackage, m_package);
    EffectSettings::Deserialize(reader, IEffectSettings::EFFECTS, m_effects);
}

} // namespace Dravik::Lumetra
