#pragma once

#include <Dravik/Core/Property.h>
#include <Dravik/Proc/Effect.h>
#include <Dravik/Proc/Settings/Frame.h>

#include <mutex>

namespace Dravik::Lumetra::CoreUtil {

/// Brings outgoing frames into the pixel format that the host draws: ARGB until it asks for another.
/// Any thread may call.
class FrameConverter
{
public:
    explicit FrameConverter(const Ptr<Proc::IEffectFactory>& factory);

    /// The frame itself when it is null or already fits; otherwise a new one.
    Proc::FramePtr Convert(const Proc::FramePtr& frame) const;

    void SetSettings(const Proc::SettingsColorspaceConverter& settings);
    Core::Property GetStatistic() const;

private:
    mutable std::mutex m_mutex; ///< Held for every use of the converter.
    const Ptr<Proc::IOneInputEffectVideo> m_converter;
};

} // namespace Dravik::Lumetra::CoreUtil
