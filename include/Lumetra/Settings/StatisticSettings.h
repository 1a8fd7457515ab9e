#pragma once

#include <Lumetra/Export.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Dravik::Lumetra {

/// The usage-statistics event that travels with a request. It is never saved or compared.
class LUMETRA_API StatisticSettings
{
public:
    using Parameters = std::map<std::string, std::string>;

    StatisticSettings() = default;
    explicit StatisticSettings(std::string name, Parameters settings = {})
        : m_name(std::move(name)), m_settings(std::move(settings))
    {}

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& value) { m_name = value; }

    const std::string& GetUserName() const { return m_userName; }
    void SetUserName(const std::string& value) { m_userName = value; }

    const Parameters& GetSettings() const { return m_settings; }
    void SetSettings(const Parameters& value) { m_settings = value; }

    /// Sets one parameter, replacing what the key held. A bool becomes "YES" or "NO".
    void AddSetting(const std::string& key, const std::string& value) { m_settings[key] = value; }
    void AddSetting(const std::string& key, bool value);
    /// Without this overload a string literal would be taken for a bool.
    void AddSetting(const std::string& key, const char* value) { m_settings[key] = value; }

    bool IsTrackOnce() const { return m_trackOnce; }
    void SetTrackOnce(bool value) { m_trackOnce = value; }

    /// Whether the library sends the event itself; if not, that is left to the host.
    bool NeedSendByCore() const { return m_sendByCore; }
    void SetSendByCore(bool value) { m_sendByCore = value; }

    const std::vector<std::string>& GetFilteredEffects() const { return m_filteredEffects; }
    void SetFilteredEffects(const std::vector<std::string>& value) { m_filteredEffects = value; }

private:
    std::string m_name;
    std::string m_userName;
    Parameters m_settings;
    bool m_trackOnce = false;
    bool m_sendByCore = true;
    std::vector<std::string> m_filteredEffects;
};

} // namespace Dravik::Lumetra
