#pragma once

#include <Dravik/Core/Path.h>
#include <Dravik/Proc/Effect.h>
#include <Dravik/Proc/Face.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A picture, and settings that show each effect on it: what the tests and the contact sheet start from.

namespace Dravik::Test {

/// A sunlit landscape with a balloon, a string of lights and a face. It has every hue, fine texture and some noise.
Proc::FramePtr Scene(PixFmt format, std::uint32_t width, std::uint32_t height);
/// The landmarks of the face in a Scene of this size.
Proc::Face SceneFace(const Conf::FrameInfo& size);

/// The class ids of the catalogue that the platform has an implementation for.
std::vector<std::string> ImplementedEffects();

/// Sets parameters by name. Throws std::out_of_range for a name that there is not.
void SetValues(Proc::Settings& settings, const std::map<std::string, double>& values);

/// Settings with which the effect shows on a Scene of this size. The files that they need are written to `folder`.
std::unique_ptr<Proc::Settings> VisibleSettings(const std::string& classId, const Conf::FrameInfo& size,
                                                const ioPath& folder);

/// Runs any effect. One that takes more inputs gets a selection and a background.
Proc::FramePtr Show(const Proc::Settings& settings, const Proc::FramePtr& picture,
                    const Ptr<Core::IProgressController>& controller = nullptr);

} // namespace Dravik::Test
