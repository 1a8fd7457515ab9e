#include "Proc/Effects/Driver.h"

#include <algorithm>

namespace Dravik::Proc {
namespace {

constexpr std::int64_t kProgressTotal = 1000;

/// Lets a nested effect see the stop request, but keeps its progress from the caller.
class StopOnlyController final : public Core::ProgressController
{
public:
    explicit StopOnlyController(const Core::IProgressController* outer) : m_outer(outer) {}

    bool IsStopRequested() const override { return m_outer && m_outer->IsStopRequested(); }

private:
    const Core::IProgressController* m_outer;
};

} // namespace

void ThrowEffectError(std::string description)
{
    DRAVIK_THROW(EffectException() << TagDescription(std::move(description)));
}

Job::Job(Core::IProgressController* controller) : m_controller(controller)
{
    if (m_controller)
        m_controller->Start(kProgressTotal);
    CheckStop();
}

void Job::ExpectPasses(int count)
{
    m_passCount = std::max(count, 1);
}

void Job::ForEachBand(std::uint32_t rows, std::uint64_t rowCost, const Core::BandFunction& work)
{
    Core::ForEachBand(rows, rowCost, work, [&](std::uint32_t rowsDone) {
        Report(m_passesDone + static_cast<double>(rowsDone) / rows);
        CheckStop();
    });
    EndPass();
}

void Job::ForEachBand(const IDataVideo& frame, const Core::BandFunction& work)
{
    ForEachBand(frame.GetHeight(), frame.GetWidth(), work);
}

void Job::EndPass()
{
    Report(++m_passesDone);
    CheckStop();
}

void Job::CheckStop() const
{
    if (m_controller && m_controller->IsStopRequested())
        throw Stopped();
}

FramePtr Job::Run(const Settings& settings, FramePtr frame)
{
    frame = RunEffect(settings, std::move(frame), MakeRef<StopOnlyController>(m_controller).get());
    EndPass();
    return frame;
}

FramePtr Job::Run(const Settings& settings, FramePtr frame, const ConstFramePtr& second)
{
    frame = RunEffect(settings, std::move(frame), second, MakeRef<StopOnlyController>(m_controller).get());
    EndPass();
    return frame;
}

void Job::Finish()
{
    Report(m_passCount);
}

void Job::Report(double passes)
{
    const auto position = static_cast<std::int64_t>(std::min(passes / m_passCount, 1.0) * kProgressTotal);
    if (m_controller && position > m_position) {
        m_position = position;
        m_controller->SetProgress(position);
    }
}

FramePtr CreateLike(const IDataVideo& source)
{
    return DataVideoFF::Create(source.GetPixelFormat(), source.GetFrameInfo());
}

FramePtr InPlaceTarget(const FramePtr& source)
{
    return source->IsExclusive() ? source : CreateLike(*source);
}

} // namespace Dravik::Proc
