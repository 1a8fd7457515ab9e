/*
 * Checks that painter settings can be created from a string id, saved to a property tree, loaded,
 * cloned and assigned. AllPainters describes the classes as a table of id, class and saved keys,
 * and the first two tests run over that table. The later ones pin down what an absent key does,
 * which fields are not saved, and whether objects held by the settings are shared or replaced.
 * Load works on existing settings, so what they held before matters to the result.
 */
#include <Lumetra/Settings/EffectPainterSettings.h>

#include "support/Serialization.h"

#include <Lumetra/Effects.h>
#include <Lumetra/Exceptions.h>
#include <gmock/gmock.h>

#include <typeindex>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using Keys = std::vector<std::string>;

// The order of the keys is kept, since the tests compare whole key lists in the order in which
// they are saved.
Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A new painter class needs a row here to be covered by the round trip and the damaged tree tests.
struct Row
{
    std::string Id;
    std::type_index Class;
    Keys OwnKeys; ///< After those that every class writes.
};

// Builds the key lists from shared pieces, following the order in which each class writes them.
// The id typePaintEffectsPackageStub belongs to the Rectangle class, which adds Radius, and
// typePaintEffectsPackageRectangle belongs to the Stub class. Ids are stored in saved trees, so
// changing one stops existing data from loading.
std::vector<Row> AllPainters()
{
    const Keys opacity{"keySettingsPainterBrushOpacity"};
    const Keys smooth = opacity + Keys{"keyPainterSelSmoothColor", "keyPainterSelSmoothIsEraser"};
    const Keys boundary{"removeBackgroundSmoothBoundary"};
    const Keys blender = opacity + Keys{"keySettingsCore"};
    const Keys package{"keyPainterSettingsPackageName", "keyPainterSettingsPackagePresetName",
                       "keyPainterSettingsPackageRestoreAlpha", "keyPainterSettingsPackageInvertFrames"};
    const Keys blendSource =
        package + Keys{"keyPainterSettingsBlendSourceMaskMode", "keyPainterSettingsBlendSourceValue"};
    const Keys effectBrush{"keyPainterEffectBrushPackageName", "keyPainterEffectBrushPackagePresetName",
                           "keyPainterEffectBrushPackageIndex", "keyPainterEffectBrushApplyLocal",
                           "keyPainterEffectBrushSingleEffect"};
    const Keys face = package + Keys{"keyPainterFaceSettingsCurrentIndex", "keyPainterFaceSettingsFaces"};
    const Keys drawn = package + smooth;
    return {
        {"typePaintSelBrush", typeid(SettingsPainterSelBrush), {}},
        {"typePaintSelEraser", typeid(SettingsPainterSelEraser), {}},
        {"typePaintSelLasso", typeid(SettingsPainterSelLasso), {}},
        {"typePaintSelPolygon", typeid(SettingsPainterSelPolygon), {}},
        {"typePaintSelWand", typeid(SettingsPainterSelWand), smooth},
        {"typePaintPaintClone", typeid(SettingsPainterClone), opacity + Keys{"cloneOffsetX", "cloneOffsetY"}},
        {"typePaintEffectBrush", typeid(SettingsPainterEffectBrush), effectBrush},
        {"typePaintEffectsPackage", typeid(SettingsPainterEffectsPackageOneInput), package},
        {"typePaintEffectsPackageTwoInput", typeid(SettingsPainterEffectsPackageTwoInput), package},
        {"typePaintEffectsPackageBlendSource", typeid(SettingsPainterEffectsPackageBlendSource), blendSource},
        {"typePaintSelBrushForeground", typeid(SettingsPainterSelBrushForegroundRemoveBackground), boundary},
        {"typePaintSelBrushBackground", typeid(SettingsPainterSelBrushBackgroundRemoveBackground), boundary},
        {"typePaintSelBrushRefine", typeid(SettingsPainterSelBrushRefineRemoveBackground), boundary},
        {"typePaintSelEraserBackground", typeid(SettingsPainterSelEraserRemoveBackground), boundary},
        {"typePaintEffectsPackageBrush", typeid(SettingsPainterOneInputEffectBrush), drawn},
        {"typePaintEffectsPackageEraser", typeid(SettingsPainterOneInputEffectEraser), drawn},
        {"typePaintEffectsPackageLasso", typeid(SettingsPainterOneInputEffectLasso), drawn},
        {"typePaintEffectsPackagePolygon", typeid(SettingsPainterOneInputEffectPolygon), drawn},
        {"typePaintEffectsPackageStub", typeid(SettingsPainterOneInputEffectRectangle), drawn + Keys{"Radius"}},
        {"typePaintEffectsPackageRectangle", typeid(SettingsPainterOneInputEffectStub), drawn},
        {"typePaintEffectsPackageWand", typeid(SettingsPainterOneInputEffectWand), drawn},
        {"typePaintEffectBlenderWithBrush", typeid(SettingsPainterEffectBlenderWithBrush), blender},
        {"typePaintEffectBlenderWithErase", typeid(SettingsPainterEffectBlenderWithErase), blender},
        {"typePaintEdgeRemove", typeid(SettingsPainterEdgeRemove), blendSource},
        {"typePaintColorBrush", typeid(SettingsPainterColorBrush), smooth},
        {"typePaintFace", typeid(SettingsPainterFace), face},
        {"typePaintSelSmoothRemoveBackgroundSelect", typeid(SettingsPainterSelSmoothRemoveBackgroundSelect), smooth},
        {"typePaintSelSmoothRemoveBackgroundErase", typeid(SettingsPainterSelSmoothRemoveBackgroundErase), smooth},
    };
}

/// Moves every value directly under the node off what it is, each to a value of its own.
void Perturb(Core::Property& node)
{
    // Integers become 2, 4, 6 and so on, so two fields that were swapped in loading or saving
    // cannot go unnoticed. Nested nodes are left as they are.
    int distinct = 0;
    for (const std::string& key : KeysOf(node)) {
        Core::Property& child = node[key];
        if (child.Type() == Core::PropertyType::Bool)
            child.SetValue(!child.GetBool());
        else if (child.Type() == Core::PropertyType::Int)
            child.SetValue(distinct += 2);
        else if (child.Type() == Core::PropertyType::String)
            child.SetValue(key == "ToolName" ? "RETOUCH" : key);
    }
}

// The tree is changed before loading, so a value that is not loaded, cloned or saved falls back to
// its default and makes the last comparison fail.
TEST(PainterSettings, EveryKeyMakesItsClassWhichSavesLoadsAndClonesEveryValue)
{
    // Every class writes these three first, in this order.
    const Keys common{"keySettingsPainterDrawingTool", "keySettingsCoreMode", "ToolName"};
    for (const Row& row : AllPainters()) {
        SCOPED_TRACE(row.Id);
        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(row.Id);
        EXPECT_EQ(settings->GetCurrentToolID(), IToolsId::Value::NONE);
        // A setter for the blender exists exactly in the classes that save a smooth colour.
        EXPECT_EQ(settings->GetBlenderSettingsSetter() != nullptr,
                  std::ranges::count(row.OwnKeys, "keyPainterSelSmoothColor") == 1);

        Core::Property tree = Save(*settings);
        EXPECT_EQ(KeysOf(tree), common + row.OwnKeys);
        Perturb(tree);
        Load(tree, *settings);

        const Ptr<ISettingsPainter> clone = settings->Clone();
        // Changes the original after the clone was taken; if the two shared the name, the clone
        // would no longer match the tree.
        settings->SetDrawingToolName("changed after cloning");
        const ISettingsPainter& cloned = *clone;
        // typeid of a reference to a polymorphic type gives the class of the object, so a clone
        // cut down to a base class is caught.
        EXPECT_EQ(std::type_index(typeid(cloned)), row.Class);
        EXPECT_EQ(cloned.GetClassId(), row.Id);
        EXPECT_EQ(Save(cloned), tree);
    }
}

// A damaged tree may load or may throw LumetraException; another exception type escapes and fails
// the test. Settings that did load must still be fit for cloning and saving.
TEST(PainterSettings, DamagedTreeLoadsOrThrowsAClearError)
{
    for (const Row& row : AllPainters()) {
        ForEachDamagedTree(Save(*ISettingsPainter::CreatePainterSettings(row.Id)), [&](const Core::Property& damaged) {
            SCOPED_TRACE(Core::PropertySerializer::ToJson(damaged));
            // Fresh settings for each tree keep the damage of one from affecting the next.
            const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(row.Id);
            try {
                Load(damaged, *settings);
            } catch (const LumetraException&) {
                // Leaves the lambda for this tree only, and the loop goes on with the next one.
                return;
            }
            EXPECT_NO_THROW(Save(*settings->Clone()));
        });
    }
}

TEST(PainterSettings, UnknownKeyIsNamedInTheError)
{
    // Ids are case sensitive, and an empty one is reported like any other unknown key, with
    // nothing between the brackets.
    for (const std::string key : {"typePaintEmpty", "typepaintselbrush", ""}) {
        try {
            ISettingsPainter::CreatePainterSettings(key);
            ADD_FAILURE() << key;
        } catch (const LumetraException& error) {
            EXPECT_EQ(GetDescription(error), "Unknown Painter Setting type (" + key + ")!");
        }
    }
}

TEST(PainterSettings, SubclassesHaveDefaultsOfTheirOwn)
{
    using MaskMode = SettingsPainterEdgeRemove::MaskMode;
    // Both classes save the same keys, yet they start with different mask modes.
    EXPECT_EQ(SettingsPainterEffectsPackageBlendSource::Create()->GetMaskMode(), MaskMode::Ignore);
    EXPECT_EQ(SettingsPainterEdgeRemove::Create()->GetMaskMode(), MaskMode::Optional);
    EXPECT_FALSE(SettingsPainterOneInputEffectBrush::Create()->GetIsEraser());
    EXPECT_TRUE(SettingsPainterOneInputEffectEraser::Create()->GetIsEraser());
    EXPECT_FALSE(SettingsPainterOneInputEffectWand::Create()->GetIsEraser());

    using Morphology = Proc::SettingsEffectMorphology;
    // The effect wand is also a SettingsPainterSelWand, so both are checked through the same base
    // pointer and must agree on the wand defaults.
    const std::vector<Ptr<const SettingsPainterSelWand>> wands{SettingsPainterSelWand::Create(),
                                                               SettingsPainterOneInputEffectWand::Create()};
    for (const auto& wand : wands) {
        EXPECT_EQ(wand->GetConnectivity(), Proc::SettingsEffectFloodFill::Connectivity::Four);
        EXPECT_EQ(wand->GetMorphologySettings(),
                  Morphology(Morphology::Operation{0}, 1, Morphology::Kernel{0}, Morphology::Border{2}));
        EXPECT_EQ(wand->GetHoleSize(), 0);
        EXPECT_EQ(wand->GetSensitivity(), 10);
    }

    const auto rectangle = SettingsPainterOneInputEffectRectangle::Create();
    EXPECT_EQ(rectangle->GetRadius(), 0);
    rectangle->SetRadius(12);
    // The empty node has no Radius, so the 12 set before stays and does not return to the default
    // 0.
    Load(Core::Property(), *rectangle);
    EXPECT_EQ(rectangle->GetRadius(), 12);
}

// An absent key has two meanings. The mode name and the tool are reset, while the drawing tool
// name and the offset keep what they held, here "stamp" and -5.
TEST(PainterSettings, EmptyNodeClearsOnlyModeAndTool)
{
    const auto settings = SettingsPainterClone::Create();
    settings->SetDrawingToolName("stamp");
    settings->SetModeName("mode");
    settings->SetCurrentTool(IToolsId::Value::RETOUCH);
    settings->SetOffsetX(-5);
    Load(Core::Property(), *settings);
    EXPECT_EQ(settings->GetDrawingToolName(), "stamp");
    EXPECT_EQ(settings->GetOffsetX(), -5);
    EXPECT_EQ(settings->GetModeName(), "");
    EXPECT_EQ(settings->GetCurrentToolID(), IToolsId::Value::NONE);
}

// Assignment carries over sensitivity, ROI, statistics and blender initializer, but saving leaves
// out the sensitivity and the initializer. Settings loaded from a tree therefore show their own
// defaults for those two.
TEST(PainterSettings, UnsavedFieldsSurviveAssignmentButNotAFile)
{
    const auto wand = SettingsPainterOneInputEffectWand::Create();
    wand->SetColor({1, 2, 3, 4});
    wand->SetSensitivity(42);
    wand->SetROI({1, 2, 3, 4});
    wand->SetStatisticSettings(StatisticSettings("event"));
    // An initializer that differs from the wand's default one, so the checks below can tell a
    // copied value from an untouched one.
    wand->GetBlenderSettingsSetter()->SetBlenderInitializer({});

    const auto assigned = SettingsPainterOneInputEffectWand::Create();
    *assigned = *wand;
    EXPECT_EQ(assigned->GetSensitivity(), 42);
    EXPECT_EQ(assigned->GetROI(), wand->GetROI());
    EXPECT_EQ(assigned->GetStatisticSettings().GetName(), "event");
    EXPECT_EQ(assigned->GetBlenderInitializer(), Blender::IBlender::Initializer());

    const auto loaded = SettingsPainterOneInputEffectWand::Create();
    Load(Save(*wand), *loaded);
    // Red 1, green 2, blue 3 and alpha 4 are packed with alpha in the highest byte and blue in the
    // lowest, which puts the bytes in B, G, R, A order on a little-endian machine.
    EXPECT_EQ(Save(*wand)["keyPainterSelSmoothColor"].GetInt(), 0x04010203) << "stored as BGRA";
    EXPECT_EQ(loaded->GetColor(), wand->GetColor());
    // 42 was not in the tree, so the default of the fresh object remains.
    EXPECT_EQ(loaded->GetSensitivity(), 10);
    EXPECT_EQ(loaded->GetBlenderInitializer().Color, Proc::Color(31, 132, 204, 120));
}

TEST(PainterSettings, EffectBlenderSavesAndClonesItsEffects)
{
    const auto saved = SettingsPainterEffectBlenderWithBrush::Create();
    saved->SetEffectsSettings(EffectsSettings(BlurSettings::CreateBase()));
    const auto loaded = SettingsPainterEffectBlenderWithBrush::Create();
    Load(Save(*saved), *loaded);
    EXPECT_EQ(loaded->GetEffectsSettings(), saved->GetEffectsSettings());

    *loaded = *saved;
    // Assignment copies the effects themselves: the first one is equal in content but is a
    // different object, so changing one side does not reach the other.
    EXPECT_NE(loaded->GetEffectsSettings().Effects().at(0), saved->GetEffectsSettings().Effects().at(0));
}

// The settings hold effects through pointers that the caller also keeps. Loading has to put new
// objects in their place, because writing into the held ones would change them for the caller too.
TEST(PainterSettings, LoadingReplacesSharedEffectsInsteadOfChangingThem)
{
    SettingsEffectMaskBlender package;
    package.SetForegroundEffect(BlurSettings::CreateBase());
    const auto crop = CropSettings::Create(Proc::SettingsEffectCrop(1, 2, 3, 4));
    const auto saved = SettingsPainterOneInputEffectBrush::Create();
    saved->SetInitialEffectSettings(EffectsPackageWithBrushSettings::Create(package));
    saved->SetDefaultSetting({"crop", crop});

    // An empty package and a default crop, both different from the saved ones, so any write into
    // them is visible in the last two checks.
    const auto heldPackage = EffectsPackageWithBrushSettings::Create({});
    const auto heldCrop = CropSettings::CreateBase();
    const auto loaded = SettingsPainterOneInputEffectBrush::Create();
    loaded->SetInitialEffectSettings(heldPackage);
    loaded->SetDefaultSetting({"held", heldCrop});
    Load(Save(*saved), *loaded);

    EXPECT_EQ(loaded->GetInitialEffectSettings()->GetTypedSettings(), package);
    EXPECT_EQ(loaded->GetDefaultSetting().first, "crop");
    EXPECT_TRUE(IEffectSettings::Equals(loaded->GetDefaultSetting().second, crop));
    EXPECT_TRUE(heldPackage->IsEmpty());
    EXPECT_TRUE(IEffectSettings::Equals(heldCrop, CropSettings::CreateBase()));
}

// The name decides whether the saved pair counts at all. With an empty name the pair is ignored,
// even though it has an effect; with a name but no effect, the name is taken and the held effect
// stays.
TEST(PainterSettings, DefaultSettingWithoutNameOrEffectLeavesTheHeldEffect)
{
    const Ptr<const IEffectSettings> held = BlurSettings::CreateBase();
    const auto loaded = SettingsPainterOneInputEffectLasso::Create();
    loaded->SetDefaultSetting({"held", held});
    const auto saved = SettingsPainterOneInputEffectLasso::Create();

    saved->SetDefaultSetting({"", CropSettings::CreateBase()});
    Load(Save(*saved), *loaded);
    EXPECT_THAT(loaded->GetDefaultSetting(), testing::Pair("held", held));

    // This step continues with the settings from the step above, so the effect that must survive
    // is still the original one.
    saved->SetDefaultSetting({"new", nullptr});
    Load(Save(*saved), *loaded);
    EXPECT_THAT(loaded->GetDefaultSetting(), testing::Pair("new", held));
}

TEST(PainterSettings, LoadingReplacesTheFaces)
{
    Core::Property tree;
    const auto faces = Tavrin::SerializerProperty::Create(tree)->CreateList("keyPainterFaceSettingsFaces");
    // An item without any keys still counts as a face. The second face gets X = 7 so that the two
    // differ.
    faces->AddItem();
    faces->AddItem()->CreateChild("FRAME")->CreateChild("TOP_LEFT")->Set("X", 7);

    const auto settings = SettingsPainterFace::Create();
    Load(tree, *settings);
    const std::vector<Proc::Face> first = settings->GetFaces();
    ASSERT_EQ(first.size(), 2U);
    EXPECT_NE(first[0], first[1]);

    // Loading into settings that already hold two faces must give two again, not four.
    Load(Save(*settings), *settings);
    EXPECT_EQ(settings->GetFaces(), first);
    // A missing list empties the faces, unlike the fields above that keep their value when their
    // key is absent.
    Load(Core::Property(), *settings);
    EXPECT_TRUE(settings->GetFaces().empty());
}

// The setter stores a copy, so the effect passed in can be changed later without altering the
// settings. Null is accepted and removes the default.
TEST(PainterSettings, DefaultFaceEffectIsACloneAndNullClearsIt)
{
    const Ptr<const IEffectSettings> effect = BlurSettings::CreateBase();
    const auto settings = SettingsPainterFace::Create();
    settings->SetDefaultEffect(effect);
    EXPECT_NE(settings->GetDefaultEffect(), effect);
    EXPECT_TRUE(IEffectSettings::Equals(settings->GetDefaultEffect(), effect));
    settings->SetDefaultEffect(nullptr);
    EXPECT_FALSE(settings->GetDefaultEffect());
}

} // namespace
} // namespace Dravik::Lumetra
