/*
 * Checks each settings class of the contract table against the library. Every table row runs
 * through all the Catalogue tests, which make fresh settings by class id and compare their traits,
 * keys and reflected properties with the row, then send them through cloning, saving and loading,
 * including from damaged trees. A last test covers ids that the settings factory must refuse.
 * Classes without reflection have a null m_meta, so the tests look at it before they walk the
 * properties.
 */
#include "catalogue/Contracts.h"
#include "support/Serialization.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/Effect.h>
#include <Lumetra/Effects/EffectSettings.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Reflection.h>

#include <gmock/gmock.h>

#include <map>
#include <sstream>

namespace Dravik::Lumetra {
namespace {

using namespace Dravik::Test;
using namespace CatalogueContracts;

/// Gives the property a value that it does not have.
void Move(const Reflection::IMetaClass& meta, Proc::Settings& parameters, const std::string& name)
{
    // The string holds backslashes, quotes and a byte beyond ASCII, which storage must carry
    // through unchanged. A third has no exact binary form, so a double that loses digits on the
    // way shows up. A Bool flips its lowest bit, since ~0 would be -1 and not 1; for the other
    // types ~ changes every bit, so the result always differs.
    if (meta.GetPropertyType(name) == PropertyType::String)
        meta.SetString(parameters, name, "C:\\mod\xE8les\\\"" + name + "\"");
    else if (meta.GetPropertyType(name) == PropertyType::Double)
        meta.SetDouble(parameters, name, meta.GetDouble(parameters, name) + 1.0 / 3);
    else if (meta.GetPropertyType(name) == PropertyType::Bool)
        meta.SetInt(parameters, name, meta.GetInt(parameters, name) ^ 1);
    else
        meta.SetInt(parameters, name, ~meta.GetInt(parameters, name));
}

class Catalogue : public testing::TestWithParam<Contract>
{
protected:
    static bool Has(Trait trait) { return (GetParam().Traits & trait) != 0; }
    static Ptr<IEffectSettings> Fresh() { return IEffectSettings::CreateEffectSettings(GetParam().ClassId); }

    const std::shared_ptr<Reflection::IMetaClass> m_meta = GetReflectionContainer()->GetMetaClass(GetParam().ClassId);
};

TEST_P(Catalogue, KeepsItsContract)
{
    const auto effect = Fresh();
    EXPECT_EQ(effect->GetClassId(), GetParam().ClassId);
    EXPECT_EQ(effect->Holds(GetParam().ClassId), !Has(Parameterless));
    EXPECT_EQ(effect->IsAdditive(), Has(Additive));
    EXPECT_EQ(effect->IsEmpty(), Has(EmptyAtDefaults));
    EXPECT_EQ(effect->GetInputType(), Has(VarInputs)   ? IEffectSettings::VarInput
                                      : Has(TwoInputs) ? IEffectSettings::TwoInput
                                                       : IEffectSettings::OneInput);
    // Fatal on a mismatch, because the key loop below reads property types through m_meta.
    ASSERT_EQ(m_meta == nullptr, Has(Undescribed));

    const Core::Property saved = Save(*effect);
    std::vector<std::string> keys;
    if (!Has(OwnStorage))
        keys = {"implName", "tagEffectSettingsHelper"};
    std::vector<std::string> properties;
    std::istringstream words(GetParam().Keys);
    for (std::string word; words >> word;) {
        // "Radius:i" gives the key Radius and the type letter i. "FACE" has no colon, so find
        // returns npos, the whole word is the key and no reflected property is expected.
        keys.push_back(word.substr(0, word.find(':')));
        if (keys.back() != word) {
            properties.push_back(keys.back());
            EXPECT_EQ(m_meta->GetPropertyType(keys.back()), kTypeLetters.at(word.back())) << word;
        }
    }
    EXPECT_EQ(KeysOf(saved), keys);
    if (m_meta) {
        EXPECT_EQ(m_meta->GetPropertyNames(), properties);
    }
}

TEST_P(Catalogue, EveryPropertyIsClonedComparedAndStored)
{
    const auto effect = Fresh();
    effect->HelperSetting().SetMaxWidth(640);
    for (const std::string& name : m_meta ? m_meta->GetPropertyNames() : std::vector<std::string>()) {
        // The changes add up over the loop, while the clone from just before each one shows that
        // equality notices this very property.
        const auto before = effect->Clone();
        Move(*m_meta, effect->GetEffectSettingsRef(), name);
        EXPECT_FALSE(*effect == *before) << name;
        EXPECT_FALSE(*effect == *Fresh()) << name;
    }

    const auto clone = effect->Clone();
    // Classes with their own storage lose the helper settings in a clone, so the default width is
    // expected of them instead of 640.
    const std::uint32_t keptWidth = Has(OwnStorage) ? Fresh()->GetHelperSettings().GetMaxWidth() : 640U;
    EXPECT_EQ(*clone == *effect, !Has(Parameterless));
    EXPECT_EQ(clone->GetHelperSettings().GetMaxWidth(), keptWidth);
    // Starts from defaults, so each changed value it ends up with must have come from the saved
    // tree.
    const auto loaded = Fresh();
    Load(Save(*clone), *loaded);
    EXPECT_EQ(*loaded == *effect, !Has(Parameterless));
    EXPECT_EQ(Save(*loaded), Save(*effect));
    EXPECT_EQ(loaded->GetHelperSettings().GetMaxWidth(), keptWidth);

    // Loaded over changed values, not defaults: an empty tree must keep them and not reset them.
    Load(Core::Property(), *loaded);
    EXPECT_EQ(Save(*loaded), Save(*effect)) << "a missing key changed a value";
    EXPECT_EQ(*loaded == *effect, !Has(Parameterless)) << "a missing key changed a value";
}

TEST_P(Catalogue, LoadsADamagedTreeOrThrowsAClearError)
{
    ForEachDamagedTree(Save(*Fresh()), [](const Core::Property& damaged) {
        SCOPED_TRACE(Core::PropertySerializer::ToJson(damaged));
        const auto effect = Fresh();
        try {
            Load(damaged, *effect);
        } catch (const LumetraException&) {
            // Ends only this damaged tree; the next one is still tried. An exception of another
            // type escapes and fails the test.
            return;
        }
        EXPECT_NO_THROW(Save(*effect->Clone()));
    });
}

TEST_P(Catalogue, HasAnImplementationUnlessItNeedsAModelOrTheLibraryRunsIt)
{
    const std::string& id = GetParam().ClassId;
    const bool needsModel =
        id.starts_with("SettingsEffectDeep") || id == "SettingsEffectDreamscope" || id == "SettingsEffectFaceDetection";
    // The comparison minds case, so "effectSettingsCutStub" counts as run by the library.
    const bool runByLibrary = !id.starts_with("Settings") || id == "SettingsEffectFacePackage";
    // The cast relies on both enumerations numbering their input kinds alike.
    const auto inputs = static_cast<Proc::EffectInputs>(Fresh()->GetInputType());
    const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
    EXPECT_EQ(factory->GetImplNames(inputs, id).empty(), needsModel || runByLibrary);
    if (needsModel) {
        try {
            factory->CreateEffect(inputs, id, Proc::ImplNames::DEFAULT);
            ADD_FAILURE() << id;
        } catch (const Proc::EffectException& error) {
            EXPECT_EQ(GetDescription(error), "Cannot find any effect implementation for" + id);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, Catalogue, testing::ValuesIn(kContracts), [](const auto& row) { return row.param.ClassId; });

TEST(EffectFactory, RejectsOtherIdsWithoutAnErrorCode)
{
    for (const std::string id : {"", "settingseffectacid", "SettingsVideoBlender", "SettingsEffectMatting"}) {
        try {
            IEffectSettings::CreateEffectSettings(id);
            ADD_FAILURE() << id;
        } catch (const LumetraException& error) {
            EXPECT_EQ(GetDescription(error), "Unknown Effect Setting type (" + id + ")!");
            // Boost returns a null pointer when the exception carries no such tag.
            EXPECT_EQ(boost::get_error_info<TagLumetraErrorCode>(error), nullptr);
        }
    }
}

} // namespace
} // namespace Dravik::Lumetra
