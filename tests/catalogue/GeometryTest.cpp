#include "Trees.h"

#include <Lumetra/Effects/Geometry.h>
#include <Lumetra/Effects/Resize.h>
#include <Lumetra/Exceptions.h>

#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Dravik::Test;
using Resizer = Proc::SettingsResizer;

TEST(CropSettings, ASecondCropIsTakenInsideTheFirst)
{
    const auto crop = CropSettings::Create({10, 20, 100, 50});
    crop->Add(*CropSettings::Create({5, 7, 30, 40}));
    EXPECT_EQ(crop->GetTypedSettings(), Proc::SettingsEffectCrop(15, 27, 30, 40));
    crop->Add(*crop);
    EXPECT_EQ(crop->GetTypedSettings(), Proc::SettingsEffectCrop(30, 54, 30, 40));

    // Nothing is clamped: the origins wrap, and the second rectangle may reach past the first.
    const auto wide = CropSettings::Create({UINT32_MAX, 0, 100, 100});
    wide->Add(*CropSettings::Create({2, 0, 150, 100}));
    EXPECT_EQ(wide->GetTypedSettings(), Proc::SettingsEffectCrop(1, 0, 150, 100));
}

TEST(FlipSettings, FlipsAboutOneAxisCancelOut)
{
    const auto flip = [](int axes) {
        const auto settings = FlipSettings::Create({});
        settings->GetTypedSettings().SetHorizontalFlip((axes & 1) != 0);
        settings->GetTypedSettings().SetVerticalFlip((axes & 2) != 0);
        return settings;
    };
    for (int first = 0; first < 4; ++first)
        for (int second = 0; second < 4; ++second) {
            const auto sum = flip(first);
            sum->Add(*flip(second));
            EXPECT_TRUE(*sum == *flip(first ^ second)) << first << " and " << second;
        }
}

TEST(TransposeSettings, LoadingAndAddingTurnOnFromThePresentAngle)
{
    const std::pair<int, int> storedAndReached[] = {{89, 90}, {-90, 90}, {179, 180}, {270, 0}, {2147483647, 180}};
    for (const auto& [stored, reached] : storedAndReached) {
        const auto turn = TransposeSettings::Create({});
        turn->GetTypedSettings().AddAngle90();
        Load(Node({{"effectTransposeAngle", stored}}), *turn);
        EXPECT_EQ(turn->GetTypedSettings().GetAngle(), reached) << stored;
    }

    const auto turn = TransposeSettings::Create({});
    Load(Node({{"effectTransposeAngle", 270}}), *turn);
    EXPECT_TRUE(*Reloaded(turn) == *turn);
    turn->Add(*turn);
    EXPECT_EQ(turn->GetTypedSettings().GetAngle(), 180);
}

TEST(ResizeSettings, StoresWhatItsModeUses)
{
    Resizer target({800, Proc::ResizerFrameSize::AUTO, 4, 2}, Resizer::ResizeMode::DeriveSide,
                   Resizer::ResizeMethods::Lanczos);
    target.SetCrop({2, 3, 4, 5});
    target.SetMaxWidth(600);
    target.SetMaxHeight(700);
    target.SetOddWidthAllowed(false);
    target.SetFillColor({10, 20, 30, 40});
    const auto resize = ResizeSettings::Create(target);
    resize->SetResolution(300);
    resize->SetUOM(ResizeSettings::SizeUOM::Inches);
    const auto loaded = Reloaded(resize);
    EXPECT_TRUE(*loaded == *resize);
    EXPECT_EQ(loaded->GetUOM(), ResizeSettings::SizeUOM::Inches);
    EXPECT_EQ(loaded->GetImplName(), Proc::ImplNames::FFMPEG);
    EXPECT_FALSE(Save(*resize).ChildExists("scaleFactor"));
    EXPECT_EQ(loaded->GetTypedSettings().GetFillColor(), target.GetFillColor());

    // Files from before the fill colour was stored give the default one.
    Core::Property older = Save(*resize);
    older.RemoveChild("fillColor");
    Load(older, *loaded);
    EXPECT_EQ(loaded->GetTypedSettings().GetFillColor(), Resizer().GetFillColor());

    Resizer scale;
    scale.SetFrameSizeMode(Resizer::FrameSizeMode::Scale);
    scale.SetScaleFactor(0.25);
    scale.SetOddHeightAllowed(false);
    scale.SetImplName("GPU");
    EXPECT_EQ(Reloaded(ResizeSettings::Create(scale))->GetTypedSettings(), scale);
    EXPECT_FALSE(Save(*ResizeSettings::Create(scale)).ChildExists("resizeMode"));
}

TEST(ResizeSettings, LoadingEvensTheLeadingMarginsAndNeedsAnAspect)
{
    const auto resize = ResizeSettings::Create({});
    resize->GetTypedSettings().SetMaxWidth(100);
    Load(Node({{"cropLeft", 5}, {"cropRight", 5}, {"cropTop", 7}, {"cropBottom", 7}}), *resize);
    EXPECT_EQ(resize->GetTypedSettings().GetCrop(), (Proc::CropInfo{4, 5, 6, 7}));
    EXPECT_EQ(resize->GetTypedSettings().GetMaxWidth(), 0U);

    resize->SetResolution(72);
    try {
        Load(Node({{"frameSize", 4},
                   {"AspectX", 1},
                   {"Width", 9},
                   {"cropTop", 3},
                   {"frameSizeMaxHeight", 8},
                   {"resizeMethod", 4},
                   {"resolution", 300.0}}),
             *resize);
        ADD_FAILURE();
    } catch (const LumetraException& error) {
        EXPECT_EQ(GetDescription(error), "Aspect is not specified");
        EXPECT_THAT(boost::get_error_info<TagLumetraErrorCode>(error), testing::Pointee(LumetraError::InvalidInput));
    }
    // What comes before the target size in loading is kept, the rest stays as it was.
    const Resizer& kept = resize->GetTypedSettings();
    EXPECT_EQ(kept.GetFrameSizeMode(), Resizer::FrameSizeMode::Target);
    EXPECT_EQ(kept.GetResizeMethod(), Resizer::ResizeMethods::Lanczos);
    EXPECT_EQ(kept.GetCrop(), (Proc::CropInfo{0, 0, 2, 0}));
    EXPECT_EQ(kept.GetMaxHeight(), 8U);
    EXPECT_EQ(kept.GetTargetSize(), Proc::ResizerFrameSize());
    EXPECT_EQ(resize->GetResolution(), 72);
}

TEST(ResizeSettings, ComparesTheResolutionButNotTheUnit)
{
    const auto a = ResizeSettings::Create({});
    const auto b = ResizeSettings::Create({});
    EXPECT_EQ(a->GetResolution(), -1);
    a->SetResolution(0.3);
    b->SetResolution(0.300009);
    b->SetUOM(ResizeSettings::SizeUOM::Percent);
    EXPECT_TRUE(*a == *b->Clone());
    b->SetResolution(0.30002);
    EXPECT_FALSE(*a == *b);
}

} // namespace
} // namespace Dravik::Lumetra
