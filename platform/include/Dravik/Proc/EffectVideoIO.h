#pragma once

#include <Dravik/Core/Blob.h>
#include <Dravik/Proc/Effect.h>
#include <Dravik/Tavrin/FormatSettings.h>

namespace Dravik::Proc {

/// Encodes a frame as IEncoder does, in one call.
class DRAVIK_API SettingsEffectVideoIO final : public SettingsOf<SettingsEffectVideoIO>
{
public:
    enum class Operation : std::int32_t
    {
        EncodeToBlob = 2,
    };

    explicit SettingsEffectVideoIO(Operation operation = Operation::EncodeToBlob, const std::string& fileName = {})
    {
        SetOperation(operation);
        SetFileName(fileName);
    }

    DRAVIK_SETTINGS(SettingsEffectVideoIO,
                    (Operation, Operation, Operation::EncodeToBlob, OneOf(Operation::EncodeToBlob),
                     "2 encodes into memory"),
                    (std::string, FileName, std::string(), kAnyValue, "Ignored: the effect writes no file"),
                    (std::string, FileExt, std::string(), kAnyValue, "Selects the format when there is no codec id"),
                    (std::string, CodecID, std::string(), kAnyValue, "One of the codec ids of Conf::IFormatCodecVideo"),
                    (int, Quality, Tavrin::JpegFormatSettings::kDefaultQuality, kAnyValue,
                     "JPEG quality, held within 1 to 100"))
};

/// What the factory's one-input effect for SettingsEffectVideoIO is. Process leaves the frame as it is.
class DRAVIK_API IEffectVideoIO : public IOneInputEffectVideo
{
public:
    /// The file that the last run made; null when there was none or it failed.
    virtual Ptr<IBlob> GetOutput() const = 0;
};

} // namespace Dravik::Proc
