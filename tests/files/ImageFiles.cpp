/*
 * Carries out the fixture's work: it makes files by way of the library or shell tools, and turns
 * files back into frames, text or log output that tests can compare. All files live in the
 * fixture's temporary folder, and the shell commands run inside it, so tests use bare names.
 * Reference readers go through Run and hand over raw pixels in a file, while Load and the methods
 * built on it use the loader under test and leave the codec in m_codec.
 */
#include "ImageFiles.h"

#include <Dravik/Conf/Preset.h>
#include <Dravik/Core/CoreManager.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <glog/logging.h>

#include <cstdlib>
#include <sstream>

namespace Dravik::Test {

using namespace Proc;

std::string ToText(const Ptr<IBlob>& blob)
{
    return {blob->GetBytes().begin(), blob->GetBytes().end()};
}

Ptr<IBlob> Encode(const ConstFramePtr& frame, const std::string& codecId,
                  const std::map<std::string, Core::PropertyValue>& parameters)
{
    const Ptr<Codec> codec = Codec::Create();
    // The preset's defaults for the codec go in first, so that the caller's parameters override
    // them.
    codec->SetProperties(Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, codecId)->GetProperties());
    codec->SetCodecID(codecId);
    for (const auto& [tag, value] : parameters)
        codec->SetValue(tag, value);
    const auto& factory = Core::CoreManager::Instance().GetCodecFactory();
    return factory->CreateEncoder(StreamOneFrameVideo::Create(frame), codec->GetProperties())->Encode();
}

FramePtr Gradient(std::uint32_t width, std::uint32_t height)
{
    return MakeFrame(PixFmt::Rgb, width, height, [&](std::uint32_t x, std::uint32_t y) {
        // Multiplying before dividing keeps the steps fine. Over a width of 50, red falls from 200
        // at x = 0 to 200 - 60 * 49 / 50 = 142 at x = 49. The subtracted part stays below 60, so
        // the unsigned arithmetic does not wrap.
        return Color(200 - 60 * x / width, 100 + 60 * y / height, 30 + 30 * (x + y) / (width + height));
    });
}

std::string ImageFiles::Run(const std::string& command) const
{
    // The parentheses make the redirection cover a whole chain of commands. The files `output` and
    // `errors` are replaced by each run.
    const std::string line = "cd '" + m_folder.Path().utf8string() + "' && (" + command + ") >output 2>errors";
    EXPECT_EQ(std::system(line.c_str()), 0) << command << "\n" << Read("errors"); // NOLINT(cert-env33-c)
    return Read("output");
}

void ImageFiles::Write(const std::string& name, const std::string& content) const
{
    (m_folder / name).remove(); // Some file systems flush a file that is overwritten, and we write thousands.
    WriteText(m_folder / name, content);
}

void ImageFiles::WritePam(const std::string& name, const ConstFramePtr& frame) const
{
    std::string file = "P7\nWIDTH " + std::to_string(frame->GetWidth()) + "\nHEIGHT " +
                       std::to_string(frame->GetHeight()) + "\nMAXVAL 255\n" +
                       (frame->HasAlpha() ? "DEPTH 4\nTUPLTYPE RGB_ALPHA" : "DEPTH 3\nTUPLTYPE RGB") + "\nENDHDR\n";
    for (std::uint32_t y = 0; y < frame->GetHeight(); ++y) {
        for (std::uint32_t x = 0; x < frame->GetWidth(); ++x) {
            const Color color = frame->GetPixel(x, y);
            // Copies the first bytes of Color as they lie in memory, which relies on its order of
            // red, green, blue and alpha. Grey frames are written as RGB too.
            file.append(reinterpret_cast<const char*>(&color), frame->HasAlpha() ? 4 : 3);
        }
    }
    Write(name, file);
}

FramePtr ImageFiles::Reference(const std::string& name, const std::string& options) const
{
    Conf::FrameInfo info;
    // One command writes the raw pixels to a file and prints only the size, which is parsed here.
    // The result is Rgba whatever the file holds, so compare it by colours and not by format.
    std::istringstream(Run("convert " + name + " " + options +
                           " -colorspace sRGB -depth 8 -write rgba:pixels -format '%w %h' info:")) >>
        info.Width >> info.Height;
    FramePtr frame = DataVideoFF::Create(PixFmt::Rgba, info);
    const std::string pixels = Read("pixels");
    EXPECT_EQ(pixels.size(), frame->GetDataSize());
    // `copy` takes no more than the string has, so a short file leaves the rest of the frame as it
    // was, and the expectation above reports it.
    pixels.copy(reinterpret_cast<char*>(frame->GetWritablePlane().Data), frame->GetDataSize());
    return frame;
}

FramePtr ImageFiles::VipsReference(const std::string& name) const
{
    Conf::FrameInfo info;
    int bands = 0;
    std::istringstream(Run("vips rawsave " + name + " vips.raw && vipsheader -f width " + name +
                           " && vipsheader -f height " + name + " && vipsheader -f bands " + name)) >>
        info.Width >> info.Height >> bands;
    // Any other number of bands is taken for Rgba. With two bands the size check below fails, as
    // the file then has half the bytes of the frame.
    const PixFmt format = bands == 1 ? PixFmt::Gray : bands == 3 ? PixFmt::Rgb : PixFmt::Rgba;
    FramePtr frame = DataVideoFF::Create(format, info);
    const std::string pixels = Read("vips.raw");
    EXPECT_EQ(pixels.size(), frame->GetDataSize()) << name;
    pixels.copy(reinterpret_cast<char*>(frame->GetWritablePlane().Data), frame->GetDataSize());
    return frame;
}

std::string ImageFiles::Tags(const std::string& name, const std::string& tags) const
{
    // The options print bare values, and numbers in place of words, such as 2 for inches.
    return Run("exiftool -s3 -n " + tags + " " + name);
}

FramePtr ImageFiles::Load(const std::string& name, const Ptr<IImageMetadata>& metadata, const ConstFramePtr& initial)
{
    Core::PerformanceTimer timer;
    const Tavrin::ImageLoader loader(timer, SettingsColorspaceConverter(m_formats, true));
    return loader.LoadFrame(initial, m_folder / name, m_codec, metadata);
}

Ptr<IImageMetadata> ImageFiles::LoadMetadata(const std::string& name) const
{
    return ImageMetadata::Create(m_folder / name, nullptr);
}

std::string ImageFiles::LoadError(const std::string& name)
{
    try {
        // Only the loader's own exception becomes text. Any other passes through, which the tests
        // of damaged files rely on to notice it.
        Load(name);
        return {};
    } catch (const Tavrin::ImageLoaderException& error) {
        return GetDescription(error);
    }
}

namespace {

/// What the call logs, warnings included.
std::string Logged(const std::function<void()>& call)
{
    // Warnings must get through whatever level the test run has set. `call` must not throw, as
    // that would skip restoring the level and leave the capture open. Captures of stderr do not
    // nest either, so this cannot be used while a test holds one.
    const std::int32_t level = std::exchange(FLAGS_minloglevel, google::GLOG_WARNING);
    testing::internal::CaptureStderr();
    call();
    FLAGS_minloglevel = level;
    return testing::internal::GetCapturedStderr();
}

} // namespace

std::string ImageFiles::LoadWarnings(const std::string& name, FramePtr* frame)
{
    FramePtr loaded;
    const std::string logged = Logged([&] {
        try {
            loaded = Load(name);
        } catch (const std::exception& error) {
            // Reported here instead of thrown, for the reason given in Logged. The frame handed
            // back is then null.
            ADD_FAILURE() << name << ": " << error.what();
        }
    });
    if (frame)
        *frame = loaded;
    return logged;
}

std::string ImageFiles::MetadataWarnings(const std::string& name) const
{
    return Logged([&] { LoadMetadata(name); });
}

} // namespace Dravik::Test
