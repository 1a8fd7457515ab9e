#pragma once

#include <Dravik/Proc/ImageMetadata.h>
#include <Lumetra/Settings/SettingsCore.h>

// The resolution that a saved file states: what the host or the file put into the metadata, unless an edit has given
// the picture another since it was opened.
namespace Dravik::Lumetra::Helpers {

/// Notes about the opened file in its metadata (they never go into an image): the resolution that the first step got
/// on opening, and whether the file stated it or it was assumed.
inline constexpr char kOpenedResolution[] = "OpenedResolution";
inline constexpr char kOpenedResolutionAssumed[] = "OpenedResolutionAssumed";

void NoteOpenedResolution(Proc::IImageMetadata& metadata, double dpi, bool assumed);

/// Whether the step's resolution differs from the one noted on opening. Without the note (metadata that a host made,
/// or a session of an older version) it is taken to do so, and replaces what the metadata says.
bool IsResolutionEdited(const PassThroughSettings& passThrough, const Proc::IImageMetadata* metadata);

/// Horizontal and vertical dots per inch; both 0 for none.
struct Density
{
    double X = 0;
    double Y = 0;
};

/// The dots per inch for the headers of a saved file: an edit's resolution, in both directions, else the two that the
/// metadata states in inches or centimetres, else the one that the file's header gave on opening. Never one that was
/// assumed.
Density ResolutionToSave(const PassThroughSettings& passThrough, const Proc::IImageMetadata* metadata);

} // namespace Dravik::Lumetra::Helpers
