/*
 * Checks the tree that each effect writes and how it reads one back, with most cases going through
 * ExpectSurvives, which sends parameters through Save, JSON text and a fresh object made from the
 * class id. Several tests then load hand-made or trimmed trees into an effect that already holds
 * values, to pin down what a missing or surplus entry does. The answer differs by effect: gradient
 * stops and converter formats add to what is there, while eyes and the parts of a face are
 * replaced. The tests share only the constant kFace and can run in any order.
 */
#include "Trees.h"

#include <Lumetra/Effects.h>

#include <gmock/gmock.h>

// What effects store beyond their reflected properties.

namespace Dravik::Lumetra {
namespace {

using namespace Dravik::Test;
using Proc::Face;
using Source = Proc::SettingsEffectVideoGenerator;
using testing::ElementsAre;

/// The parameters come back, and so do the name and the helper settings, whatever is stored inside or beside them.
template <class Settings>
void ExpectSurvives(const typename Settings::Parameters& parameters)
{
    const auto effect = Settings::Create({});
    Load(Node({{"implName", "GPU"}}), *effect);
    effect->HelperSetting().SetMaxHeight(480);
    effect->SetEffectSettings(parameters);
    // Many effects run through this helper, so the class id tells which one a failure belongs to.
    SCOPED_TRACE(effect->GetClassId());
    // Guards the test itself: were the effect equal to a base one, a load that dropped everything
    // could still pass.
    EXPECT_FALSE(*effect == *Settings::CreateBase());

    const auto loaded = Reloaded(effect);
    EXPECT_EQ(loaded->GetTypedSettings(), parameters);
    EXPECT_EQ(loaded->GetImplName(), "GPU");
    EXPECT_EQ(loaded->GetHelperSettings().GetMaxHeight(), 480U);
}

// Seed 4 gives the points (4, -4) and (104, 204). Seeds used in kFace differ, so landmarks that
// are swapped on the way compare unequal.
Face::FaceItemBase Line(int seed)
{
    return Face::FaceItemBase({{seed, -seed}, {seed + 100, seed + 200}});
}

// The order is outline, eyebrows, nose, eyes with their pupils, mouth and frame corners. The
// numbers are checked literally in OfAFaceHasEveryLandmark, so change both together.
const Face kFace(Face::Outline(Line(1)), {Line(2), Line(3)}, {Line(4), Line(5)},
                 {{Line(6), {7, -8}}, {Line(9), {10, 11}}}, {Line(12), Line(13)}, {{-14, 15}, {16, 17}});

TEST(StoredForm, OfEffectsMadeOfOthers)
{
    Proc::SettingsEffectShapeMask mask;
    mask.SetRotationAngle(12.5);
    mask.SetForeground(17);

    Proc::SettingsEffectTiltShift tiltShift;
    tiltShift.SetAlpha(mask);
    tiltShift.SetBlur(3);
    tiltShift.SetSharpen(4);
    ExpectSurvives<TiltShiftSettings>(tiltShift);

    Proc::SettingsEffectVignette vignette;
    vignette.SetAlpha(mask);
    vignette.SetColor({1, 2, 3, 200});
    ExpectSurvives<VignetteSettings>(vignette);

    Proc::SettingsEffectFlip flip;
    flip.SetVerticalFlip(true);
    Proc::SettingsEffectTranspose turn;
    turn.AddAngle90();
    Proc::SettingsEffectTexture texture;
    texture.SetTexture({Source::Prefix::File, "paper.png", "textures"});
    texture.SetFlip(flip);
    texture.SetTranspose(turn);
    ExpectSurvives<TextureSettings>(texture);

    Proc::SettingsEffectSketch sketch;
    // The parts are changed in place through the getters, with one value in each, so losing any
    // part shows.
    sketch.GetNoiseSettings().SetSeed(99);
    sketch.GetMotionSettings().SetAngle(33);
    sketch.GetCharcoalSettings().SetRadius(11);
    ExpectSurvives<SketchSettings>(sketch);
}

TEST(StoredForm, OfABokehIsItsName)
{
    Proc::SettingsEffectBlurBokeh blur;
    blur.SetBokeh({Source::Prefix::Shape, "star", ""});
    ExpectSurvives<BlurBokehSettings>(blur);

    // Only the name returns from a file source: the prefix comes back as Shape and the folder as
    // empty.
    blur.SetBokeh({Source::Prefix::File, "star", "folder"});
    EXPECT_EQ(Reloaded(BlurBokehSettings::Create(blur))->GetTypedSettings().GetBokeh(),
              Source(Source::Prefix::Shape, "star", ""));
}

TEST(StoredForm, OfTheRestorerHasARectangleAndNoModel)
{
    Proc::SettingsEffectDeepRestorer restorer;
    restorer.SetCropInfo({1, 2, 3, 4});
    ExpectSurvives<DeepRestorerSettings>(restorer);

    restorer.SetModelPath("model");
    const auto effect = DeepRestorerSettings::Create(restorer);
    // A tree with one side resets the other three to 0 instead of keeping 1, 2 and 4, whereas the
    // model path, which the tree doesn't mention, stays.
    Load(Node({{"TOP", 9}}), *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetCropInfo(), (Proc::CropInfo{0, 0, 9, 0}));
    EXPECT_EQ(effect->GetTypedSettings().GetModelPath(), "model");
}

TEST(StoredForm, OfAGradientAddsToItsStops)
{
    Proc::SettingsEffectGradient gradient;
    gradient.AddGradient({128, {1, 2, 3, 4}});
    ExpectSurvives<GradientSettings>(gradient);

    const auto effect = GradientSettings::Create(gradient);
    EXPECT_THAT(KeysOf(*Save(*effect)["GRADIENTS"].ChildAt(0)), ElementsAre("COLOR", "KEY"));
    // Keys are cut to a whole number and wrap at 256: 300 becomes 44, -1 becomes 255 and 301.9
    // becomes 45. A missing key counts as 0 and a missing color as black. The lowest byte of a
    // color is its first channel, so 5 reads as {5, 0, 0, 0}. The stop at 128 was there before the
    // load and stays.
    Load(NodeWithList("GRADIENTS", {Node({{"KEY", 300}}), Node({{"COLOR", 0xFF0000FF}}), Node({{"KEY", -1}}),
                                    Node({{"KEY", 301.9}, {"COLOR", 5}})}),
         *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetGradients(),
              (Proc::SettingsEffectGradient::Stops{{0, {255, 0, 0}},
                                                   {44, Proc::Color::Black()},
                                                   {45, {5, 0, 0, 0}},
                                                   {128, {1, 2, 3, 4}},
                                                   {255, Proc::Color::Black()}}));
}

TEST(StoredForm, OfAConverterAddsToItsFormats)
{
    Proc::SettingsColorspaceConverter converter({PixFmt::Bgra, PixFmt::Rgb}, false);
    converter.SetPadColor(255, 128, 1);
    ExpectSurvives<ColorspaceConverterSettings>(converter);

    const auto effect = ColorspaceConverterSettings::Create(converter);
    // An item without a format is not skipped: it adds PixFmt::None.
    Load(NodeWithList("FORMATS", {Node({{"FORMAT", 3}}), Node({})}), *effect);
    EXPECT_EQ(effect->GetTypedSettings(), converter.AddPixFmt(PixFmt::Bgr).AddPixFmt(PixFmt::None));
}

TEST(StoredForm, OfAFaceHasEveryLandmark)
{
    Proc::SettingsEffectAutoGlareRemove glare;
    glare.SetFace(kFace);
    ExpectSurvives<AutoGlareRemoveSettings>(glare);

    const auto effect = AutoGlareRemoveSettings::Create(glare);
    Core::Property saved = Save(*effect);
    const Core::Property& face = saved["FACE"];
    EXPECT_THAT(KeysOf(face), ElementsAre("OUTLINE", "EYEBROWS", "NOSE", "EYES", "MOUTH", "FRAME"));
    // The right eyebrow is Line(3), whose first X is its seed; below, 204 is the second Y of
    // Line(4), the vertical nose line.
    EXPECT_EQ(face["EYEBROWS"]["RIGHT"]["CONTOUR"][0]["X"].GetInt(), 3);
    EXPECT_EQ(face["NOSE"]["VERTICAL"]["CONTOUR"][1]["Y"].GetInt(), 204);
    EXPECT_EQ(face["EYES"]["LEFT"]["PUPIL"]["Y"].GetInt(), -8);
    EXPECT_EQ(face["MOUTH"]["INNER"]["CONTOUR"][0]["X"].GetInt(), 13);
    EXPECT_EQ(face["FRAME"]["BOTTOM_RIGHT"]["X"].GetInt(), 16);

    // Without a "FACE" node the face stays whole; the trimmed node below instead empties each part
    // that it lacks.
    Load(Node({}), *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetFace(), kFace);

    saved["FACE"].RemoveChild("NOSE");
    saved["FACE"]["EYES"].RemoveChild("LEFT");
    saved["FACE"]["FRAME"].RemoveChild("TOP_LEFT");
    Load(saved, *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetFace(),
              Face(kFace.GetOutline(), kFace.GetEyebrows(), {}, {{}, kFace.GetEyes().Right}, kFace.GetMouth(),
                   {{}, kFace.GetFullFramePoints().second}));
}

TEST(StoredForm, OfEyesIsAListOfTwo)
{
    const auto& [left, right] = kFace.GetEyes();
    Proc::SettingsEffectEyeExtending extending;
    extending.SetEyes({left, right});
    ExpectSurvives<EyeExtendingSettings>(extending);

    const auto effect = EyeExtendingSettings::Create(extending);
    const Core::Property items = Save(*effect)["EYES"];
    // Items count by position, first left and then right, and the third is ignored. The list is
    // stored left first, so handing it over reversed swaps the eyes.
    Load(NodeWithList("EYES", {items[1], items[0], items[1]}), *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetEyes(), (Face::Eyes{right, left}));
    // A list that is present but short empties the right eye, while a tree with no list, loaded
    // next, keeps the left one.
    Load(NodeWithList("EYES", {items[0]}), *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetEyes(), (Face::Eyes{left, {}}));
    Load(Node({}), *effect);
    EXPECT_EQ(effect->GetTypedSettings().GetEyes().Left, left);
}

TEST(StoredForm, OfFaceThinningHasTheOutline)
{
    Proc::SettingsEffectFaceThinning thinning;
    thinning.SetFaceContour(kFace.GetOutline());
    ExpectSurvives<FaceThinningSettings>(thinning);
}

TEST(StoredForm, OfABlendLeavesOutTheModeThatCreationSets)
{
    using ImageBlender = Proc::SettingsEffectImageBlender;
    // Compose is passed in, yet the created effect holds KeepFirst; the three numbers come through
    // unchanged.
    const auto blend = BlendSettings::Create({1, -2, 3, ImageBlender::BlendAlphaMode::Compose});
    EXPECT_EQ(blend->GetTypedSettings(), ImageBlender(1, -2, 3, ImageBlender::BlendAlphaMode::KeepFirst));
    EXPECT_EQ(blend->GetInputType(), IEffectSettings::TwoInput);

    const auto loaded = BlendSettings::CreateBase();
    Load(Save(*blend), *loaded);
    EXPECT_TRUE(*loaded == *blend);
}

} // namespace
} // namespace Dravik::Lumetra
