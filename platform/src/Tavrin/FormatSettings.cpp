/*
 * Implements the encoder settings that can be stored with other data and applied to a codec. Each
 * kind holds one value, which Apply puts into the codec under a tag and which Serialize and
 * Deserialize keep under a key. The class id ties them together: it selects the class to create
 * and the list entry to replace.
 */
#include <Dravik/Tavrin/FormatSettings.h>

#include <algorithm>

namespace Dravik::Tavrin {
namespace {

// These keys are part of the stored data, so renaming one cuts off values that were saved under
// it.
constexpr char kQualityKey[] = "Quality";
constexpr char kAlgorithmKey[] = "CompressionAlgorithm";

} // namespace

// The result is null for an unknown id, so callers must check it.
Ptr<IFormatSettings> IFormatSettings::CreateFormatSettings(const std::string& classId)
{
    if (classId == JpegFormatSettings::CLASS_ID)
        return JpegFormatSettings::Create();
    if (classId == CompressionSettings::CLASS_ID)
        return CompressionSettings::Create();
    return nullptr;
}

void IFormatSettings::SetFormatSetting(FormatSettingsList& list, const Ptr<IFormatSettings>& entry)
{
    if (!entry)
        return;
    // Null elements in the list are skipped. A match is replaced in place: setting new JPEG
    // settings in a list of JPEG and compression keeps two elements in the same order.
    const auto same = std::ranges::find_if(
        list, [&](const Ptr<IFormatSettings>& held) { return held && held->GetClassId() == entry->GetClassId(); });
    if (same != list.end())
        *same = entry;
    else
        list.push_back(entry);
}

Ptr<JpegFormatSettings> JpegFormatSettings::Create()
{
    return MakeRef<JpegFormatSettings>();
}

void JpegFormatSettings::Apply(Conf::IFormatCodec& codec) const
{
    codec.SetValue(Conf::IFormatCodecVideo::TAG_QUALITY, m_quality);
}

const std::string& JpegFormatSettings::GetClassId() const
{
    // Static, because the caller gets a reference that must outlive the call.
    static const std::string id = CLASS_ID;
    return id;
}

void JpegFormatSettings::Serialize(const WriterPtr& writer) const
{
    writer->Set(kQualityKey, m_quality);
}

void JpegFormatSettings::Deserialize(const ReaderPtr& reader)
{
    reader->Read(kQualityKey, m_quality);
}

Ptr<CompressionSettings> CompressionSettings::Create()
{
    return MakeRef<CompressionSettings>();
}

void CompressionSettings::Apply(Conf::IFormatCodec& codec) const
{
    codec.SetValue(Conf::IFormatCodecVideo::TAG_COMPRESSION, m_algorithm);
}

const std::string& CompressionSettings::GetClassId() const
{
    static const std::string id = CLASS_ID;
    return id;
}

void CompressionSettings::Serialize(const WriterPtr& writer) const
{
    writer->Set(kAlgorithmKey, m_algorithm);
}

void CompressionSettings::Deserialize(const ReaderPtr& reader)
{
    reader->Read(kAlgorithmKey, m_algorithm);
}

} // namespace Dravik::Tavrin
