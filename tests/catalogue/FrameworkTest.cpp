#include "Trees.h"

#include <Lumetra/Effects.h>
#include <Lumetra/Exceptions.h>

#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Dravik::Test;

Proc::SettingsEffectAcid Acid(int radius)
{
    Proc::SettingsEffectAcid acid;
    acid.SetRadius(radius);
    return acid;
}

TEST(EffectSettings, NameAndHelperSettingsAreClonedButNotCompared)
{
    const auto effect = AcidSettings::Create(Acid(7));
    EXPECT_EQ(effect->GetImplName(), Proc::ImplNames::DEFAULT);
    Load(Node({{"implName", "GPU"}}), *effect);
    effect->HelperSetting().SetUndoSet(true);
    EXPECT_TRUE(*effect == *AcidSettings::Create(Acid(7)));

    const auto clone = effect->Clone();
    EXPECT_EQ(clone->GetRefCount(), 1U);
    clone->SetEffectSettings(Acid(8));
    EXPECT_EQ(clone->GetImplName(), "GPU");
    EXPECT_TRUE(clone->GetHelperSettings().GetUndoSet());
    EXPECT_TRUE(*clone != *effect);
    EXPECT_EQ(effect->GetTypedSettings(), Acid(7));
}

TEST(EffectSettings, AnotherEffectIsUnequalAndCannotBeAddedOrAssigned)
{
    const auto effect = AcidSettings::Create(Acid(7));
    const auto other = CharcoalSettings::CreateBase();
    EXPECT_FALSE(*effect == *other);
    EXPECT_THROW(effect->Add(*other), std::bad_cast);
    EXPECT_THROW(effect->SetEffectSettings(other->GetEffectSettings()), std::bad_cast);
    EXPECT_THROW(CutSettingsStub().IsEqualTo(TileSettingsStub()), std::bad_cast);

    effect->Add(*AcidSettings::Create(Acid(3)));
    EXPECT_EQ(effect->GetTypedSettings(), Acid(7));
}

TEST(EffectSettings, EmptinessFollowsTheParameters)
{
    const auto vibrance = VibranceSettings::Create({});
    vibrance->GetTypedSettings().SetStrength(10);
    EXPECT_FALSE(vibrance->IsEmpty());
}

TEST(EffectSettings, PropertiesAreStoredAsBoolsIntegersDoublesAndTexts)
{
    const Core::Property saved = Save(*DreamscopeSettings::CreateBase());
    EXPECT_EQ(saved["Model64Bit"].Type(), Core::PropertyType::Bool);
    EXPECT_EQ(saved["WorkingSize"].Type(), Core::PropertyType::Int);
    EXPECT_EQ(saved["DenoiseBlurRadius"].Type(), Core::PropertyType::Double);
    EXPECT_EQ(saved["ModelName"].Type(), Core::PropertyType::String);

    const auto loaded = DreamscopeSettings::Create({});
    Load(Node({{"Model64Bit", 0.5}, {"WorkingSize", 2.5}}), *loaded);
    EXPECT_TRUE(loaded->GetTypedSettings().GetModel64Bit());
    EXPECT_EQ(loaded->GetTypedSettings().GetWorkingSize(), 2);
}

class HostParameters final : public Proc::SettingsOf<HostParameters>
{
    DRAVIK_SETTINGS(HostParameters)
};

LUMETRA_EFFECT(HostSettings, HostParameters, OneInput);

TEST(EffectSettings, ReflectedStorageNeedsADescription)
{
    const auto effect = HostSettings::CreateBase();
    EXPECT_THROW(Save(*effect), std::invalid_argument);
    EXPECT_THROW(Load(Core::Property(), *effect), std::invalid_argument);
}

class EffectLists : public testing::Test
{
protected:
    EffectLists() { EffectSettings::Serialize(m_node, "list", m_effects); }

    Core::Property& Item(std::size_t index) { return *m_tree["list"].ChildAt(index); }

    const EffectList m_effects = {AcidSettings::Create(Acid(1)), FlipSettings::CreateBase(),
                                  AcidSettings::Create(Acid(2))};
    Core::Property m_tree;
    const Tavrin::WriterPtr m_node = Tavrin::SerializerProperty::Create(m_tree);
    EffectList m_loaded = {SepiaSettings::CreateBase()};
};

TEST_F(EffectLists, LoadingReplacesTheList)
{
    EXPECT_THAT(KeysOf(Item(0)), testing::ElementsAre("keyEffectItem"));
    EffectSettings::Deserialize(m_node, "list", m_loaded);
    EXPECT_TRUE(IsEqualEffects(m_loaded, m_effects));
    EffectSettings::Deserialize(m_node, "missing", m_loaded);
    EXPECT_TRUE(m_loaded.empty());
}

TEST_F(EffectLists, ABadItemThrowsAndLeavesThoseBeforeIt)
{
    Item(2)["keyEffectItem"].SetClassId("Unheard of");
    EXPECT_THROW(EffectSettings::Deserialize(m_node, "list", m_loaded), LumetraException);
    EXPECT_EQ(m_loaded.size(), 2U);

    Item(1).RemoveChild("keyEffectItem");
    EXPECT_THROW(EffectSettings::Deserialize(m_node, "list", m_loaded), LumetraException);
    EXPECT_EQ(m_loaded.size(), 1U);
}

TEST_F(EffectLists, AreSearchedAndComparedInOrder)
{
    const ConstEffectList shared = IEffectSettings::ToConstList(m_effects);
    EXPECT_EQ(IEffectSettings::Find(shared, Proc::SettingsEffectAcid::CLASS_ID), m_effects[0]);
    EXPECT_EQ(IEffectSettings::Find(m_effects, Proc::SettingsEffectSepia::CLASS_ID), nullptr);

    EXPECT_TRUE(IEffectSettings::Equal(shared, {shared[0]->Clone(), shared[1], shared[2]}));
    EXPECT_FALSE(IEffectSettings::Equal(shared, {shared[2], shared[1], shared[0]}));
    EXPECT_FALSE(IEffectSettings::Equal(shared, {shared[0], shared[1]}));
    EXPECT_TRUE(IEffectSettings::Equals(nullptr, nullptr));
    EXPECT_FALSE(IEffectSettings::Equals(shared[0], nullptr));
    EXPECT_FALSE(IEffectSettings::Equals(nullptr, shared[0]));
}

TEST(EffectSettingsSimple, SharesItsParametersAndAssignsThemWhole)
{
    const auto parameters = std::make_shared<Proc::SettingsEffectAcid>(Acid(1));
    const auto effect = EffectSettingsSimple::Create(IEffectSettings::TwoInput, parameters);
    const auto clone = effect->Clone();
    EXPECT_EQ(clone->GetInputType(), IEffectSettings::TwoInput);
    EXPECT_FALSE(*effect == *clone);

    clone->SetEffectSettings(Acid(9));
    EXPECT_THROW(clone->SetEffectSettings(Proc::SettingsEffectSepia()), std::bad_cast);
    EXPECT_EQ(*parameters, Acid(9));
}

TEST(EffectSettingsSimple, IsUnequalToTheTypedSettingsOfItsClassWithoutThrowing)
{
    const auto typed = AcidSettings::Create(Acid(3));
    const auto simple = EffectSettingsSimple::Create(std::make_shared<Proc::SettingsEffectAcid>(Acid(3)));
    EXPECT_FALSE(*typed == *simple);
    EXPECT_FALSE(*simple == *typed);
    EXPECT_FALSE(IsEqualEffects({typed}, {simple}));
}

TEST(EffectSettingsSimple, IsHarmlessOnceReloadedWithoutParameters)
{
    const auto effect = EffectSettingsSimple::Create(std::make_shared<Proc::SettingsEffectAcid>());
    effect->SetImplName("GPU");
    const auto loaded = Reloaded(effect);
    EXPECT_EQ(loaded->GetImplName(), "GPU");

    const auto acid = AcidSettings::CreateBase();
    EXPECT_FALSE(*loaded == *acid);
    EXPECT_FALSE(*acid == *loaded);
    EXPECT_EQ(IEffectSettings::Find(EffectList{loaded, acid}, acid->GetClassId()), acid);
    EXPECT_THROW(loaded->GetEffectSettings(), LumetraException);
    EXPECT_THROW(loaded->GetEffectSettingsRef(), LumetraException);
    EXPECT_THROW(loaded->SetEffectSettings(Acid(1)), LumetraException);
}

} // namespace
} // namespace Dravik::Lumetra
