/*
 * Turns a frame and its save settings into the bytes of an image file. EncodeImage encodes the
 * picture, sets the resolution in the headers, and then embeds the metadata if there is any,
 * together with a thumbnail that goes through the same EncodeFrame. EncodeFrame uses the codec's
 * encoder if one can be created and otherwise the video IO effect, which JPEG always takes. Both
 * routes read the frame through a stream that applies the save's effects, and both lock the
 * caller's mutex while they do so.
 */
#include "CoreUtil/ImageEncoding.h"

#include "Helpers/FormatHelper.h"
#include "Helpers/SavedResolution.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Core/Parallel.h>
#include <Dravik/Proc/EffectVideoIO.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/SettingsCore.h>
#include <Lumetra/Settings/SettingsSave.h>

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace Dravik::Lumetra::CoreUtil {

namespace {

// Both pixel loops step by this many bytes, so they are valid only for formats that pack a pixel
// with alpha into four bytes.
constexpr std::size_t kAlphaPixelSize = 4;
constexpr std::int64_t kFrameDuration = 40000;
constexpr std::uint64_t kThumbnailSide = 160;
constexpr std::chrono::milliseconds kResourceWait{50};

bool HasTransparentPixel(const Proc::IDataVideo& frame)
{
    // The plane's width counts bytes, not pixels: a row of 3 pixels has width 12, and the loop
    // looks at offsets 0, 4 and 8 from the first alpha byte.
    const Proc::ConstPlane plane = frame.GetPlane();
    const int alphaOffset = frame.GetFormatDescription().Alpha;
    for (std::uint32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* alpha = plane.Row(y) + alphaOffset;
        // The row's minimum is tested once after the row, which keeps the inner loop free of
        // branches. It is 0 exactly when some pixel of the row is fully transparent.
        std::uint8_t lowest = UINT8_MAX;
        for (std::size_t x = 0; x < plane.Width; x += kAlphaPixelSize)
            lowest = std::min(lowest, alpha[x]);
        if (lowest == 0)
            return true;
    }
    return false;
}

bool IsJpeg(const SettingsSave& settings)
{
    return settings.GetCodecID() == Conf::IFormatCodecVideo::CODEC_ID_MJPEG;
}

/// The frame as the effects of the save leave it.
Ptr<Proc::IStreamVideo> OpenStream(const Proc::IDataVideo& frame, const SettingsSave& settings)
{
    // The source is const, so the time stamp and duration that the stream needs are set on a copy.
    const Proc::FramePtr still = frame.Copy(Proc::CopyMode::View);
    still->SetTimestamp(0);
    still->SetDuration(kFrameDuration);

    const auto stream = Core::CoreManager::Instance().GetFilterFactory()->CreateFilteredStream(
        Proc::StreamOneFrameVideo::Create(still), Proc::ImplNames::DEFAULT);
    // The effects are added in the order in which the settings list them.
    for (const auto& effect : settings.GetEffectsVideoSettings())
        stream->AddEffectSettings(effect);
    return stream;
}

Ptr<IBlob> EncodeWithCodec(Proc::IEncoder& encoder, Proc::IStreamVideo& stream, std::mutex& encoderMutex)
{
    for (;;) {
        try {
            // The lock lies inside the try block, so it is released before the wait below and
            // others can encode in the meantime.
            const std::scoped_lock encoding(encoderMutex);
            // A failed attempt may already have read the only frame, so each attempt starts again
            // from the beginning.
            stream.Seek(0);
            return encoder.Encode();
        } catch (const Core::NotEnoughResource&) {
            // Only a shortage of resources is retried, and without a limit. Any other exception
            // leaves the loop and goes to the caller.
            LOG(WARNING) << "Wait for resources";
            std::this_thread::sleep_for(kResourceWait);
        }
    }
}

Ptr<IBlob> EncodeWithEffect(Proc::IStreamVideo& stream, const SettingsSave& settings, std::mutex& encoderMutex)
{
    Proc::SettingsEffectVideoIO io(Proc::SettingsEffectVideoIO::Operation::EncodeToBlob);
    io.SetFileExt(settings.GetFileExt());
    io.SetCodecID(settings.GetCodecID());
    // The first JPEG entry decides the quality. Without one, the effect keeps its own default.
    for (const auto& entry : settings.GetFormatSettings()) {
        if (const auto* jpeg = dynamic_cast<const Tavrin::JpegFormatSettings*>(entry.get())) {
            io.SetQuality(jpeg->GetQuality());
            break;
        }
    }

    const std::scoped_lock encoding(encoderMutex);
    stream.Seek(0);
    // Reading pulls the frame through the save's effects, so their work also happens under the
    // lock.
    Proc::FramePtr frame = stream.Read()->Copy(Proc::CopyMode::View);
    const auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputEffect(io.GetClassId());
    effect->SetSettings(io);
    effect->Process(frame);
    // The encoded bytes are fetched from the effect itself, not from the frame.
    return dynamic_cast<const Proc::IEffectVideoIO&>(*effect).GetOutput();
}

/// Null when the encoder fails, which is logged, and whose reason is then `failure`.
template <class Encode>
auto TryEncoder(Encode encode, std::string& failure) -> decltype(encode())
{
    // Exceptions of other types pass through to the caller. The return type follows the callable,
    // so the same function serves for creating an encoder and for encoding.
    try {
        return encode();
    } catch (const Exception& error) {
        const std::string description = GetDescription(error);
        failure = description.empty() ? "Unknown io error" : description;
    } catch (const std::bad_alloc&) {
        failure = "there is not enough memory";
    }
    LOG(WARNING) << failure;
    return nullptr;
}

Ptr<IBlob> EncodeFrame(const Proc::ConstFramePtr& frame, const SettingsSave& settings,
                       const Core::Property& codecParameters, std::mutex& encoderMutex)
{
    // What the user has erased must not survive in the colours of transparent pixels. The codec's encoders clear them
    // a row at a time; JPEG lays them on white, which leaves nothing of them either.
    Core::Property parameters = codecParameters;
    parameters.SetChild(Conf::IFormatCodecVideo::TAG_CLEAR_TRANSPARENT, true);
    std::string failure;
    Ptr<Proc::IStreamVideo> stream;
    Ptr<Proc::IEncoder> encoder;
    // For JPEG the encoder stays null, which sends the frame to the effect below.
    if (!IsJpeg(settings)) {
        // The stream is declared outside this block because the encoder's run below rewinds and
        // reads it.
        stream = OpenStream(*frame, settings);
        encoder = TryEncoder(
            [&] { return Core::CoreManager::Instance().GetCodecFactory()->CreateEncoder(stream, parameters); },
            failure);
    }
    // The effect stands in only for a codec that has no encoder. It knows no format setting but the JPEG quality,
    // so in the place of an encoder that refuses one it would write what the user did not ask for.
    const auto withEffect = [&] {
        // The effect cannot be asked to clear them, so it is given a clean copy.
        const Proc::ConstFramePtr clean =
            IsJpeg(settings) ? frame
                             : ReplaceTransparentPixels(frame, Proc::Color::White(Proc::Color::Opacity::Transparent));
        return EncodeWithEffect(*OpenStream(*clean, settings), settings, encoderMutex);
    };
    // If creating the encoder failed and the effect fails too, the effect's reason replaces the
    // first one in the message. If the effect succeeds, the earlier reason is only in the log.
    Ptr<IBlob> blob = encoder ? TryEncoder([&] { return EncodeWithCodec(*encoder, *stream, encoderMutex); }, failure)
                              : TryEncoder(withEffect, failure);
    if (!blob)
        DRAVIK_THROW(LumetraException() << TagDescription("Cannot save image: " + failure));
    return blob;
}

Ptr<IBlob> EncodeThumbnail(const Proc::ConstFramePtr& frame, const SettingsSave& settings,
                           const Core::Property& codecParameters, std::mutex& encoderMutex)
{
    // Null stands for no thumbnail and is handed on to Embed as it is.
    if (!settings.GetSaveThumbnail() || !IsJpeg(settings))
        return nullptr;

    const Conf::FrameInfo& info = frame->GetFrameInfo();
    // Scales a side so that the longer one becomes 160, rounds down to an even number and never
    // goes below 1. A frame of 4000 by 2675 gives 160 by 106, since 107 is odd, and a side of 10
    // beside 4000 gives 0 and is raised to 1. The 64-bit constant keeps the product from
    // overflowing.
    const auto reduce = [longSide = std::max(info.Width, info.Height)](std::uint32_t side) {
        return std::max(static_cast<std::uint32_t>(side * kThumbnailSide / longSide) & ~1U, 1U);
    };
    using Proc::SettingsResizer;
    // A copy, so that the resize and the changed file name do not reach the settings of the main
    // picture.
    SettingsSave thumbnail = settings;
    thumbnail.SetFileName("");
    thumbnail.SetFileExt("jpg");
    thumbnail.AddEffectVideoSetting(std::make_shared<SettingsResizer>(
        Proc::ResizerFrameSize{reduce(info.Width), reduce(info.Height), info.AspectX, info.AspectY},
        SettingsResizer::ResizeMode::Thumbnail, SettingsResizer::ResizeMethods::Fast));
    return EncodeFrame(frame, thumbnail, codecParameters, encoderMutex);
}

} // namespace

Proc::ConstFramePtr ReplaceTransparentPixels(const Proc::ConstFramePtr& frame, const Proc::Color& color)
{
    // The alpha test has to come first, because the scan relies on the format having an alpha
    // byte.
    if (!frame->HasAlpha() || !HasTransparentPixel(*frame))
        return frame;

    const PixFmtDescription& format = frame->GetFormatDescription();
    // Filling a single pixel of the same format converts the colour into that format's byte order.
    // The sample must outlive the loop, which copies from its memory.
    const Proc::FramePtr sample = Proc::DataVideoFF::Create(format.Format, {1, 1}, color);
    const std::uint8_t* replacement = sample->GetPlane().Data;

    const Proc::FramePtr result = Proc::DataVideoFF::Create(format.Format, frame->GetFrameInfo());
    const Proc::ConstPlane source = frame->GetPlane();
    const Proc::Plane target = result->GetWritablePlane();
    // Each band writes only its own rows of the new frame and just reads the source, so bands do
    // not get in each other's way.
    Core::ForEachBand(source.Height, frame->GetWidth(), [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y) {
            const std::uint8_t* pixel = source.Row(y);
            std::uint8_t* const rowEnd = target.Row(y) + target.Width;
            // Only an alpha of exactly 0 is replaced. A pixel with alpha 1 is copied with its
            // colour.
            for (std::uint8_t* out = target.Row(y); out != rowEnd; out += kAlphaPixelSize, pixel += kAlphaPixelSize)
                std::memcpy(out, pixel[format.Alpha] == 0 ? replacement : pixel, kAlphaPixelSize);
        }
    });
    return result;
}

Ptr<IBlob> EncodeImage(const Proc::ConstFramePtr& frame, const SettingsSave& settings,
                       const PassThroughSettings& passThrough, const Core::Property& codecParameters,
                       std::mutex& encoderMutex, std::vector<std::string>& leftOut)
{
    // Has to precede EncodeFrame, which dereferences the frame.
    if (!frame)
        DRAVIK_THROW(LumetraException() << TagDescription("Cannot save image"));

    // The caller must not hold the mutex: it is locked anew for the picture and for the thumbnail,
    // and a std::mutex cannot be locked twice by one thread.
    Ptr<IBlob> blob = EncodeFrame(frame, settings, codecParameters, encoderMutex);
    // The headers that the encoders leave to the helpers get the resolution with metadata or without.
    const Ptr<Proc::IImageMetadata> metadata = settings.GetMetadataSettings().GetMetadata();
    // Both densities must be above 0, otherwise the headers stay as the encoder wrote them. A
    // value too large for 32 bits is clamped instead of wrapping round.
    if (const Helpers::Density dpi = Helpers::ResolutionToSave(passThrough, metadata.get()); dpi.X > 0 && dpi.Y > 0) {
        Helpers::CreateFormatHelperFromBlob(settings.GetCodecID(), blob)
            ->SetResolution({Core::SaturateCast<std::int32_t>(dpi.X), Core::SaturateCast<std::int32_t>(dpi.Y)});
    }
    if (!metadata)
        return blob;

    // Unless an edit changed it, the metadata's resolution is what the file says, as the host or the original set it.
    if (Helpers::IsResolutionEdited(passThrough, metadata.get()))
        passThrough.FillMetadataSettings(metadata);
    // The thumbnail is encoded while the arguments are built, so if it cannot be encoded, its
    // LumetraException ends the whole save.
    try {
        return metadata->Embed(blob, EncodeThumbnail(frame, settings, codecParameters, encoderMutex), &leftOut);
    } catch (const std::bad_alloc&) {
        DRAVIK_THROW(LumetraException() << TagDescription("Cannot save image: there is not enough memory"));
    }
}

} // namespace Dravik::Lumetra::CoreUtil
