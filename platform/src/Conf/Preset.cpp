/*
 * Builds the default encoder parameters for a chosen codec, taking the values from the format
 * settings classes so that both agree.
 */
#include <Dravik/Conf/Preset.h>

#include <Dravik/Tavrin/FormatSettings.h>

namespace Dravik::Conf {
namespace {

class DataHelper final : public IDataHelper, public RefCountImpl
{
public:
    explicit DataHelper(Core::Property properties) : m_properties(std::move(properties)) {}

    const Core::Property& GetProperties() const override { return m_properties; }

private:
    Core::Property m_properties;
};

} // namespace

Ptr<IDataHelper> CreateDataHelper(const std::string& key, const std::string& value)
{
    using Codec = IFormatCodecVideo;
    // Stays empty for any other key or codec id, so the caller gets a helper without properties
    // and not null. MJPEG gets a quality of 90, TIFF a compression of "lzw".
    Core::Property properties;
    if (key == IPreset::KEY_FILTER_VIDEO_CODEC && value == Codec::CODEC_ID_MJPEG)
        properties.SetChild(Codec::TAG_QUALITY, Tavrin::JpegFormatSettings::kDefaultQuality);
    if (key == IPreset::KEY_FILTER_VIDEO_CODEC && value == Codec::CODEC_ID_TIFF)
        properties.SetChild(Codec::TAG_COMPRESSION, Tavrin::CompressionSettings::kDefaultAlgorithm);
    return MakeRef<DataHelper>(std::move(properties));
}

} // namespace Dravik::Conf
