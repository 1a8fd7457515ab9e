#include "support/Frames.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Core/Parallel.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Tone.h>

#include <gmock/gmock.h>

#include <limits>

namespace Dravik::Proc {
namespace {

using namespace Test;
using testing::ElementsAre;
using testing::HasSubstr;

/// Records progress, and asks for a stop once it has passed a position.
struct Recorder : Core::ProgressController
{
    void SetProgress(std::int64_t position) override
    {
        ProgressController::SetProgress(position);
        Positions.push_back(position);
        if (position >= StopAt)
            RequestStop();
    }

    std::vector<std::int64_t> Positions;
    std::int64_t StopAt = INT64_MAX;
};

std::string FailureOf(const Settings& settings)
{
    try {
        settings.Validate();
    } catch (const EffectException& error) {
        return GetDescription(error);
    }
    return {};
}

TEST(Parameters, OneDeclarationGivesAccessByNameAndValidation)
{
    SettingsEffectBlur blur;
    const Parameter& devX = blur.GetParameters().at(2);
    ASSERT_STREQ(devX.Name, "DevX");
    devX.Set(blur, 7.5);
    EXPECT_EQ(blur.GetDevX(), 7.5);
    EXPECT_NE(blur, SettingsEffectBlur());
    EXPECT_TRUE(blur.Clone()->IsEqualTo(blur));
    EXPECT_EQ(FailureOf(blur), "");

    for (const double bad : {-1.0, 1e9, std::numeric_limits<double>::quiet_NaN()}) {
        blur.SetDevX(bad);
        EXPECT_THAT(FailureOf(blur), HasSubstr("DevX"));
    }
    EXPECT_THAT(FailureOf(SettingsEffectBlur(SettingsEffectBlur::Algorithm{9})), HasSubstr("Algorithm"));
    EXPECT_THROW(devX.Get(SettingsEffectNegateVideo()), std::bad_cast);
}

TEST(Effect, WorksInPlaceOnlyWhenNobodyCanSeeIt)
{
    const FramePtr source = NoiseFrame(PixFmt::Bgra, 7, 5);
    const FramePtr negative = MakeFrame(PixFmt::Bgra, 7, 5, [&](auto x, auto y) {
        const Color c = source->GetPixel(x, y);
        return Color(255 - c.Red, 255 - c.Green, 255 - c.Blue, c.Alpha);
    });
    EXPECT_TRUE(SameFrame(RunEffect(SettingsEffectNegateVideo(), source), negative));
    EXPECT_TRUE(SameFrame(RunEffect(SettingsEffectNegateVideo(), source->Copy(CopyMode::View)), negative));
    EXPECT_TRUE(SameFrame(source, NoiseFrame(PixFmt::Bgra, 7, 5)));

    FramePtr own = source->Copy(CopyMode::Deep);
    const IDataVideo* address = own.get();
    EXPECT_EQ(RunEffect(SettingsEffectNegateVideo(), std::move(own)).get(), address);
    EXPECT_THROW(std::ignore = RunEffect(SettingsEffectNegateVideo(), nullptr), EffectException);
}

TEST(Effect, ReportsRisingProgressAndAStopLeavesTheHolderAlone)
{
    const FramePtr source = MakeMask(3000, 2000);
    const auto recorder = MakeRef<Recorder>();
    EXPECT_NE(RunEffect(SettingsEffectNegateVideo(), source, recorder.get()), source);
    EXPECT_TRUE(std::ranges::is_sorted(recorder->Positions));
    EXPECT_EQ(recorder->GetFraction(), 1.0);

    recorder->StopAt = 1;
    EXPECT_EQ(RunEffect(SettingsEffectNegateVideo(), source, recorder.get()), source);
    EXPECT_EQ(FindNonZeroRect(*source), CropInfo::Empty());
}

TEST(EffectFactory, KeepsImplementationsInOrderAndNamesWhatIsMissing)
{
    IEffectFactory& factory = *Core::CoreManager::Instance().GetEffectFactory();
    const auto negate = [&] { return factory.CreateOneInputEffect(SettingsEffectNegateVideo::CLASS_ID); };
    for (const char* name : {"b", "a", "b"})
        factory.Register(EffectInputs::One, "Custom", name, negate);
    EXPECT_THAT(factory.GetImplNames(EffectInputs::One, "Custom"), ElementsAre("b", "a"));
    EXPECT_THAT(factory.GetImplNames(EffectInputs::Two, "Custom"), ElementsAre());
    EXPECT_TRUE(factory.CreateOneInputEffect("Custom", "a"));

    factory.Unregister(EffectInputs::One, "Custom", "a");
    try {
        factory.CreateOneInputEffect("Custom", "a");
        FAIL();
    } catch (const EffectException& error) {
        EXPECT_EQ(GetDescription(error), "Cannot find any effect implementation forCustom");
    }
}

TEST(Bands, CoverEachRowOnceAndPassOnAFailure)
{
    for (const std::uint64_t rowCost : {0, 1, 100'000, 1 << 30}) {
        std::vector<int> visits(101);
        Core::ForEachBand(101, rowCost, [&](std::uint32_t begin, std::uint32_t end) {
            while (begin < end)
                ++visits.at(begin++);
        });
        EXPECT_EQ(visits, std::vector<int>(101, 1));
    }
    const auto failLate = [](std::uint32_t begin, std::uint32_t) {
        if (begin >= 50)
            throw std::range_error("band");
    };
    EXPECT_THROW(Core::ForEachBand(101, 1 << 30, failLate), std::range_error);
}

} // namespace
} // namespace Dravik::Proc
