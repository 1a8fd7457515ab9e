/*
 * Checks previews and frame conversion against a history in memory. The fixture registers the
 * cache as the history's event handler, so edits and undos reach it as events, and a later request
 * must show the new state. Tests tell a cached answer from a new one by changing pixels without
 * telling the history.
 */
#include "Fixtures.h"

#include "CoreUtil/FrameConverter.h"
#include "CoreUtil/PreviewCache.h"

#include <Dravik/Core/CoreManager.h>

#include <atomic>
#include <thread>

namespace Dravik::Lumetra::CoreUtil {
namespace {

using namespace Test;
using Proc::Color;
using Proc::FramePtr;

// The pictures here are 80x40, so their previews come out as 40x20.
constexpr Proc::ResizerFrameSize kSize{20, 20};

FramePtr Plain(std::uint8_t gray)
{
    return Proc::DataVideoFF::Create(PixFmt::Rgb, {80, 40}, Color::Gray(gray));
}

class PreviewTest : public testing::Test
{
protected:
    void SetUp() override { history->RegisterEventHandler(&cache); }
    // The history was given the bare address of the cache, so it must let go before the members
    // are destroyed.
    void TearDown() override { history->UnregisterEventHandler(&cache); }

    int GrayOf(std::uint32_t step) { return cache.GetFramePreview(kSize, step)->GetPixel(0, 0).Red; }

    Ptr<ILumetraUndo> history = HistoryOf(Plain(10));
    PreviewCache cache{history};
};

TEST(Preview, CoversTheRequestedSizeInPixelsOfItsOwn)
{
    // A factor of 0.64 turns 400x100 into 256x64, with the shorter side at 64. The 10x100 picture
    // grows only to 16x160, a factor of 1.6.
    const std::pair<Conf::FrameInfo, Conf::FrameInfo> cases[] = {
        {{400, 100}, {256, 64}}, {{100, 400}, {64, 256}}, {{10, 100}, {16, 160}}, {{64, 64}, {64, 64}}};
    for (const auto& [source, expected] : cases) {
        const FramePtr frame = NoiseFrame(PixFmt::Rgb, source.Width, source.Height);
        const FramePtr preview = PreviewCache::CreatePreview(frame, {64, 64});
        EXPECT_EQ(preview->GetFrameInfo(), expected);
        // Holds even at equal size, where handing out the source's own pixels would be tempting.
        EXPECT_NE(preview->GetPlane().Data, frame->GetPlane().Data);
    }
}

TEST_F(PreviewTest, ARepeatedRequestIsServedFromTheCache)
{
    // Painting on a returned preview must not reach the cached one: step 0 is also the last step,
    // and it still reads 10 below.
    cache.GetFramePreview(kSize, kNoIndex)->Fill(Color::White());
    history->GetVideo(0)->Fill(Color::Gray(20)); // Behind the history's back, so only a new resize would show it.
    EXPECT_EQ(GrayOf(0), 10);
    EXPECT_EQ(cache.GetFramePreview({30, 30}, 0)->GetFrameInfo(), (Conf::FrameInfo{60, 30}));
}

TEST_F(PreviewTest, NothingStaleIsServedForAStepThatIsNotTheLast)
{
    EXPECT_EQ(cache.GetMaskPreview(kSize, 0), nullptr);
    Select(*history, {0, 40, 0, 40});
    Select(*history, {0, 80, 0, 40});
    history->AddSettings({}, Plain(20), nullptr, {});
    history->Undo();

    // The undo removed the settings step, so the last step is the full mask. The next undo makes
    // the same request mean the half mask, 20 of 40 columns.
    EXPECT_EQ(CountBytes(cache.GetMaskPreview(kSize, kNoIndex), 255), 40U * 20);
    history->Undo();
    EXPECT_EQ(CountBytes(cache.GetMaskPreview(kSize, kNoIndex), 255), 20U * 20);

    EXPECT_EQ(GrayOf(0), 10);
    // The current step is the first mask, yet this changes what step 0 shows, so the previews of
    // earlier steps have to go as well.
    history->ReplaceCurrent({}, Plain(30), nullptr, {});
    EXPECT_EQ(GrayOf(0), 30);
}

TEST_F(PreviewTest, AHostMayReadWhileAWorkerEdits)
{
    constexpr std::uint8_t kLastGray = 200;
    std::atomic<bool> edited = false; // outlives the worker
    std::jthread worker([this, &edited] {
        // Ends at 200, well below 255, where an 8 bit counter would wrap and never stop.
        for (std::uint8_t gray = 11; gray <= kLastGray; ++gray)
            history->ReplaceCurrent({}, Plain(gray), nullptr, {});
        edited = true;
    });
    // Reads for as long as the worker edits, which is bounded, rather than until the last grey shows: a preview that
    // never shows it then fails below instead of keeping the test waiting.
    int seen = 0;
    while (!edited) {
        const int gray = GrayOf(kNoIndex);
        // Greys only rise, so a lower one than the last would be a stale preview.
        ASSERT_GE(gray, std::exchange(seen, gray)) << "a preview older than one already read";
    }
    worker.join();
    EXPECT_EQ(GrayOf(kNoIndex), kLastGray) << "the preview shows the last edit";
}

TEST(FrameConverter, GivesArgbUntilToldOtherwise)
{
    FrameConverter converter(Core::CoreManager::Instance().GetEffectFactory());
    const FramePtr frame = NoiseFrame(PixFmt::Bgra, 5, 3);
    EXPECT_EQ(converter.Convert(nullptr), nullptr);
    EXPECT_TRUE(SameFrame(converter.Convert(frame), NoiseFrame(PixFmt::Argb, 5, 3)));

    converter.SetSettings({PixFmt::Rgba, true});
    EXPECT_TRUE(SameFrame(converter.Convert(frame), NoiseFrame(PixFmt::Rgba, 5, 3)));
    // The conversion works on a copy; the source keeps its format and pixels.
    EXPECT_TRUE(SameFrame(frame, NoiseFrame(PixFmt::Bgra, 5, 3)));
}

} // namespace
} // namespace Dravik::Lumetra::CoreUtil
