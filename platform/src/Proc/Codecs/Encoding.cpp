/*
 * Turns frames into encoded files, by way of streams or as an effect. In the first way a stream
 * hands out a frame, a FilteredStream may apply effects to it, and an Encoder reads one frame from
 * its source and encodes it. In the second, EffectVideoIO encodes the frame it is given and keeps
 * the file for GetOutput. Both end in EncodeFrame, which brings the frame to a pixel format that
 * the encoder takes. Their codec comes from FindWritableFormat, so an unknown or read-only one
 * fails before any encoding.
 */
#include "Proc/Codecs/Encoding.h"

#include "Proc/Codecs/Formats.h"
#include "Proc/Effects/Driver.h"
#include "Proc/Effects/Families.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/EffectVideoIO.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Tavrin/FormatHelper.h>

namespace Dravik::Proc {
namespace {

using namespace Codecs;
using Codec = Conf::IFormatCodecVideo;

// The reference stays valid for the life of the program, as it points into the static table of
// GetFormats. WebP is in that table but has no encoder, so it fails here just like an unknown id.
const Format& FindWritableFormat(const std::string& codecId)
{
    const Format* format = FindFormat(codecId);
    if (!format || !format->Encode)
        Fail("There is no encoder for the codec \"" + codecId + "\"");
    return *format;
}

// A null frame, which is what a stream gives past its end, becomes an exception here. The
// conversion works from a view because the frame is const.
Ptr<IBlob> EncodeFrame(const ConstFramePtr& frame, const Format& format, const EncodeOptions& options)
{
    if (!frame)
        Fail("There is no frame to encode");
    SettingsColorspaceConverter conversion(format.EncoderInput, true);
    // Transparent pixels are laid on white when the encoder takes no alpha: PGM lists only Gray,
    // for instance, so an Rgba frame must lose its alpha on the way.
    conversion.SetPadColor(UINT8_MAX, UINT8_MAX, UINT8_MAX);
    return format.Encode(*RunEffect(conversion, frame->Copy(CopyMode::View)), options);
}

class OneFrameStream final : public IStreamVideo, public RefCountImpl
{
public:
    explicit OneFrameStream(ConstFramePtr frame) : m_frame(std::move(frame)) {}

    void Seek(std::uint64_t position) override { m_position = position; }
    // Reading does not advance the position, so repeated reads give the same frame until a Seek to
    // something other than 0. From there on the stream is at its end, until a Seek back to 0.
    ConstFramePtr Read() override { return m_position == 0 ? m_frame : nullptr; }

private:
    ConstFramePtr m_frame;
    std::uint64_t m_position = 0;
};

// Applies its effects afresh at each Read, in the order in which they were added. Settings added
// between two reads therefore count from the second.
class FilteredStream final : public IFilteredStreamVideo, public RefCountImpl
{
public:
    FilteredStream(Ptr<IStreamVideo> source, std::string implName)
        : m_source(std::move(source)), m_implName(std::move(implName))
    {}

    void AddEffectSettings(const std::shared_ptr<const Settings>& settings) override
    {
        // Null settings are skipped here, so Read can dereference each entry without a test.
        if (settings)
            m_effects.push_back(settings);
    }

    void Seek(std::uint64_t position) override { m_source->Seek(position); }

    ConstFramePtr Read() override
    {
        const ConstFramePtr source = m_source->Read();
        if (!source)
            return nullptr;
        const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
        // The source frame is const while Process needs a FramePtr that it may change, hence the
        // view.
        FramePtr frame = source->Copy(CopyMode::View);
        for (const auto& settings : m_effects) {
            const Ptr<IOneInputEffectVideo> effect = factory->CreateOneInputEffect(settings->GetClassId(), m_implName);
            effect->SetSettings(*settings);
            // The pointer goes in by reference, so an effect may put another frame in its place,
            // and the next effect then works on that one.
            effect->Process(frame);
        }
        return frame;
    }

private:
    Ptr<IStreamVideo> m_source;
    std::string m_implName;
    std::vector<std::shared_ptr<const Settings>> m_effects;
};

class FilterFactory final : public IFilterFactory, public RefCountImpl
{
public:
    Ptr<IFilteredStreamVideo> CreateFilteredStream(const Ptr<IStreamVideo>& source,
                                                   const std::string& implName) const override
    {
        return MakeRef<FilteredStream>(source, implName);
    }
};

class Encoder final : public IEncoder, public RefCountImpl
{
public:
    Encoder(Ptr<IStreamVideo> source, const Format& format, EncodeOptions options)
        : m_source(std::move(source)), m_format(format), m_options(std::move(options))
    {}

    // Each call reads the source again from wherever it stands; the encoder itself never seeks.
    Ptr<IBlob> Encode() override { return EncodeFrame(m_source->Read(), m_format, m_options); }

private:
    Ptr<IStreamVideo> m_source;
    const Format& m_format;
    EncodeOptions m_options;
};

class CodecFactory final : public ICodecFactory, public RefCountImpl
{
public:
    Ptr<IEncoder> CreateEncoder(const Ptr<IStreamVideo>& source, const Core::Property& parameters) const override
    {
        const auto text = [&parameters](const char* tag, const std::string& fallback = {}) {
            const auto child = parameters.FindChild(tag);
            return child ? Core::PropertyValueToString(*child) : fallback;
        };
        EncodeOptions options;
        // A number that is missing or does not parse leaves the default in place, so a bad quality
        // is no error.
        options.Quality = Core::ParseNumber<int>(text(Codec::TAG_QUALITY)).value_or(options.Quality);
        options.Dpi = Core::ParseNumber<std::uint32_t>(text(Codec::TAG_DPI)).value_or(options.Dpi);
        options.Compression = text(Codec::TAG_COMPRESSION, options.Compression);
        // Only the exact text "true" turns this on; a missing tag or "1" leaves it off.
        options.ClearTransparent = text(Codec::TAG_CLEAR_TRANSPARENT) == "true";
        // The codec is looked up now, so an unsuitable one fails when the encoder is created and
        // not at Encode.
        return MakeRef<Encoder>(source, FindWritableFormat(text(Codec::TAG_CODEC_ID)), options);
    }
};

class EffectVideoIO final : public BasicEffect<IEffectVideoIO, SettingsEffectVideoIO>
{
public:
    void Process(FramePtr& frame) override
    {
        // Cleared first, so that a failed run does not leave the previous file to be taken for the
        // new one.
        m_output = nullptr;
        Run(frame, [&](const SettingsEffectVideoIO& settings, Job&) {
            std::string codecId = settings.GetCodecID();
            // A codec id in the settings wins; the file extension decides only when there is none.
            if (codecId.empty())
                codecId = Tavrin::FormatHelper::GetFormatDescriptionForExtension(settings.GetFileExt(), false).CodecID;
            // Only the quality is passed on. The other options keep their defaults, so no density
            // is written and transparent pixels are not cleared.
            m_output = EncodeFrame(frame, FindWritableFormat(codecId), {.Quality = settings.GetQuality()});
            return frame;
        });
    }

    Ptr<IBlob> GetOutput() const override { return m_output; }

private:
    Ptr<IBlob> m_output;
};

} // namespace

Ptr<IStreamVideo> StreamOneFrameVideo::Create(const ConstFramePtr& frame)
{
    return MakeRef<OneFrameStream>(frame);
}

Ptr<const IFilterFactory> CreateFilterFactory()
{
    return MakeRef<FilterFactory>();
}

Ptr<const ICodecFactory> CreateCodecFactory()
{
    return MakeRef<CodecFactory>();
}

void AddEncodingEffects(IEffectFactory& factory)
{
    factory.Register(EffectInputs::One, SettingsEffectVideoIO::CLASS_ID, ImplNames::DEFAULT,
                     [] { return MakeRef<EffectVideoIO>(); });
}

} // namespace Dravik::Proc
