/*
 * Keeps the output side of a session: the image metadata with the original format settings, and
 * the target file name, extension, codec and thumbnail choice with the settings for encoding. Both
 * classes store their format settings through the same two helpers, as a list whose items each
 * wrap one setting. The metadata object may be null, and the methods that edit it then do nothing.
 */
#include <Lumetra/Settings/SettingsSave.h>

#include "CoreSettings/StoredFields.h"

#include <Dravik/Core/Streams.h>
#include <Dravik/Tavrin/FormatHelper.h>

namespace Dravik::Lumetra {
namespace {

using Proc::IImageMetadata;
using Tavrin::IFormatSettings;

constexpr char kMetadata[] = "imageMetadata";
constexpr char kFileName[] = "FormatSaveFileName";
constexpr char kFileExt[] = "FormatSaveFileExtension";
constexpr char kCodecId[] = "FormatSaveCodecID";
constexpr char kSaveThumbnail[] = "FormatSaveSaveThumbnail";

void WriteFormatSettings(Tavrin::ISerializer& node, const Tavrin::FormatSettingsList& settings)
{
    // Each setting sits in an item under a fixed key, and its class id is what lets
    // AppendFormatSettings create the right type again.
    const auto list = node.CreateList(IFormatSettings::FORMAT_SETTINGS);
    for (const auto& setting : settings)
        list->Set(IFormatSettings::FORMAT_SETTING, *setting);
}

/// An element that cannot be read is skipped: an encoder option is not worth losing a session for.
void AppendFormatSettings(const Tavrin::ISerializer& node, Tavrin::FormatSettingsList& settings)
{
    // A missing list stops the loop before its first pass. Otherwise the settings that could be
    // read go behind those already there, in stored order.
    const auto list = node.GetList(IFormatSettings::FORMAT_SETTINGS);
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i) {
        const auto child = list->GetItem(i)->GetChild(IFormatSettings::FORMAT_SETTING);
        if (!child)
            continue;
        // The class id picks the type to create, and an id that gives no object is passed over.
        if (const auto setting = IFormatSettings::CreateFormatSettings(child->GetNodeClassId())) {
            setting->Deserialize(child);
            settings.push_back(setting);
        }
    }
}

} // namespace

// The metadata is cloned because ClearMetadata and SetFormatCodecParameters change it in place,
// which would otherwise show in both copies.
MetadataSettings::MetadataSettings(const MetadataSettings& other)
    : ISerializableBase(),
      ISerializable(),
      m_originalFormatSettings(other.m_originalFormatSettings),
      m_metadata(other.m_metadata ? other.m_metadata->Clone() : nullptr)
{}

void MetadataSettings::CreateMetadata(const ioPath& path, const Ptr<const Conf::IFormatCodecVideo>& codec)
{
    m_metadata = Proc::ImageMetadata::Create(path, codec);
}

void MetadataSettings::SetFormatCodecParameters(const Ptr<const Conf::IFormatCodecVideo>& codec)
{
    if (!codec || !m_metadata)
        return;
    // Values are set as text, so a width of 1920 goes in as "1920".
    const auto set = [this](const char* tag, const std::string& text) {
        m_metadata->SetValue(IImageMetadata::BASE_INFO_MAIN, IImageMetadata::BASE_INFO, tag, text);
    };
    set(Conf::IFormatCodecVideo::TAG_WIDTH, std::to_string(codec->GetWidth()));
    set(Conf::IFormatCodecVideo::TAG_HEIGHT, std::to_string(codec->GetHeight()));
    set(Conf::IFormatCodec::TAG_CODEC_ID, codec->GetCodecID());
}

void MetadataSettings::ClearMetadata(const std::vector<std::string>& keptExif)
{
    if (!m_metadata)
        return;
    // The list of kept tags applies to EXIF alone; the five kinds below are cleared with an empty
    // list, and that includes the colour profile.
    m_metadata->Clear(IImageMetadata::EXIF, {}, {}, keptExif);
    for (const char* kind : {IImageMetadata::COMMENT, IImageMetadata::IPTC, IImageMetadata::XMP,
                             IImageMetadata::XMP_PACKET, IImageMetadata::ICC_PROFILE})
        m_metadata->Clear(kind, {}, {}, {});
}

void MetadataSettings::SetOriginalFormatSetting(const Ptr<IFormatSettings>& setting)
{
    IFormatSettings::SetFormatSetting(m_originalFormatSettings, setting);
}

void MetadataSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    // Write fills this string through the stream, so it may be stored only afterwards. Without
    // metadata the key is still written, with empty text.
    std::string text;
    if (m_metadata)
        m_metadata->Write(Core::DataOutputString::Create(text));
    writer->Set(kMetadata, text);
    WriteFormatSettings(*writer, m_originalFormatSettings);
}

void MetadataSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    // The object is created even when no text was stored, so settings saved without metadata come
    // back with an empty object and not with null.
    m_metadata = Proc::ImageMetadata::Create();
    if (const std::string text = reader->Get(kMetadata, ""); !text.empty())
        m_metadata->Read(Core::DataInputString::Create(text));
    AppendFormatSettings(*reader, m_originalFormatSettings);
}

bool SettingsSave::IsEncodeMode() const
{
    // Every codec id other than the project format counts as encoding.
    return m_codecID != Tavrin::FormatHelper::FORMAT_PROJECT;
}

void SettingsSave::SetFormatSetting(const Ptr<IFormatSettings>& setting)
{
    IFormatSettings::SetFormatSetting(m_formatSettings, setting);
}

// The one list of plain fields for both directions; format settings are handled apart from it, as
// they need a list of their own.
template <class Self, class Visit>
void SettingsSave::StoredFields(Self& self, const Visit& visit)
{
    visit(kFileName, self.m_fileName);
    visit(kFileExt, self.m_fileExt);
    visit(kCodecId, self.m_codecID);
    visit(kSaveThumbnail, self.m_saveThumbnail);
}

void SettingsSave::Serialize(const Tavrin::WriterPtr& writer) const
{
    StoredFields(*this, FieldWriter{writer});
    WriteFormatSettings(*writer, m_formatSettings);
}

void SettingsSave::Deserialize(const Tavrin::ReaderPtr& reader)
{
    StoredFields(*this, FieldReader{reader});
    AppendFormatSettings(*reader, m_formatSettings);
}

} // namespace Dravik::Lumetra
