#pragma once

#include "support/Files.h"
#include "support/Frames.h"

#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Tavrin/FormatSettings.h>

#include <gmock/gmock.h>

namespace Dravik::Test {

using Codec = Conf::IFormatCodecVideo;

std::string ToText(const Ptr<IBlob>& blob);

/// Encodes by way of the codec factory.
Ptr<IBlob> Encode(const Proc::ConstFramePtr& frame, const std::string& codecId,
                  const std::map<std::string, Core::PropertyValue>& parameters = {});

/// A smooth picture without symmetry, which lossy formats keep well.
Proc::FramePtr Gradient(std::uint32_t width, std::uint32_t height);

/// A folder in which ImageMagick and exiftool make and inspect files.
class ImageFiles : public testing::Test
{
protected:
    /// Runs a shell command in the folder, expects success and returns the output.
    std::string Run(const std::string& command) const;

    std::string Read(const std::string& name) const { return ReadText(m_folder / name); }
    void Write(const std::string& name, const std::string& content) const;
    void Write(const std::string& name, const Ptr<IBlob>& content) const { Write(name, ToText(content)); }

    /// Writes the frame as a PAM file, without any of the code under test.
    void WritePam(const std::string& name, const Proc::ConstFramePtr& frame) const;

    /// The file's pixels as ImageMagick sees them after `options`.
    Proc::FramePtr Reference(const std::string& name, const std::string& options = {}) const;

    /// The file's pixels as libvips sees them.
    Proc::FramePtr VipsReference(const std::string& name) const;

    /// The values of some tags, a line each, as exiftool sees them.
    std::string Tags(const std::string& name, const std::string& tags) const;

    Proc::FramePtr Load(const std::string& name, const Ptr<Proc::IImageMetadata>& metadata = nullptr,
                        const Proc::ConstFramePtr& initial = nullptr);
    Ptr<Proc::IImageMetadata> LoadMetadata(const std::string& name) const;

    /// The description of the loader's exception; empty when the file loads.
    std::string LoadError(const std::string& name);

    /// What the loader logs of a file that it opens, warnings included.
    std::string LoadWarnings(const std::string& name, Proc::FramePtr* frame = nullptr);

    /// What reading the metadata of a file logs, warnings included.
    std::string MetadataWarnings(const std::string& name) const;

    TempDir m_folder;
    std::vector<PixFmt> m_formats{PixFmt::Bgr, PixFmt::Bgra};
    Ptr<const Codec> m_codec; ///< Of the last file loaded.
};

} // namespace Dravik::Test
