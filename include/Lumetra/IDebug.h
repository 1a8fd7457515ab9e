#pragma once

#include <Lumetra/Export.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

class SettingsDebugInfo
{
public:
    std::int32_t GetValue() const { return m_value; }
    void SetValue(std::int32_t value) { m_value = value; }

private:
    std::int32_t m_value = 0;
};

/// Actions for a host's debug menu. None reads its text or throws: a failure is an error event without a name.
class LUMETRA_API IDebug
{
public:
    virtual ~IDebug() = default;

    /// Resets the selection to the state that the debug value names.
    virtual void DebugResetMask(const std::string& text) = 0;
    virtual void SetDebugValue(std::int32_t value, const std::string& text) = 0;
    virtual SettingsDebugInfo& GetSettingsDebugInfo() = 0;

    /// Menu entries that have no action.
    virtual void DebugHook2(const std::string&) {}
    virtual void DebugHook3(const std::string&) {}
    virtual void DebugHook5(const std::string&) {}
    virtual void DebugHook6(const std::string&) {}
};

} // namespace Dravik::Lumetra
