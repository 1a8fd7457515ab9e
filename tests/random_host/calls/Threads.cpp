// The calls from a second thread and from a handler.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

void Host::FromHandler(const HostCall& call)
{
    if (m_depth > 0)
        return; // A transaction holds the events back until it ends.
    struct Handler final : DrawerEventHandler
    {
        std::function<void(ChangeCode)> Act;
        void HandleFrame(const DrawerEventFrame& event) override { Act(event.Code); }
    };
    Prediction first, second;
    const auto [effects, code] = SimpleEffect(call.A, first);
    const auto [next, nextCode] = SimpleEffect(call.B, second);
    const bool startNext = call.C % 2 == 0;
    const Proc::ConstFramePtr once = Expected(first);
    const Proc::ConstFramePtr twice = once ? second(once) : nullptr;
    const std::uint32_t step = m_positions[m_current].Step;
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> seen;
    Handler handler;
    handler.Act = [&](ChangeCode change) {
        if (change != ChangeCode::Applied)
            return;
        const std::lock_guard lock(mutex);
        seen.emplace_back(Object().GetCurrentIndex(), HashOf(Object().GetVideo()));
        if (startNext && seen.size() == 1)
            Object().ApplyEffect(next);
    };
    Object().RegisterDrawerEventHandler(&handler);
    Say("// A handler asks GetCurrentIndex and GetVideo at Applied" +
        std::string(startNext ? ", and then calls editor->ApplyEffect(" + nextCode + ")" : "") + ".");
    const Outcome outcome = LUMETRA_HOST_CALL(editor->ApplyEffect(effects), Written{"effects", code});
    Object().UnregisterDrawerEventHandler(&handler);
    // The handler takes `mutex` under the object's lock: read what it saw without holding both the other way.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> heard;
    {
        const std::lock_guard lock(mutex);
        heard = seen;
    }
    Expect(!outcome.Refused() && heard.size() == (startNext ? 2U : 1U),
           "a handler hears Applied once for each run, the one it started too",
           std::to_string(heard.size()) + " Applied events heard; " + outcome.What);
    Expect(heard[0].first == step + 1 && (!once || heard[0].second == HashOf(once)),
           "a handler at Applied sees the new step and its picture");
    if (startNext)
        Expect(heard[1].first == step + 2 && (!twice || heard[1].second == HashOf(twice)),
               "an effect that a handler starts runs on the picture of the step it heard of");
    if (once) {
        m_pictures[HashOf(once)] = once;
        m_pictures[HashOf(twice)] = twice;
        Expect(HashOf(Object().GetVideo()) == HashOf(startNext ? twice : once),
               "after the runs the picture is that of the last");
    }
    Settle(outcome, true, startNext ? 2 : 1);
}

void Host::OtherThreadCall(const HostCall& call)
{
    // A call from a second host thread while this one waits: one thread at a time, as the object asks. Its kind is one
    // of those that the table lets a second thread make.
    static const std::vector<std::uint32_t> kinds = [] {
        std::vector<std::uint32_t> any;
        for (std::uint32_t kind = 0; kind < kKinds; ++kind)
            if (kThreads[kind] == Thread::AnyThread)
                any.push_back(kind);
        return any;
    }();
    HostCall other = call;
    other.Kind = kinds[call.A % kinds.size()];
    Say("// On a second thread, joined before the next call:");
    std::async(std::launch::async, [&] { Make(other); }).get();
}

} // namespace Dravik::Test::Random
