/*
 * Passes frames through one shared colour space converter. The mutex keeps a change of settings
 * from falling into the middle of a conversion.
 */
#include "CoreUtil/FrameConverter.h"

namespace Dravik::Lumetra::CoreUtil {

FrameConverter::FrameConverter(const Ptr<Proc::IEffectFactory>& factory)
    : m_converter(factory->CreateOneInputEffect(Proc::SettingsColorspaceConverter::CLASS_ID))
{
    m_converter->SetSettings(Proc::SettingsColorspaceConverter(PixFmt::Argb, true));
}

Proc::FramePtr FrameConverter::Convert(const Proc::FramePtr& frame) const
{
    // Process works on this copy of the pointer, so the caller's own pointer still names the
    // original frame. A null frame returns without waiting for the lock.
    Proc::FramePtr result = frame;
    if (result) {
        const std::scoped_lock lock(m_mutex);
        m_converter->Process(result);
    }
    return result;
}

void FrameConverter::SetSettings(const Proc::SettingsColorspaceConverter& settings)
{
    const std::scoped_lock lock(m_mutex);
    m_converter->SetSettings(settings);
}

Core::Property FrameConverter::GetStatistic() const
{
    const std::scoped_lock lock(m_mutex);
    return m_converter->GetProperty();
}

} // namespace Dravik::Lumetra::CoreUtil
