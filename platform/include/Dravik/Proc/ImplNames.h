#pragma once

/// The names of the built-in effect implementations. They are saved with an effect's settings.
namespace Dravik::Proc::ImplNames {

inline constexpr char DEFAULT[] = "DEFAULT";
/// A second name of the resizer.
inline constexpr char FFMPEG[] = "FFMPEG";

} // namespace Dravik::Proc::ImplNames
