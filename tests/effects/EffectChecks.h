#pragma once

#include "support/Frames.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/Effect.h>

#include <gmock/gmock.h>

#include <cmath>

namespace Dravik::Test {

inline constexpr Proc::Color kRed(220, 30, 30);
inline constexpr Proc::Color kBlue(30, 30, 220);

/// The default implementation for the settings, which it has been given. For tests that read settings back.
template <class Interface>
Ptr<Interface> MakeEffect(Proc::EffectInputs inputs, const Proc::Settings& settings)
{
    const auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateEffect(inputs, settings.GetClassId(),
                                                                                       Proc::ImplNames::DEFAULT);
    effect->SetSettings(settings);
    return &dynamic_cast<Interface&>(*effect);
}

/// Runs an effect as the history would, and fails the test if an input has changed.
inline Proc::FramePtr Apply(const Proc::Settings& settings, const Proc::FramePtr& frame,
                            const Proc::ConstFramePtr& second = nullptr)
{
    const Proc::FramePtr before = frame->Copy(Proc::CopyMode::Deep);
    const Proc::FramePtr secondBefore = second ? second->Copy(Proc::CopyMode::Deep) : nullptr;
    Proc::FramePtr result = second ? RunEffect(settings, frame, second) : RunEffect(settings, frame);
    EXPECT_TRUE(SameFrame(frame, before)) << settings.GetClassId() << " changed its input";
    EXPECT_TRUE(!second || SameFrame(second, secondBefore)) << settings.GetClassId() << " changed its second input";
    return result;
}

/// The description of the EffectException that the run throws; empty if it succeeds.
inline std::string RefusalOf(const Proc::Settings& settings, const Proc::FramePtr& frame,
                             const Proc::ConstFramePtr& second = nullptr)
{
    try {
        Apply(settings, frame, second);
    } catch (const Proc::EffectException& error) {
        return GetDescription(error);
    }
    return {};
}

/// Noise whose rows do not follow each other in memory.
inline Proc::FramePtr NoiseView(PixFmt format, std::uint32_t width, std::uint32_t height, unsigned seed = 1)
{
    return NoiseFrame(format, width + 3, height + 2, seed)->View({1, width + 1, 1, height + 1});
}

/// A mask drawn as text: '.' is 0 and '#' is 255.
inline Proc::FramePtr DrawnMask(const std::vector<std::string>& rows)
{
    return MakeFrame(PixFmt::Gray, rows[0].size(), rows.size(),
                     [&](auto x, auto y) { return Proc::Color::Gray(rows[y][x] == '#' ? 255 : 0); });
}

inline Proc::Color Mixed(Proc::Color under, Proc::Color over, double share)
{
    const auto mix = [&](int a, int b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * share)); };
    return {mix(under.Red, over.Red), mix(under.Green, over.Green), mix(under.Blue, over.Blue), under.Alpha};
}

} // namespace Dravik::Test
