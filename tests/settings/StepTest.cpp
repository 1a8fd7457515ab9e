/*
 * Checks one editing step: its effects, package details, background and pass-through resolution.
 * FullStep builds a step with values in all of these, and the tests save it, load it into a step
 * that already holds something, copy it or change one value and compare. Two notions of equality
 * run through the tests: comparing Ptr values asks whether two owners hold the same object,
 * comparing what they point to asks whether the contents match. EffectsSettings refuses null
 * entries when it is copied, assigned or saved, and several tests rely on that.
 */
#include <Lumetra/Settings/SettingsCore.h>

#include "support/Errors.h"
#include "support/Serialization.h"

#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Effects.h>
#include <Lumetra/Exceptions.h>
#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using testing::ElementsAre;

Ptr<IEffectSettings> Crop(int width)
{
    return CropSettings::Create(Proc::SettingsEffectCrop(1, 2, width, 4));
}

// Serves as earlier content that a load or an assignment has to replace; if the new effects were
// appended instead, this one would still be in the list.
Ptr<IEffectSettings> EmptyEffect()
{
    return IEffectSettings::CreateEffectSettings(Proc::SettingsEffectEmpty::CLASS_ID);
}

SettingsCore FullStep()
{
    SettingsCore step;
    step.SettingsPassThrough().SetResolution(299.5);

    const auto background = MakeRef<BackgroundSettings>();
    background->SetBgFileName("sky.png");
    background->SetBgColor({1, 2, 3, 4});
    step.SetBackgroundSettings(background);

    // The two crops differ in width, so swapping the first and last effect makes a different list,
    // which the comparison test needs.
    step.SettingsEffects().Effects() = {Crop(30), BlurSettings::CreateBase(), Crop(20)};
    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    package.SetPackageName("package");
    package.SetPackageIndex(1);
    package.SetPresetName("preset");
    package.SetDrawingToolName("tool");
    package.SetEffectIndex(2);
    package.SetBlendSource(-3);
    package.SetCurrentTool(IToolsId::Value::TILTSHIFT_CUSTOM);
    return step;
}

TEST(Step, ComesBackEqualThroughJson)
{
    const SettingsCore step = FullStep();
    const Core::Property tree = Save(step);
    EXPECT_THAT(KeysOf(tree), ElementsAre("tagPassThroughSettings", "tagEffectSettings", "tagBackgroundSettings"));
    EXPECT_THAT(KeysOf(tree["tagPassThroughSettings"]), ElementsAre("keyPassThroughResolution"));
    EXPECT_THAT(KeysOf(tree["tagBackgroundSettings"]), ElementsAre("keyBackgroundFileName", "keyBackgroundColor"));
    EXPECT_THAT(KeysOf(tree["tagEffectSettings"]), ElementsAre("tagEffectSettingsPackage", "keyEffectsCollection"));
    EXPECT_THAT(KeysOf(tree["tagEffectSettings"]["tagEffectSettingsPackage"]),
                ElementsAre("keyEffectSettingsPackageName", "keyEffectSettingsPackageIndex",
                            "keyEffectSettingsPackagePresetName", "keyEffectSettingsPackageDrawingTool",
                            "keyEffectSettingsEffectIndex", "keyEffectSettingsBlendSource", "ToolName",
                            "PreserveToolId"));

    // Starts with an effect of its own, so that equality below also shows that loading replaces
    // the list.
    SettingsCore loaded(EmptyEffect());
    Load(tree, loaded);
    EXPECT_EQ(loaded.SettingsEffects(), step.SettingsEffects());
    EXPECT_EQ(loaded.SettingsPassThrough().GetResolution(), 299.5);
    ASSERT_TRUE(loaded.GetBackgroundSettings());
    EXPECT_EQ(*loaded.GetBackgroundSettings(), *step.GetBackgroundSettings());
    // Equality of EffectsSettings passes over some package fields, such as the drawing tool name,
    // so the trees are compared as well.
    EXPECT_EQ(Save(loaded), tree);

    // The two parts differ here: an empty effect list in the tree clears the effects, but an
    // absent background keeps the loaded one.
    Load(Save(SettingsCore()), loaded);
    EXPECT_TRUE(loaded.SettingsEffects().Effects().empty());
    EXPECT_TRUE(loaded.GetBackgroundSettings()) << "a node without a background leaves it alone";
}

// Effects made of other effects, so that the damage reaches their lists and cells too.
TEST(Step, DamagedTreeLoadsOrThrowsAClearError)
{
    SettingsCore step = FullStep();
    const auto tiles = TileSettings::Create(2, 1);
    tiles->Pre() = {Crop(1)};
    tiles->Effect(1, 0) = {Crop(2)};
    SettingsEffectMaskBlender blender;
    blender.SetForegroundEffect(Crop(3));
    Proc::SettingsEffectGradient gradient;
    gradient.AddGradient({10, {1, 2, 3, 4}});
    step.SettingsEffects().Effects() = {
        tiles, EffectsPackageWithBrushSettings::Create(blender), GradientSettings::Create(gradient),
        FacePackageSettings::Create(SettingsEffectFacePackage(1, {{Proc::Face(), Crop(4)}}))};

    // Each damaged tree may either load or end in a LumetraException. An exception of another type
    // is not caught here and fails the test.
    ForEachDamagedTree(Save(step), [](const Core::Property& damaged) {
        SCOPED_TRACE(Core::PropertySerializer::ToJson(damaged));
        SettingsCore loaded;
        try {
            Load(damaged, loaded);
        } catch (const LumetraException&) {
            return;
        }
        // A load that succeeds must leave something usable. Copying and saving both refuse a null
        // effect, so a null left in the list would throw here.
        EXPECT_NO_THROW(Save(SettingsCore(loaded)));
    });
}

TEST(Step, CopiesShareNothingChangeable)
{
    const SettingsCore source = FullStep();
    const Core::Property before = Save(source);
    SettingsCore constructed = source;
    SettingsCore assigned;
    assigned = source;

    for (SettingsCore* copy : {&constructed, &assigned}) {
        EXPECT_EQ(Save(*copy), before);
        EXPECT_NE(copy->GetBackgroundSettings(), source.GetBackgroundSettings());
        // Changes the first effect in place instead of swapping the pointer. If the copy shared
        // its effects with the source, the source would now save a width of 7 instead of 30.
        copy->SettingsEffects().Effects().front()->SetEffectSettings(Crop(7)->GetEffectSettings());
        EXPECT_EQ(Save(source), before);
    }
}

TEST(Step, SharesAChangeableEffectAndClonesAConstOne)
{
    const Ptr<IEffectSettings> effect = Crop(3);
    const Ptr<const IEffectSettings> constant = effect;
    // A changeable effect is taken as it is: the list holds the very same object, so later changes
    // by the caller reach the settings.
    EXPECT_THAT(SettingsCore(effect).SettingsEffects().Effects(), ElementsAre(effect));

    const SettingsCore cloned(constant);
    ASSERT_EQ(cloned.SettingsEffects().Effects().size(), 1U);
    // A const effect must not become changeable through the settings, so a clone with equal
    // contents is stored instead.
    EXPECT_NE(cloned.SettingsEffects().Effects().front(), effect);
    EXPECT_TRUE(*cloned.SettingsEffects().Effects().front() == *effect);

    // A null pointer gives an empty list, not a list with a null entry, which copying would
    // refuse.
    EXPECT_TRUE(SettingsCore(Ptr<IEffectSettings>()).SettingsEffects().Effects().empty());
    EXPECT_TRUE(SettingsCore(Ptr<const IEffectSettings>()).SettingsEffects().Effects().empty());
}

TEST(EffectsSettings, HandsOutItsOwnEffectsButTakesInClones)
{
    const EffectsSettings source(Crop(3));
    // Reading through the const accessor does not clone; it gives the same objects that the
    // changeable list holds.
    EXPECT_THAT(source.EffectsConst(), ElementsAre(source.Effects().front()));

    EffectsSettings target(EmptyEffect());
    target.SetEffectsConst(source.EffectsConst());
    EXPECT_EQ(target, source);
    // The lists compare by object, so they differ although the settings are equal: SetEffectsConst
    // stored clones.
    EXPECT_NE(target.Effects(), source.Effects());
}

// A host fills the list by hand, and a null must be refused where it comes in, not crash wherever it is used.
TEST(EffectsSettings, ANullEffectIsRefusedWithItsPositionAndNothingChanges)
{
    EffectsSettings holey(Crop(3));
    // Effects() hands out the list itself, so this null gets in unchecked, at index 1 behind the
    // crop. That index is what the error text names.
    holey.Effects().push_back(nullptr);
    const auto expectRefused = [](const std::function<void()>& call) {
        const CaughtError error = CatchLumetraError(call);
        EXPECT_EQ(error.Code, LumetraError::InvalidInput);
        EXPECT_THAT(error.Description, testing::HasSubstr("entry 1 is null"));
    };

    expectRefused([&] { EffectsSettings copy(holey); });
    EffectsSettings target(EmptyEffect());
    const EffectsSettings before = target;
    expectRefused([&] { target = holey; });
    expectRefused([&] { target.SetEffectsConst(holey.EffectsConst()); });
    // The refusal has to come before anything is replaced. Otherwise the target would have lost
    // its empty effect or taken over the crop from entry 0.
    EXPECT_EQ(target, before);

    // Nor do asking and saving crash.
    expectRefused([&] { Save(holey); });
    // Comparing must cope with nulls: two null entries count as equal.
    EXPECT_TRUE(holey == holey);
    EXPECT_FALSE(holey == before);
    EffectsSettings lone;
    lone.Effects() = {nullptr};
    EXPECT_FALSE(lone.IsReset());
}

TEST(EffectsSettings, ComparesOnlyWhatDecidesThePicture)
{
    const EffectsSettings original = FullStep().SettingsEffects();
    // Applies one change to a fresh copy and tells whether it still equals the original, so the
    // cases do not affect each other.
    const auto equalAfter = [&](const std::function<void(EffectsSettings&)>& change) {
        EffectsSettings changed = original;
        change(changed);
        return changed == original;
    };
    EXPECT_FALSE(equalAfter([](auto& s) { s.PackageSettings().SetPackageName("other"); }));
    EXPECT_FALSE(equalAfter([](auto& s) { s.PackageSettings().SetPresetName("other"); }));
    EXPECT_FALSE(equalAfter([](auto& s) { s.PackageSettings().SetPackageIndex(9); }));
    EXPECT_FALSE(equalAfter([](auto& s) { s.Effects().pop_back(); }));
    EXPECT_FALSE(equalAfter([](auto& s) { std::swap(s.Effects().front(), s.Effects().back()); }));
    // All of these are changed at once, which is enough because equality must ignore each of them.
    EXPECT_TRUE(equalAfter([](auto& s) {
        s.PackageSettings().SetDrawingToolName("other");
        s.PackageSettings().SetEffectIndex(9);
        s.PackageSettings().SetBlendSource(9);
        s.PackageSettings().SetCurrentTool(IToolsId::Value::CROP);
        s.StatisticsSettings().SetName("other");
        s.SetWaitApply(false);
    }));
}

TEST(EffectsSettings, RecognisesResets)
{
    // Goes through the list instead of a constructor so that lists of any length can be tried,
    // including none.
    const auto isReset = [](const EffectList& effects) {
        EffectsSettings settings;
        settings.Effects() = effects;
        return settings.IsReset();
    };
    SettingsEffectMaskBlender blurring;
    blurring.SetForegroundEffect(BlurSettings::CreateBase());
    EXPECT_TRUE(isReset({EmptyEffect()}));
    EXPECT_TRUE(isReset({EffectsPackageWithBrushSettings::CreateBase()}));
    // The same kind of package stops being a reset once its mask blender has an effect to put in
    // the foreground.
    EXPECT_FALSE(isReset({EffectsPackageWithBrushSettings::Create(blurring)}));
    // Only a list of exactly one entry can be a reset; two empty effects are not.
    EXPECT_FALSE(isReset({EmptyEffect(), EmptyEffect()}));
    EXPECT_FALSE(isReset({VibranceSettings::CreateBase()})) << "although it is empty";
    EXPECT_FALSE(isReset({}));

    EffectsSettings named(Crop(3));
    EXPECT_FALSE(named.IsResetAll());
    // The package name alone marks the reset, even though the list still holds a crop.
    named.PackageSettings().SetPackageName("valEffectSettingsPackageNameReset");
    EXPECT_TRUE(named.IsResetAll());
    named.PackageSettings().SetCurrentTool(IToolsId::Value::CROP);
    EXPECT_TRUE(named.IsReset());
    // IsResetAll is stricter than IsReset: choosing a tool takes it back while IsReset stays true.
    EXPECT_FALSE(named.IsResetAll());
}

TEST(PassThroughSettings, WritesOnlyAPositiveResolution)
{
    using Metadata = Proc::IImageMetadata;
    // Empty means close to -1, not exactly -1: -0.999995 is 5e-6 away and still counts. Zero and
    // NAN are not empty, yet nothing is written for them. A positive value becomes a fraction, so
    // 72.5 is written as 145/2.
    const struct
    {
        double Resolution;
        bool IsEmpty;
        const char* Written;
    } cases[] = {{-1, true, ""},   {-0.999995, true, ""}, {0, false, ""},
                 {NAN, false, ""}, {300, false, "300/1"}, {72.5, false, "145/2"}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Resolution);
        PassThroughSettings settings;
        settings.SetResolution(c.Resolution);
        EXPECT_EQ(settings.IsEmpty(), c.IsEmpty);

        const auto metadata = Proc::ImageMetadata::Create();
        settings.FillMetadataSettings(metadata);
        const auto text = [&](const char* tag) {
            const auto value =
                metadata->GetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, tag).FindChild(Metadata::TEXT_VALUE);
            return value ? value->GetString() : "";
        };
        EXPECT_EQ(text(Metadata::TAG_XRESOLUTION), c.Written);
        EXPECT_EQ(text(Metadata::TAG_YRESOLUTION), c.Written);
        // The unit goes along with the resolution: without a written value there must be no unit
        // either.
        EXPECT_EQ(text(Metadata::TAG_RESOLUTION_UOM), *c.Written ? Metadata::VAL_RESOLUTION_UOM_PPI : "");
    }
}

TEST(BackgroundSettings, SizeLimitNeedsBothSidesAndIsNotCompared)
{
    BackgroundSettings background;
    // One side of zero leaves the limit unset, while 100 by 1 sets it.
    background.SetSizeLimit(100, 0);
    EXPECT_FALSE(background.GetSizeLimit().IsSet);
    background.SetSizeLimit(100, 1);
    EXPECT_TRUE(background.Clone()->GetSizeLimit().IsSet);
    // The limit is carried by Clone but is no part of equality, so this background still equals a
    // new one.
    EXPECT_EQ(background, BackgroundSettings());
    background.SetBgColor(Proc::Color::Black());
    EXPECT_NE(background, BackgroundSettings());
}

} // namespace
} // namespace Dravik::Lumetra
