#pragma once

#include <Dravik/Proc/Settings.h>
#include <Lumetra/Settings/MetadataSettings.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Dravik::Lumetra {

/// One request to save. Copies share the entries of both lists, and treat the metadata as MetadataSettings does.
class LUMETRA_API SettingsSave : public virtual Tavrin::ISerializable
{
public:
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& value) { m_fileName = value; }

    const std::string& GetFileExt() const { return m_fileExt; }
    void SetFileExt(const std::string& value) { m_fileExt = value; }

    const std::string& GetCodecID() const { return m_codecID; }
    void SetCodecID(const std::string& value) { m_codecID = value; }

    /// Whether a picture is to be written, rather than a project.
    bool IsEncodeMode() const;

    bool GetSaveThumbnail() const { return m_saveThumbnail; }
    void SetSaveThumbnail(bool value) { m_saveThumbnail = value; }

    /// Whether the call that saves waits for the file. Not saved.
    bool GetWaitMode() const { return m_waitMode; }
    void SetWaitMode(bool value) { m_waitMode = value; }

    /// Effects that are run on the picture before it is encoded. Not saved.
    const std::vector<std::shared_ptr<Proc::Settings>>& GetEffectsVideoSettings() const { return m_effects; }
    void AddEffectVideoSetting(std::shared_ptr<Proc::Settings> effect) { m_effects.push_back(std::move(effect)); }

    const Tavrin::FormatSettingsList& GetFormatSettings() const { return m_formatSettings; }
    void SetFormatSettings(const Tavrin::FormatSettingsList& value) { m_formatSettings = value; }
    /// Adds one entry, in place of any of the same class.
    void SetFormatSetting(const Ptr<Tavrin::IFormatSettings>& setting);

    /// The metadata to write. Not saved.
    const MetadataSettings& GetMetadataSettings() const { return m_metadataSettings; }
    void SetMetadataSettings(const MetadataSettings& value) { m_metadataSettings = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    /// Appends to the format settings, skipping those of unknown class.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    /// Calls `visit(key, field)` for each stored field, in the stored order.
    template <class Self, class Visit>
    static void StoredFields(Self& self, const Visit& visit);

    std::string m_fileName;
    std::string m_fileExt;
    std::string m_codecID;
    bool m_saveThumbnail = true;
    bool m_waitMode = true;
    std::vector<std::shared_ptr<Proc::Settings>> m_effects;
    Tavrin::FormatSettingsList m_formatSettings;
    MetadataSettings m_metadataSettings;
};

/// Shares the settings of a save, as they were when it was requested, between threads.
class LUMETRA_API ISettingsSave : public virtual IRefCountable
{
public:
    virtual const SettingsSave& GetSettingsSave() const = 0;
};

} // namespace Dravik::Lumetra
