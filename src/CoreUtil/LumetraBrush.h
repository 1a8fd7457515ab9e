#pragma once

#include <Lumetra/ILumetraBrush.h>
#include <Lumetra/Settings/SettingsBrush.h>

#include <vector>

namespace Dravik::Lumetra::CoreUtil {

class LumetraBrush final : public ILumetraBrush, public RefCountImpl
{
public:
    /// A round brush.
    static Ptr<ILumetraBrush> Create(const SettingsBrush& settings);
    /// A brush with default settings whose stamp is this very frame, whatever its index becomes.
    static Ptr<ILumetraBrush> CreateFromFrame(const Proc::FramePtr& stamp);

    const Proc::FramePtr& GetStamp() override;
    std::uint32_t GetIndex() const override;
    void SetIndex(std::uint32_t index) override;
    Proc::Color GetColor() const override;
    const SettingsBrush& GetSettings() const override { return m_settings; }

private:
    LumetraBrush(const SettingsBrush& settings, Proc::FramePtr stamp);

    SettingsBrush m_settings;
    Proc::FramePtr m_stamp;
    std::vector<float> m_profile; ///< The coverage of each pixel of a round stamp, row by row.
    bool m_stampReady = false;
};

} // namespace Dravik::Lumetra::CoreUtil
