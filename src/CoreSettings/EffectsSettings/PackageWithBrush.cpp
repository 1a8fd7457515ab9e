/*
 * Implements an effect made of a foreground list, a background list and a mask shape, together
 * with its storage. The single-effect methods work by class id through Put, Erase and Find, while
 * the list setters take a whole list as it comes, apart from refusing nulls. Effects are held as
 * pointers to const and are shared with the caller, not cloned. Storage puts the mask in a child
 * node and each list under its own key.
 */
#include <Lumetra/Effects/PackageWithBrush.h>

#include "CoreSettings/EffectsSettings/NestedParameters.h"
#include "Interfaces/EffectLists.h"

#include <Lumetra/Effects/Selection.h>

#include <algorithm>
#include <stdexcept>

namespace Dravik::Lumetra {
namespace {

constexpr char kMask[] = "MASK";
constexpr char kUseExternalMask[] = "USE_EXTERNAL_MASK";
constexpr char kOptimization[] = "OPTIMIZATION";
constexpr char kBlendingStrength[] = "BLENDING_STRENGTH";
constexpr char kSwapFrames[] = "SWAP_FRAMES_IF_MASK";
constexpr char kForegroundEffects[] = "FOREGROUND_EFFECTS";
constexpr char kBackgroundEffects[] = "BACKGROUND_EFFECTS";

// Gives the first effect for which Holds is true, or end() if there is none. The list is non-const
// because callers assign or erase through the iterator.
ConstEffectList::iterator PositionOf(ConstEffectList& effects, const std::string& classId)
{
    return std::ranges::find_if(effects, [&](const auto& effect) { return effect->Holds(classId); });
}

void Put(ConstEffectList& effects, const Ptr<const IEffectSettings>& effect)
{
    // This check has to come before GetClassId is called on the pointer.
    if (!effect)
        throw std::invalid_argument("An effects package cannot hold a null effect");
    // A match is replaced where it stands, which keeps the order; a new effect goes to the front.
    // With B1 and B2 of one class, putting B2 into A, B1 gives A, B2, and putting C in then gives
    // C, A, B2.
    if (const auto position = PositionOf(effects, effect->GetClassId()); position != effects.end())
        *position = effect;
    else
        effects.insert(effects.begin(), effect);
}

bool Erase(ConstEffectList& effects, const std::string& classId)
{
    // Just the first match is removed; later ones would stay.
    const auto position = PositionOf(effects, classId);
    if (position == effects.end())
        return false;
    effects.erase(position);
    return true;
}

ConstEffectList LoadEffects(const Tavrin::ReaderPtr& reader, const std::string& key)
{
    EffectList effects;
    // Deserialize fills a list of mutable effects, so they are read into an EffectList and
    // converted afterwards; a missing key comes back as an empty list.
    EffectSettings::Deserialize(reader, key, effects);
    return IEffectSettings::ToConstList(effects);
}

} // namespace

SettingsEffectMaskBlender::SettingsEffectMaskBlender()
{
    // These values also remain when a new object is loaded from a node with no MASK child.
    m_alpha.SetForeground(0);
    m_alpha.SetBackground(255);
}

void SettingsEffectMaskBlender::SetForegroundEffects(const ConstEffectList& effects)
{
    RefuseNullEffects(effects);
    m_foreground = effects;
}

void SettingsEffectMaskBlender::SetBackgroundEffects(const ConstEffectList& effects)
{
    RefuseNullEffects(effects);
    m_background = effects;
}

Ptr<const IEffectSettings> SettingsEffectMaskBlender::GetForegroundEffect(const std::string& classId) const
{
    return IEffectSettings::Find(m_foreground, classId);
}

Ptr<const IEffectSettings> SettingsEffectMaskBlender::GetBackgroundEffect(const std::string& classId) const
{
    return IEffectSettings::Find(m_background, classId);
}

void SettingsEffectMaskBlender::SetForegroundEffect(const Ptr<const IEffectSettings>& effect)
{
    Put(m_foreground, effect);
}

void SettingsEffectMaskBlender::SetBackgroundEffect(const Ptr<const IEffectSettings>& effect)
{
    Put(m_background, effect);
}

bool SettingsEffectMaskBlender::EraseForegroundEffect(const std::string& classId)
{
    return Erase(m_foreground, classId);
}

bool SettingsEffectMaskBlender::EraseBackgroundEffect(const std::string& classId)
{
    return Erase(m_background, classId);
}

bool SettingsEffectMaskBlender::IsEmpty() const
{
    // The setters refuse nulls, so the pointer is used without a check.
    const auto isEmpty = [](const auto& effect) { return effect->IsEmpty(); };
    // all_of is true for an empty list, so a blender without effects is empty; the mask and the
    // options do not count.
    return std::ranges::all_of(m_background, isEmpty) && std::ranges::all_of(m_foreground, isEmpty);
}

bool SettingsEffectMaskBlender::IsAlphaEqual(const SettingsEffectMaskBlender& other) const
{
    return m_alpha == other.m_alpha;
}

bool SettingsEffectMaskBlender::IsFgEffectsEqual(const SettingsEffectMaskBlender& other) const
{
    return IEffectSettings::Equal(m_foreground, other.m_foreground);
}

bool SettingsEffectMaskBlender::IsBgEffectsEqual(const SettingsEffectMaskBlender& other) const
{
    return IEffectSettings::Equal(m_background, other.m_background);
}

bool SettingsEffectMaskBlender::operator==(const SettingsEffectMaskBlender& other) const
{
    // The mask and the single values are compared before the lists, so a difference there spares
    // the walk over the effects.
    return IsAlphaEqual(other) && m_useExternalMask == other.m_useExternalMask &&
           m_optimizationMode == other.m_optimizationMode && m_blendingStrength == other.m_blendingStrength &&
           IsBgEffectsEqual(other) && IsFgEffectsEqual(other);
}

void EffectsPackageWithBrushSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& blender = GetTypedSettings();
    // A child node keeps the mask's keys apart from the blender's own.
    SaveAsChild<ShapeMaskSettings>(writer, kMask, blender.GetAlpha());
    writer->Set(kUseExternalMask, blender.GetUseExternalMask());
    writer->Set(kOptimization, blender.GetOptimizationMode());
    writer->Set(kBlendingStrength, blender.GetBlendingStrength());
    writer->Set(kSwapFrames, blender.GetSwapFramesIfMaskFound());
    Serialize(writer, kForegroundEffects, blender.GetForegroundEffects());
    Serialize(writer, kBackgroundEffects, blender.GetBackgroundEffects());
}

void EffectsPackageWithBrushSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& blender = GetTypedSettings();
    blender.SetAlpha(LoadFromChild<ShapeMaskSettings>(reader, kMask, blender.GetAlpha()));
    blender.SetUseExternalMask(reader->Get(kUseExternalMask, blender.GetUseExternalMask()));
    blender.SetOptimizationMode(reader->Get(kOptimization, blender.GetOptimizationMode()));
    blender.SetBlendingStrength(reader->Get(kBlendingStrength, blender.GetBlendingStrength()));
    blender.SetSwapFramesIfMaskFound(reader->Get(kSwapFrames, blender.GetSwapFramesIfMaskFound()));
    // Here a missing key does not keep the held value: LoadEffects returns an empty list and the
    // setter installs it.
    blender.SetForegroundEffects(LoadEffects(reader, kForegroundEffects));
    blender.SetBackgroundEffects(LoadEffects(reader, kBackgroundEffects));
}

} // namespace Dravik::Lumetra
