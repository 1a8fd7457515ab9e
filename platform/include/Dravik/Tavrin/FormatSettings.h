#pragma once

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Tavrin/Serializer.h>

#include <string>
#include <vector>

namespace Dravik::Tavrin {

namespace Settings::SaveOptions::Tiff {
inline constexpr char VAL_COMPRESSION_ALGORITHM_RAW[] = "raw";
inline constexpr char VAL_COMPRESSION_ALGORITHM_PACKBITS[] = "packbits";
inline constexpr char VAL_COMPRESSION_ALGORITHM_LZW[] = "lzw";
inline constexpr char VAL_COMPRESSION_ALGORITHM_DEFLATE[] = "deflate";
} // namespace Settings::SaveOptions::Tiff

class IFormatSettings;
using FormatSettingsList = std::vector<Ptr<IFormatSettings>>;

/// One choice that the user makes about how an image is encoded. Encoders ignore the choices of other formats.
class DRAVIK_API IFormatSettings : public virtual IRefCountable, public virtual ISerializable
{
public:
    static constexpr char FORMAT_SETTINGS[] = "FormatSettings"; ///< The key of a saved list.
    static constexpr char FORMAT_SETTING[] = "FormatSetting";   ///< The key of the object in each of its elements.

    /// Default settings of that class; null for an unknown class id.
    static Ptr<IFormatSettings> CreateFormatSettings(const std::string& classId);

    /// Puts `entry` in the place of the list's first entry of the same class, or at the end. Null changes nothing.
    static void SetFormatSetting(FormatSettingsList& list, const Ptr<IFormatSettings>& entry);

    /// Writes the choice into the parameters of an encoder.
    virtual void Apply(Conf::IFormatCodec& codec) const = 0;
};

class DRAVIK_API JpegFormatSettings final : public IFormatSettings, public RefCountImpl
{
public:
    static constexpr char CLASS_ID[] = "JpegFormatSettings";
    static constexpr int kDefaultQuality = 90;

    static Ptr<JpegFormatSettings> Create();

    /// 1 to 100; the encoder takes the nearer end for anything outside.
    int GetQuality() const { return m_quality; }
    void SetQuality(int quality) { m_quality = quality; }

    void Apply(Conf::IFormatCodec& codec) const override;
    const std::string& GetClassId() const override;
    void Serialize(const WriterPtr& writer) const override;
    void Deserialize(const ReaderPtr& reader) override;

private:
    int m_quality = kDefaultQuality;
};

/// The compression of a TIFF file.
class DRAVIK_API CompressionSettings final : public IFormatSettings, public RefCountImpl
{
public:
    static constexpr char CLASS_ID[] = "CompressionSettings";
    static constexpr const char* kDefaultAlgorithm = Settings::SaveOptions::Tiff::VAL_COMPRESSION_ALGORITHM_LZW;

    static Ptr<CompressionSettings> Create();

    /// One of Settings::SaveOptions::Tiff; the encoder refuses any other text.
    const std::string& GetCompressionAlgorithm() const { return m_algorithm; }
    void SetCompressionAlgorithm(const std::string& algorithm) { m_algorithm = algorithm; }

    void Apply(Conf::IFormatCodec& codec) const override;
    const std::string& GetClassId() const override;
    void Serialize(const WriterPtr& writer) const override;
    void Deserialize(const ReaderPtr& reader) override;

private:
    std::string m_algorithm = kDefaultAlgorithm;
};

} // namespace Dravik::Tavrin
