#include "Trees.h"

#include "support/Errors.h"

#include <Lumetra/Effects.h>
#include <Lumetra/Exceptions.h>

#include <gmock/gmock.h>

#include <functional>

// The effects that hold other effects.

namespace Dravik::Lumetra {
namespace {

using namespace Dravik::Test;
using MaskBlender = SettingsEffectMaskBlender;
using testing::ElementsAre;

Ptr<IEffectSettings> Crop(std::uint32_t x)
{
    return CropSettings::Create({x, 0, 1, 1});
}

Ptr<TileSettings> Mosaic()
{
    auto tiles = TileSettings::Create(3, 2);
    tiles->Pre() = {Crop(1)};
    tiles->Post() = {Crop(2)};
    tiles->Effect(1, 0) = {Crop(3), SepiaSettings::CreateBase()};
    tiles->Effect(2, 1) = {Crop(4)};
    return tiles;
}

TEST(TileSettings, StoresItsCellsRowByRow)
{
    const auto tiles = Mosaic();
    const Core::Property saved = Save(*tiles);
    EXPECT_THAT(KeysOf(saved), ElementsAre("keyTileSettingsPre", "keyTileSettingsPost", "keyTileSettingsWidth",
                                           "keyTileSettingsHeight", "keyEffectsCollection"));
    EXPECT_EQ(saved["keyEffectsCollection"][1]["keyEffectItem"][0]["keyEffectItem"]["X"].GetInt(), 3);
    EXPECT_TRUE(*Reloaded(tiles) == *tiles);

    EXPECT_THROW(tiles->Effect(3, 0), std::out_of_range);
    EXPECT_THROW(std::as_const(*tiles).Effect(0, 2), std::out_of_range);
    tiles->SetSize(3, 2);
    EXPECT_TRUE(tiles->Effect(1, 0).empty());
    EXPECT_TRUE(*TileSettings::Create(3, 0) == *TileSettings::CreateBase());
    EXPECT_FALSE(*TileSettings::Create(0, 2) == *TileSettings::CreateBase());
}

TEST(TileSettings, ACloneHasEffectsOfItsOwnAndDefaultHelperSettings)
{
    for (std::size_t changed = 0; changed < 3; ++changed) {
        const auto tiles = Mosaic();
        tiles->HelperSetting().SetUndoSet(true);
        const auto clone = tiles->Clone();
        EXPECT_TRUE(*clone == *tiles);
        EXPECT_FALSE(clone->GetHelperSettings().GetUndoSet());

        const EffectList effects = {tiles->Pre()[0], tiles->Post()[0], tiles->Effect(2, 1)[0]};
        effects[changed]->Add(*Crop(1));
        EXPECT_FALSE(*clone == *tiles) << changed;
    }
}

TEST(TileSettings, DistrustsTheStoredSize)
{
    Core::Property saved = Save(*Mosaic());
    const auto tiles = TileSettings::Create(0, 0);
    const auto load = [&](std::int64_t width, std::int64_t height) {
        saved["keyTileSettingsWidth"].SetValue(width);
        saved["keyTileSettingsHeight"].SetValue(height);
        Load(saved, *tiles);
    };

    load(8192, 8);
    EXPECT_EQ(tiles->Effect(5, 0).size(), 1U);
    EXPECT_TRUE(tiles->Effect(8191, 7).empty());
    load(0, 1);
    load(1, 1);

    const std::pair<std::int64_t, std::int64_t> sizes[] = {{8193, 1}, {0, 8193}, {257, 256}, {-1, 1}, {1, 0x100000001}};
    for (const auto& size : sizes)
        EXPECT_THROW(load(size.first, size.second), LumetraException) << size.first << "x" << size.second;
    EXPECT_EQ(tiles->GetWidth(), 1U);
}

TEST(SettingsEffectMaskBlender, KeepsOneEffectOfEachClassInEachList)
{
    const auto sepia = SepiaSettings::CreateBase();
    const auto crop = Crop(2);
    MaskBlender blender;
    blender.SetForegroundEffect(Crop(1));
    blender.SetForegroundEffect(sepia);
    blender.SetForegroundEffect(crop);
    blender.SetBackgroundEffect(sepia);
    EXPECT_THAT(blender.GetForegroundEffects(), ElementsAre(sepia, crop));
    EXPECT_EQ(blender.GetForegroundEffect(crop->GetClassId()), crop);
    EXPECT_EQ(blender.GetBackgroundEffect(crop->GetClassId()), nullptr);
    EXPECT_THROW(blender.SetBackgroundEffect(nullptr), std::invalid_argument);

    EXPECT_FALSE(blender.EraseBackgroundEffect(crop->GetClassId()));
    EXPECT_TRUE(blender.EraseForegroundEffect(sepia->GetClassId()));
    EXPECT_THAT(blender.GetForegroundEffects(), ElementsAre(crop));
    EXPECT_THAT(blender.GetBackgroundEffects(), ElementsAre(sepia));
}

TEST(SettingsEffectMaskBlender, RefusesAListWithANullAndKeepsItsOwn)
{
    const auto crop = Crop(1);
    for (const auto set : {&MaskBlender::SetForegroundEffects, &MaskBlender::SetBackgroundEffects}) {
        MaskBlender blender;
        (blender.*set)({crop});
        const MaskBlender before = blender;
        const CaughtError error = CatchLumetraError([&] { (blender.*set)({crop, nullptr}); });
        EXPECT_EQ(error.Code, LumetraError::InvalidInput);
        EXPECT_THAT(error.Description, testing::HasSubstr("entry 1 is null"));
        EXPECT_EQ(blender, before);
    }

    const auto tiles = TileSettings::Create(1, 1);
    tiles->Effect(0, 0) = {nullptr};
    EXPECT_THROW(tiles->Clone(), LumetraException);
}

TEST(SettingsEffectMaskBlender, IsEmptyWhileAllItsEffectsAre)
{
    for (const auto set : {&MaskBlender::SetForegroundEffect, &MaskBlender::SetBackgroundEffect}) {
        MaskBlender blender;
        (blender.*set)(VibranceSettings::CreateBase());
        EXPECT_TRUE(EffectsPackageWithBrushSettings::Create(blender)->IsEmpty());
        (blender.*set)(Crop(1));
        EXPECT_FALSE(EffectsPackageWithBrushSettings::Create(blender)->IsEmpty());
    }
}

TEST(SettingsEffectMaskBlender, StoresEveryFieldAndComparesAllButTheSwap)
{
    MaskBlender blender;
    EXPECT_EQ(blender.GetAlpha().GetForeground(), 0);
    EXPECT_EQ(blender.GetAlpha().GetBackground(), 255);
    const std::function<void()> changes[] = {
        [&] { blender.SetAlpha({}); },
        [&] { blender.SetUseExternalMask(true); },
        [&] { blender.SetOptimizationMode(MaskBlender::SizeOptimization::Both); },
        [&] { blender.SetBlendingStrength(77); },
        [&] {
            blender.SetForegroundEffects({Crop(1), Mosaic()});
        },
        [&] { blender.SetBackgroundEffect(EffectsPackageWithBrushSettings::Create(blender)); },
    };
    for (const auto& change : changes) {
        const MaskBlender before = blender;
        change();
        EXPECT_NE(blender, before);
    }

    const auto package = EffectsPackageWithBrushSettings::Create(blender);
    package->GetTypedSettings().SetSwapFramesIfMaskFound(true);
    const auto loaded = Reloaded(package);
    EXPECT_EQ(loaded->GetTypedSettings(), blender);
    EXPECT_TRUE(loaded->GetTypedSettings().GetSwapFramesIfMaskFound());

    Load(Node({}), *loaded);
    blender.SetForegroundEffects({});
    blender.SetBackgroundEffects({});
    EXPECT_EQ(loaded->GetTypedSettings(), blender);
}

TEST(SettingsEffectMaskBlender, AListThatFailsToLoadStaysAsItWas)
{
    const auto crop = Crop(1);
    const auto package = EffectsPackageWithBrushSettings::Create({});
    package->GetTypedSettings().SetBackgroundEffect(crop);
    EXPECT_THROW(Load(NodeWithList("BACKGROUND_EFFECTS", {Node({})}), *package), LumetraException);
    EXPECT_THAT(package->GetTypedSettings().GetBackgroundEffects(), ElementsAre(crop));
}

Proc::Face FaceAt(int x)
{
    return {{}, {}, {}, {}, {}, {{x, 0}, {x + 10, 10}}};
}

TEST(FacePackage, CopiesCloneTheEffects)
{
    const auto crop = Crop(1);
    const SettingsEffectFacePackage package(5, {{FaceAt(1), crop}, {FaceAt(2), nullptr}});
    SettingsEffectFacePackage copy(0, {{FaceAt(9), nullptr}, {FaceAt(9), crop}});
    copy = package;
    EXPECT_EQ(copy, package);
    EXPECT_NE(package.GetFaces()[0].Effect, crop);
    EXPECT_NE(copy.GetFaces()[0].Effect, package.GetFaces()[0].Effect);

    EXPECT_NE(package, SettingsEffectFacePackage(4, package.GetFaces()));
    EXPECT_NE(package, SettingsEffectFacePackage(5, {{FaceAt(1), crop}}));
    EXPECT_NE(package, SettingsEffectFacePackage(5, {{FaceAt(1), crop}, {FaceAt(3), nullptr}}));
    EXPECT_NE(package, SettingsEffectFacePackage(5, {{FaceAt(1), crop}, {FaceAt(2), crop}}));
}

TEST(FacePackage, StoresFacesWithAndWithoutAnEffect)
{
    const auto effect =
        FacePackageSettings::Create(SettingsEffectFacePackage(5, {{FaceAt(1), Crop(1)}, {FaceAt(2), nullptr}}));
    EXPECT_TRUE(*Reloaded(effect) == *effect);
    const auto beyond32Bits = FacePackageSettings::Create(SettingsEffectFacePackage(0x100000001));
    EXPECT_EQ(Reloaded(beyond32Bits)->GetTypedSettings().GetCurrentFace(), 1U) << "the index is stored in 32 bits";

    Core::Property saved = Save(*effect);
    EXPECT_THAT(KeysOf(*saved["FACE_EFFECTS"].ChildAt(0)), ElementsAre("FACE", "keyEffectItem"));
    EXPECT_THAT(KeysOf(*saved["FACE_EFFECTS"].ChildAt(1)), ElementsAre("FACE"));

    saved.RemoveChild("CURRENT_INDEX");
    saved["FACE_EFFECTS"].ChildAt(0)->RemoveChild("FACE");
    Load(saved, *effect);
    EXPECT_EQ(effect->GetTypedSettings(), SettingsEffectFacePackage(0, {{{}, Crop(1)}, {FaceAt(2), nullptr}}));
}

} // namespace
} // namespace Dravik::Lumetra
