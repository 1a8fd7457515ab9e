// Tavrin, the platform's files: opening images, codec ids by extension, archives, the serializer, a worker thread.
#pragma once

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Core/PerformanceTimer.h>
#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/ImageMetadata.h>
#include <Dravik/Proc/Settings/Frame.h>

namespace Dravik::Tavrin {

/// A file is missing, empty, damaged, too large or no image. The description names the file and the cause.
class DRAVIK_API ImageLoaderException : public virtual Exception
{};

/// Opens JPEG, PNG, TIFF, BMP, PGM and WebP files, recognised by their content.
class DRAVIK_API ImageLoader
{
public:
    /// Frames come out as the converter leaves them under `formats`. The timer must outlive the loader.
    ImageLoader(Core::PerformanceTimer& timer, const Proc::SettingsColorspaceConverter& formats);

    /// Returns the picture, upright and in pixels of its own, and sets `codec` to the file's format and the picture's
    /// size. `metadata`, which may be null, has its orientation reset to match.
    ///
    /// A non-null `initial` is taken for the upright picture and nothing is decoded. The file then need not exist, in
    /// which case the codec is PNG.
    ///
    /// Throws ImageLoaderException and leaves `codec` and `metadata` as they were. A JPEG picture whose data is cut off
    /// or damaged opens as far as its decoder can read it, with the rest grey, and a warning in the log names the
    /// damage: the file on disk stays as it is until it is saved over, and such files are what someone recovering
    /// photographs from a damaged card needs to see. One of which not even the first row can be read is refused.
    /// Pictures of the other formats that are cut off are refused.
    Proc::FramePtr LoadFrame(const Proc::ConstFramePtr& initial, const ioPath& path,
                             Ptr<const Conf::IFormatCodecVideo>& codec,
                             const Ptr<Proc::IImageMetadata>& metadata) const;

private:
    Core::PerformanceTimer& m_timer;
    Proc::SettingsColorspaceConverter m_formats;
};

} // namespace Dravik::Tavrin
