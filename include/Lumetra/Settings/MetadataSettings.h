#pragma once

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Tavrin/FormatSettings.h>
#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>

#include <string>
#include <vector>

namespace Dravik::Lumetra {

/// The metadata of the opened image, and the format settings with which it was written.
class LUMETRA_API MetadataSettings : public virtual Tavrin::ISerializable
{
public:
    MetadataSettings() = default;
    /// A copy made this way has metadata of its own...
    MetadataSettings(const MetadataSettings& other);
    /// ...while assignment shares the metadata object. Both share the format settings.
    MetadataSettings& operator=(const MetadataSettings&) = default;

    /// Null until CreateMetadata or Deserialize has run.
    Ptr<Proc::IImageMetadata> GetMetadata() const { return m_metadata; }
    /// Replaces the metadata by that of the file.
    void CreateMetadata(const ioPath& path, const Ptr<const Conf::IFormatCodecVideo>& codec);

    /// Records the codec's size and id in the metadata. Does nothing if either is missing.
    void SetFormatCodecParameters(const Ptr<const Conf::IFormatCodecVideo>& codec);
    /// Removes EXIF, comments, IPTC, XMP and the colour profile, except for the EXIF entries named.
    void ClearMetadata(const std::vector<std::string>& keptExif);

    const Tavrin::FormatSettingsList& GetOriginalFormatSettings() const { return m_originalFormatSettings; }
    void SetOriginalFormatSettings(const Tavrin::FormatSettingsList& value) { m_originalFormatSettings = value; }
    /// Adds one entry, in place of any of the same class.
    void SetOriginalFormatSetting(const Ptr<Tavrin::IFormatSettings>& setting);

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    /// Replaces the metadata but appends to the format settings, skipping those of unknown class.
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    Tavrin::FormatSettingsList m_originalFormatSettings;
    Ptr<Proc::IImageMetadata> m_metadata;
};

} // namespace Dravik::Lumetra
